// Reading user data from a bound cursor: the bindable columns of a cursor (through its
// columns cursor) and the rows of two of its columns, fetched in batches into a user
// data table. The control decides when these run and what follows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dbcursor/cursor.h"
#include "thematic/user_data_table.h"

// A bindable column of a bound cursor, in cursor order.
struct CBoundColumn {
    std::string name;  // ANSI code page
    DBCOLUMNID id;     // owns its name
};
using CBoundColumnList = std::vector<CBoundColumn>;

// Rows asked for by each fetch request.
inline constexpr ULONG kFetchBatchRows = 100;

// The metadata row layout read from a columns cursor: name reference at 0 with its
// status at 4, the bindable flag at 8, the column id at 12.
inline constexpr ULONG kColumnsRowLength = 36;
// The data row layout: name reference, name status, value reference, value status.
inline constexpr ULONG kDataRowLength = 16;

// Replaces columns with the bindable columns of cursor (those whose name is not null
// and can be read), in cursor order. False, leaving columns as they were, when the
// cursor offers no columns cursor or a call on it fails.
bool LoadColumnList(ICursor* cursor, CBoundColumnList& columns);

// The first column named name without regard to case; null when there is none.
const CBoundColumn* FindBoundColumn(const CBoundColumnList& columns, std::string_view name);

// Appends to table, through a clone of cursor positioned at its first row, one row of
// two fields (name text, value text) for every cursor row whose name and value are both
// not null, fetching kFetchBatchRows rows at a time until a batch comes back short. The
// table's capacity is reserved once from the cursor's approximate row count. False when
// the cursor cannot be moved, cloned, bound or read (the rows read so far stay).
bool FetchCursorRows(ICursor* cursor, const DBCOLUMNID& nameColumn, const DBCOLUMNID& valueColumn,
                     CUserDataTable& table);
