// Attribute files of MapInfo tables: the native .dat and the dBase .dbf. Both have the
// dBase layout; they differ in how numeric values are stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/common/file_bytes.h"

struct CAttrField {
    std::int16_t width = 0;
    std::int32_t offset = 0;  // position in the record; byte 0 is the deletion flag
    std::string name;
};

// A converted field value.
struct CFieldValue {
    std::int32_t integer = 0;  // Integer and Smallint
    double real = 0.0;         // Float
    std::string text;          // every other type
};

class CAttrFile {
public:
    virtual ~CAttrFile();

    // Takes the file and reads its header, keeping the first maxFields non-memo fields
    // (memo fields are stepped over). Returns false when the header is short or
    // inconsistent, or the descriptors read are not followed by 0x0D; so the table's
    // field count must not be below the number of non-memo descriptors. The records are
    // read from the file as they are asked for, in pieces.
    bool ReadRecordsHeader(std::shared_ptr<const CFileBytes> file, int maxFields);
    // ReadRecordsHeader of bytes held in memory.
    bool ReadRecordsHeader(std::vector<std::uint8_t> file, int maxFields);
    // Loads record n (1-based); false when it lies outside the file (or the file, cut
    // meanwhile, no longer holds it). The record stays loaded until the next ReadRecord.
    bool ReadRecord(std::int32_t n);
    // Converts field `index` of the loaded record by the FieldType code. False when the
    // index is not below the field count, no record is loaded or it is not live.
    virtual bool GetFieldValue(int index, int fieldType, CFieldValue& out) const = 0;

    // True when a record is loaded and not marked deleted.
    bool RecordIsLive() const { return record_ != nullptr && record_[0] == ' '; }

    std::int32_t RecordCount() const { return recordCount; }
    // The number of whole records the file holds, at most RecordCount().
    std::int32_t RecordsPresent() const;
    // The byte offset of record n (1-based) in the file.
    std::int64_t RecordOffset(std::int32_t n) const
    {
        return static_cast<std::int64_t>(headerLength) + static_cast<std::int64_t>(n - 1) * recordLength;
    }
    int FieldCount() const { return static_cast<int>(fields.size()); }
    const std::vector<CAttrField>& Fields() const { return fields; }

    // The field's bytes of the loaded record, cut at 255 and at the record's end; false
    // when the record is not live or the index is out of range.
    bool FieldBytes(int index, std::string_view& out) const;

private:
    CFileWindow window_;
    std::int32_t recordCount = 0;
    std::int32_t recordLength = 0;
    std::int32_t headerLength = 0;
    std::vector<CAttrField> fields;
    const std::uint8_t* record_ = nullptr;  // the loaded record inside window_, or null
};

// dBase: every value is stored as text.
class CDbfAttrFile : public CAttrFile {
public:
    bool GetFieldValue(int index, int fieldType, CFieldValue& out) const override;
};

// Native MapInfo: numbers are stored in binary.
class CDatAttrFile : public CAttrFile {
public:
    bool GetFieldValue(int index, int fieldType, CFieldValue& out) const override;
};
