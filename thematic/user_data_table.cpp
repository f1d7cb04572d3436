/*
 * Reads past a row's end share one static empty string.
 */
#include "thematic/user_data_table.h"

const std::string& CUserDataRow::Field(std::size_t i) const
{
    static const std::string empty;
    return i < fields_.size() ? fields_[i] : empty;
}
