/*
 * Reads a database cursor in two steps: LoadColumnList lists its usable columns, and
 * FetchCursorRows copies the rows of two columns into a table. Both bind columns to fixed offsets
 * in a row buffer, fetch, and read the buffer at the same offsets, so bindings, row lengths and
 * reads must change together. Each fetch is held by a CFetchedRows, and texts are copied out
 * before it is released.
 */
#include "thematic/cursor_fetch.h"

#include <limits>

#include "platform/com/ascii_case.h"

namespace {

// Frees a callee-allocated fetch on every path.
struct CFetchedRows {
    DBFETCHROWS fetch;
    explicit CFetchedRows(ULONG rows) { fetch.cRowsRequested = rows; }
    ~CFetchedRows() { FreeFetchedRows(fetch); }
    // A copy would free the same fetch a second time.
    CFetchedRows(const CFetchedRows&) = delete;
    CFetchedRows& operator=(const CFetchedRows&) = delete;
    const BYTE* Row(ULONG i, ULONG length) const
    {
        // The index is widened first so that the product is computed in size_t.
        return static_cast<const BYTE*>(fetch.pData) + std::size_t{i} * length;
    }
};

DBCOLUMNBINDING Binding(DBCOLUMNID id, ULONG obData, ULONG obInfo, DWORD type, ULONG cbMaxLen = 0)
{
    DBCOLUMNBINDING b;
    b.columnID = std::move(id);
    b.obData = obData;
    b.cbMaxLen = cbMaxLen;
    b.obVarDataLen = DB_NOVALUE;
    b.obInfo = obInfo;
    b.dwBinding = 0;
    b.dwDataType = type;
    return b;
}

bool IsReadable(LONG status)
{
    return status != DB_NULL_STATUS && status != DB_CANTCOERCE_STATUS;
}

}  // namespace

bool LoadColumnList(ICursor* cursor, CBoundColumnList& columns)
{
    if (cursor == nullptr)
        return false;
    ComPtr<ICursor> meta;
    ULONG columnCount = 0;
    if (FAILED(cursor->GetColumnsCursor(IID_ICursor, reinterpret_cast<IUnknown**>(meta.ReleaseAndGetAddressOf()),
                                        &columnCount)) ||
        !meta)
        return false;

    // The name has its status at 4; the flag and the id have no status slot, so only the name's is
    // tested below.
    const DBCOLUMNBINDING bindings[3] = {
        Binding(DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_NAME_NUMBER), 0, 4, VT_LPSTR),
        Binding(DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_BINDABLE_NUMBER), 8, DB_NOVALUE, VT_BOOL),
        Binding(DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_ID_NUMBER), 12, DB_NOVALUE, DBTYPE_COLUMNID, 50),
    };
    if (FAILED(meta->SetBindings(3, bindings, kColumnsRowLength, 0)))
        return false;

    // One fetch asks for as many rows as the cursor reported columns, so there is no loop.
    CFetchedRows rows(columnCount);
    if (FAILED(meta->GetNextRows(LARGE_INTEGER{0}, &rows.fetch)))
        return false;

    CBoundColumnList fresh;
    for (ULONG i = 0; i < rows.fetch.cRowsReturned; ++i) {
        const BYTE* row = rows.Row(i, kColumnsRowLength);
        if (RowBool(row, 8) == VARIANT_FALSE || !IsReadable(RowLong(row, 4)))
            continue;
        std::optional<std::string_view> name = FetchedText(rows.fetch, row, 0);
        std::optional<DBCOLUMNID> id = FetchedColumnId(rows.fetch, row, 12);
        if (!name || !id)
            continue;
        fresh.push_back(CBoundColumn{std::string(*name), std::move(*id)});
    }
    columns = std::move(fresh);
    return true;
}

// The result points into columns and is no longer valid once LoadColumnList replaces the list.
const CBoundColumn* FindBoundColumn(const CBoundColumnList& columns, std::string_view name)
{
    for (const CBoundColumn& c : columns)
        if (EqualsAsciiNoCase(c.name, name))
            return &c;
    return nullptr;
}

bool FetchCursorRows(ICursor* cursor, const DBCOLUMNID& nameColumn, const DBCOLUMNID& valueColumn,
                     CUserDataTable& table)
{
    if (cursor == nullptr)
        return false;
    // Moving a clone leaves the position of the caller's cursor alone.
    ComPtr<ICursorMove> clone;
    {
        ComPtr<ICursorMove> move = ComPtr<ICursor>(cursor).As<ICursorMove>();
        if (!move)
            return false;
        if (FAILED(move->Clone(0, IID_ICursorMove, reinterpret_cast<IUnknown**>(clone.ReleaseAndGetAddressOf()))) ||
            !clone)
            return false;
    }

    const DBCOLUMNBINDING bindings[2] = {
        Binding(nameColumn, 0, 4, VT_LPSTR),
        Binding(valueColumn, 8, 12, VT_LPSTR),
    };
    if (FAILED(clone->SetBindings(2, bindings, kDataRowLength, 0)))
        return false;

    const BYTE beginning = DBBMK_BEGINNING;
    // No fetch is passed, so this only positions the clone; the rows come from the loop below.
    if (FAILED(clone->Move(1, &beginning, LARGE_INTEGER{1}, nullptr)))
        return false;

    // One reservation from the approximate count: exact counts as they are, counts that
    // may grow at least one batch. The count is the cursor's claim, so it is capped.
    std::size_t reserve = kFetchBatchRows;
    if (ComPtr<ICursorScroll> scroll = ComPtr<ICursor>(cursor).As<ICursorScroll>()) {
        LARGE_INTEGER count;
        DWORD more = 0;
        if (SUCCEEDED(scroll->GetApproximateCount(&count, &more)) && count.QuadPart >= 0) {
            constexpr std::int64_t kMaxReserve = 1 << 24;
            const std::int64_t n = std::min<std::int64_t>(count.QuadPart, kMaxReserve);
            // A count of 30 reserves 30 when exact and 100 when more rows may come. The cap limits
            // the reservation only, not the rows read.
            reserve = more == 0 ? static_cast<std::size_t>(n)
                                : std::max<std::size_t>(static_cast<std::size_t>(n), kFetchBatchRows);
        }
    }
    if (reserve > table.Capacity())
        table.Reserve(reserve);

    const BYTE current = DBBMK_CURRENT;
    for (;;) {
        // Declared inside the loop so that each batch is freed before the next is fetched, and
        // also on return or break.
        CFetchedRows rows(kFetchBatchRows);
        if (FAILED(clone->Move(1, &current, LARGE_INTEGER{0}, &rows.fetch)))
            return false;
        for (ULONG i = 0; i < rows.fetch.cRowsReturned; ++i) {
            const BYTE* row = rows.Row(i, kDataRowLength);
            if (RowLong(row, 4) == DB_NULL_STATUS || RowLong(row, 12) == DB_NULL_STATUS)
                continue;
            std::optional<std::string_view> name = FetchedText(rows.fetch, row, 0);
            std::optional<std::string_view> value = FetchedText(rows.fetch, row, 8);
            if (!name || !value)
                continue;
            std::vector<std::string> fields;
            fields.reserve(2);
            fields.emplace_back(*name);
            fields.emplace_back(*value);
            table.Append(CUserDataRow(std::move(fields)));
        }
        // Rows skipped for nulls still count here, since the test uses the rows returned: 250 rows
        // arrive as 100, 100, 50, and 200 rows need a third, empty batch.
        if (rows.fetch.cRowsReturned != kFetchBatchRows)
            break;
    }
    return true;
}
