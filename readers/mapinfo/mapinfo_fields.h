// The attribute fields of a MapInfo layer: the schema from the table header, and the
// reading of one field's values again from the attribute files, row by row, so that no
// field is kept in memory between reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/layer_fields.h"
#include "readers/mapinfo/tab_keywords.h"

class CAttrFile;

// The layer field type of a field type code of the table header (ftChar...).
FieldType MapInfoFieldType(std::int32_t code);

// The layer field of a field line of the table header.
CLayerField MapInfoLayerField(const CFieldDef& def);

// A value of a Char field as the layer holds names: trailing blanks removed, and in the
// ANSI code page. A table that declares UTF-8 is converted, and so is a text of a
// "Neutral" table that is well-formed UTF-8 beyond ASCII.
std::string MapInfoText(std::string text, const std::string& charset);

// The value of field `index` (declared as `def`) of the record loaded in `file`, as
// CFieldValueReader::ReadColumn gives values; empty when the record is not live or has
// no such field.
std::string MapInfoFieldText(const CAttrFile& file, bool dbf, int index, const CFieldDef& def,
                             const std::string& charset);

// The values of a MapInfo layer's fields: the attribute file (or, for a seamless table,
// the files) that its features came from and the record of each feature.
class CMapInfoFieldValues : public CFieldValueReader {
public:
    // One attribute file and the features read from it: from `firstFeature` up to the
    // next file's first feature. The size, record count and field count are those of
    // the file when the layer was read; a file that differs has changed since.
    struct Table {
        std::string attrPath;
        bool dbf = false;
        std::string charset;
        std::vector<CFieldDef> fields;
        std::int32_t fieldCount = 0;  // as the header declares it
        std::size_t fileSize = 0;
        std::int32_t recordCount = 0;
        std::size_t firstFeature = 0;
    };

    // Starts the features of another attribute file at the current feature count.
    void AddTable(Table table);
    // The record of the next feature (1-based), 0 when it has none.
    void AddRow(std::int32_t row) { rows_.push_back(row); }
    std::size_t FeatureCount() const { return rows_.size(); }

    bool ReadColumn(const CLayerField& field, std::size_t featureCount, std::vector<std::string>& values,
                    std::string& why) const override;

private:
    std::vector<Table> tables_;
    std::vector<std::int32_t> rows_;
};
