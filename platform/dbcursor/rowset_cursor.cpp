/*
 * Serves rows held in memory through the cursor interfaces. A reading call takes the source's
 * current rowset and keeps it alive until it returns, even if the source is given another.
 * GetNextRows and Move work out a start row and leave the copying to Fetch, which writes cells
 * through CFetchWriter as SetBindings laid down and leaves the position after the last row
 * written. The description of the columns is itself a small rowset with its own source and cursor.
 */
#include "platform/dbcursor/rowset_cursor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

// --- CRowset -----------------------------------------------------------------------

void CRowset::ReserveRows(std::size_t rows, std::size_t textBytes)
{
    // The divisions test that rows * columns * sizeof(Cell) does not overflow. An estimate that is
    // too large is ignored, and the cells then grow as they are appended.
    if (!columns_.empty() && rows <= std::numeric_limits<std::size_t>::max() / columns_.size() / sizeof(Cell))
        cells_.reserve(rows * columns_.size());
    text_.reserve(textBytes);
}

void CRowset::AppendText(std::string_view text)
{
    AppendTextWith([&](std::string& store) { store.append(text); });
}

void CRowset::AppendColumnId(DBCOLUMNID id)
{
    // The index is taken before the id is stored, so it is the place the id is about to get: 0 for
    // the first.
    cells_.push_back(Cell{ids_.size(), 0, CellKind::ColumnId});
    ids_.push_back(std::move(id));
}

// --- CRowsetSource -----------------------------------------------------------------

CRowsetSource::CRowsetSource(std::shared_ptr<const CRowset> rowset)
    : current(std::move(rowset)),
      point(MakeCom<CConnectionPoint>(IID_INotifyDBEvents))
{}

void CRowsetSource::NotifyDidEvent(DWORD eventWhat, DWORD reason)
{
    DBNOTIFYREASON reasons[1];
    reasons[0].dwReason = reason;
    // The cast relies on the connection point having been made for IID_INotifyDBEvents. A sink's
    // result is not looked at, so it does not keep the others from being called.
    for (const ComPtr<IUnknown>& sink : point->Sinks())
        static_cast<INotifyDBEvents*>(sink.Get())->DidEvent(eventWhat, 1, reasons);
}

// --- CRowsetCursor -----------------------------------------------------------------

HRESULT CRowsetCursor::GetColumnsCursor(REFIID riid, IUnknown** ppvColumnsCursor, ULONG* pcRows)
{
    if (ppvColumnsCursor == nullptr)
        return E_POINTER;
    *ppvColumnsCursor = nullptr;
    const std::shared_ptr<const CRowset> rowset = source->Current();
    // One row for each column of the rowset: 5 columns give 5 rows of three cells. It is a
    // snapshot, which a later Replace on the source does not change.
    auto meta = std::make_shared<CRowset>(std::vector<CRowsetColumn>{
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_NAME_NUMBER), "Name", true},
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_BINDABLE_NUMBER), "Bindable", true},
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_ID_NUMBER), "ColumnID", true},
    });
    meta->ReserveRows(rowset->ColumnCount());
    // Cells carry no column of their own, so they must be appended in the order of the columns
    // above.
    for (const CRowsetColumn& c : rowset->Columns()) {
        meta->AppendText(c.name);
        meta->AppendBool(c.bindable);
        meta->AppendColumnId(c.id);
    }
    ComPtr<CRowsetCursor> columns = MakeCom<CRowsetCursor>(std::make_shared<CRowsetSource>(std::move(meta)));
    // QueryInterface takes the caller's reference; the local one goes when the method returns.
    const HRESULT hr = columns->QueryInterface(riid, reinterpret_cast<void**>(ppvColumnsCursor));
    if (SUCCEEDED(hr) && pcRows != nullptr)
        *pcRows = static_cast<ULONG>(rowset->ColumnCount());
    return hr;
}

HRESULT CRowsetCursor::SetBindings(ULONG cCol, const DBCOLUMNBINDING* rgBoundColumns, ULONG cbRowLength, DWORD)
{
    // Everything is checked before anything is stored, so a refused call leaves the earlier
    // bindings and row length in force.
    const HRESULT hr = CheckBindings(rgBoundColumns, cCol, cbRowLength, source->Current()->Columns());
    if (FAILED(hr))
        return hr;
    bindings.assign(rgBoundColumns, rgBoundColumns + cCol);
    rowLength = cbRowLength;
    return S_OK;
}

HRESULT CRowsetCursor::Fetch(const CRowset& rowset, std::int64_t start, DBFETCHROWS* fetch)
{
    CFetchWriter writer(*fetch, rowLength);
    const HRESULT hr = writer.Begin();
    if (FAILED(hr))
        return hr;
    // The columns of the bindings, looked up in the rowset being read (a requery may
    // have changed them since SetBindings).
    std::vector<std::size_t> columnOf(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const std::int64_t c = FindColumn(rowset.Columns(), bindings[i].columnID);
        // The writer's destructor frees the row block on this return, and the request keeps the
        // null pointers from Begin.
        if (c < 0)
            return DB_E_BADCOLUMNID;
        columnOf[i] = static_cast<std::size_t>(c);
    }

    const std::int64_t total = static_cast<std::int64_t>(rowset.RowCount());
    // A start at total is allowed: no row is written, and Finish reports the end if any were asked
    // for.
    std::int64_t r = std::clamp<std::int64_t>(start, 0, total);
    for (; r < total && writer.Room() > 0; ++r) {
        writer.NextRow();
        bool ok = true;
        for (std::size_t i = 0; i < bindings.size() && ok; ++i) {
            const CRowset::Cell& cell = rowset.At(static_cast<std::size_t>(r), columnOf[i]);
            switch (cell.kind) {
            case CRowset::CellKind::Null: ok = writer.PutNull(bindings[i]); break;
            case CRowset::CellKind::Text: ok = writer.PutText(bindings[i], rowset.Text(cell)); break;
            case CRowset::CellKind::Bool: ok = writer.PutBool(bindings[i], cell.offset != 0); break;
            case CRowset::CellKind::ColumnId: ok = writer.PutColumnId(bindings[i], rowset.ColumnIdOf(cell)); break;
            }
        }
        // A row whose values did not all fit is taken back whole. The break skips ++r, so the next
        // fetch begins with this same row.
        if (!ok) {
            writer.DropRow();
            break;
        }
    }
    // The position is the next row to read: a fetch of 5 rows from row 10 leaves 15.
    position = r;
    return writer.Finish();
}

HRESULT CRowsetCursor::GetNextRows(LARGE_INTEGER udlRowsToSkip, DBFETCHROWS* pFetchParams)
{
    if (pFetchParams == nullptr)
        return E_POINTER;
    if (udlRowsToSkip.QuadPart < 0)
        return E_INVALIDARG;
    const std::shared_ptr<const CRowset> rowset = source->Current();
    const std::int64_t total = static_cast<std::int64_t>(rowset->RowCount());
    // Before the first row (-1) reading starts at row 0, the same as from position 0.
    const std::int64_t from = std::max<std::int64_t>(position, 0);
    // Compared by subtraction, so a huge skip cannot overflow. With 10 rows and position 4, a skip
    // of 3 starts at 7, and a skip of 9 exceeds 6 and starts at 10. A position beyond a rowset
    // that has shrunk also ends at total.
    const std::int64_t start = udlRowsToSkip.QuadPart > total - from ? total : from + udlRowsToSkip.QuadPart;
    return Fetch(*rowset, start, pFetchParams);
}

HRESULT CRowsetCursor::Requery()
{
    // Reset before the callback runs and whatever it returns. Only this cursor goes back; its
    // clones keep their positions.
    position = -1;
    return source->requery ? source->requery() : S_OK;
}

HRESULT CRowsetCursor::Move(ULONG cbBookmark, const void* pBookmark, LARGE_INTEGER dlOffset, DBFETCHROWS* pFetchParams)
{
    if (cbBookmark != 1 || pBookmark == nullptr)
        return DB_E_BADBOOKMARK;
    const std::shared_ptr<const CRowset> rowset = source->Current();
    const std::int64_t total = static_cast<std::int64_t>(rowset->RowCount());
    std::int64_t base = 0;
    switch (*static_cast<const BYTE*>(pBookmark)) {
    // One before the first row, so an offset of 1 from the beginning lands on row 0.
    case DBBMK_BEGINNING: base = -1; break;
    // The rowset may have been replaced by a shorter one since the position was set.
    case DBBMK_CURRENT: base = std::min(position, total); break;
    case DBBMK_END: base = total; break;
    default: return DB_E_BADBOOKMARK;
    }
    // Offsets beyond either end stop there (the saturating sum keeps clear of overflow).
    const std::int64_t offset = std::clamp<std::int64_t>(dlOffset.QuadPart, -(total + 2), total + 2);
    // The ends are total + 1 apart, so an offset cut to total + 2 still overshoots and is noticed.
    // With 10 rows, base -1 and offset 1000, the sum is -1 + 12 = 11 and the target 10.
    const std::int64_t target = std::clamp<std::int64_t>(base + offset, -1, total);
    const bool clamped = target != base + offset;
    // Stays in force if the fetch below fails; a fetch that succeeds moves it past the rows read.
    position = target;
    if (pFetchParams == nullptr)
        return clamped ? DB_S_ENDOFCURSOR : S_OK;
    return Fetch(*rowset, std::max<std::int64_t>(target, 0), pFetchParams);
}

HRESULT CRowsetCursor::Clone(DWORD, REFIID riid, IUnknown** ppvClonedCursor)
{
    if (ppvClonedCursor == nullptr)
        return E_POINTER;
    *ppvClonedCursor = nullptr;
    // The clone shares the source, and so the rowset and the sinks, but starts before the first
    // row and without bindings.
    ComPtr<CRowsetCursor> clone = MakeCom<CRowsetCursor>(source);
    return clone->QueryInterface(riid, reinterpret_cast<void**>(ppvClonedCursor));
}

HRESULT CRowsetCursor::GetApproximateCount(LARGE_INTEGER* pudlApproxCount, DWORD* pdwFullyPopulated)
{
    if (pudlApproxCount == nullptr)
        return E_POINTER;
    pudlApproxCount->QuadPart = static_cast<std::int64_t>(source->Current()->RowCount());
    if (pdwFullyPopulated != nullptr)
        *pdwFullyPopulated = 0;
    return S_OK;
}

// Detach gives the caller the reference held by the temporary pointer, so the caller has to
// release it.
HRESULT CRowsetCursor::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (point == nullptr)
        return E_POINTER;
    *point = nullptr;
    if (iid != IID_INotifyDBEvents)
        return CONNECT_E_NOCONNECTION;
    *point = source->PointPtr().Detach();
    return S_OK;
}
