// The user data table: rows of text fields in arrival order. Field 0 names a feature
// (by its name or an alias), field 1 is the value text; further fields are kept and
// written out again but carry no meaning.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CUserDataRow {
public:
    CUserDataRow() = default;
    explicit CUserDataRow(std::vector<std::string> fields) : fields_(std::move(fields)) {}

    std::vector<std::string>& Fields() { return fields_; }
    const std::vector<std::string>& Fields() const { return fields_; }
    std::size_t FieldCount() const { return fields_.size(); }

    // Field i, or an empty string when the row has fewer fields (rows restored from
    // stored properties may lack the name or the value).
    const std::string& Field(std::size_t i) const;
    const std::string& Name() const { return Field(0); }
    const std::string& ValueText() const { return Field(1); }

    void Append(std::string field) { fields_.push_back(std::move(field)); }

    bool operator==(const CUserDataRow&) const = default;

private:
    std::vector<std::string> fields_;
};

// Rows are not unique: several rows may name the same feature. The table is replaced as a
// whole by every loader (Clear, then Append).
class CUserDataTable {
public:
    std::vector<CUserDataRow>& Rows() { return rows_; }
    const std::vector<CUserDataRow>& Rows() const { return rows_; }
    std::size_t RowCount() const { return rows_.size(); }
    bool IsEmpty() const { return rows_.empty(); }

    void Clear() { rows_.clear(); }
    void Reserve(std::size_t rows) { rows_.reserve(rows); }
    std::size_t Capacity() const { return rows_.capacity(); }
    CUserDataRow& Append(CUserDataRow row) { return rows_.emplace_back(std::move(row)); }

    bool operator==(const CUserDataTable&) const = default;

private:
    std::vector<CUserDataRow> rows_;
};
