#include "platform/dbcursor/rowset_cursor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// The bytes a binding writes at its data offset.
std::optional<ULONG> FieldSize(const DBCOLUMNBINDING& b)
{
    switch (b.dwDataType) {
    case VT_LPSTR: return b.cbMaxLen == 0 ? std::optional<ULONG>(4) : std::nullopt;
    case VT_BOOL: return 2;
    case DBTYPE_COLUMNID:
        if (b.cbMaxLen != 0 && b.cbMaxLen < kColumnIdRowSize) return std::nullopt;
        return kColumnIdRowSize;
    default: return std::nullopt;
    }
}

bool FitsRow(ULONG offset, ULONG size, ULONG rowLength)
{
    return static_cast<std::uint64_t>(offset) + size <= rowLength;
}

// The index of the first column of rowset with id, or -1.
std::int64_t ColumnIndex(const CRowset& rowset, const DBCOLUMNID& id)
{
    const auto& columns = rowset.Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].id == id) return static_cast<std::int64_t>(i);
    return -1;
}

void PutLong(BYTE* row, ULONG offset, LONG value) { std::memcpy(row + offset, &value, sizeof value); }

std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

// The variable-length bytes that one cell takes for one binding.
std::size_t VarBytes(const CRowset& rowset, const CRowset::Cell& cell, const DBCOLUMNBINDING& b, std::size_t at)
{
    if (b.dwDataType == VT_LPSTR) {
        if (cell.kind == CRowset::CellKind::Text) return cell.length + 1;
        if (cell.kind == CRowset::CellKind::Bool) return VarBstrFromBool(cell.offset ? VARIANT_TRUE : VARIANT_FALSE).size() + 1;
        return 0;
    }
    if (b.dwDataType == DBTYPE_COLUMNID && cell.kind == CRowset::CellKind::ColumnId) {
        const DBCOLUMNID& id = rowset.ColumnIdOf(cell);
        if (id.dwKind == DBCOLKIND_GUID_NUMBER) return 0;
        return AlignUp(at, alignof(OLECHAR)) - at + (id.name.size() + 1) * sizeof(OLECHAR);
    }
    return 0;
}

}  // namespace

// --- CRowset -----------------------------------------------------------------------

void CRowset::ReserveRows(std::size_t rows, std::size_t textBytes)
{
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
    cells_.push_back(Cell{ids_.size(), 0, CellKind::ColumnId});
    ids_.push_back(std::move(id));
}

// --- CRowsetSource -----------------------------------------------------------------

CRowsetSource::CRowsetSource(std::shared_ptr<const CRowset> rowset)
    : current(std::move(rowset)), point(MakeCom<CConnectionPoint>(IID_INotifyDBEvents))
{
}

void CRowsetSource::NotifyDidEvent(DWORD eventWhat, DWORD reason)
{
    DBNOTIFYREASON reasons[1];
    reasons[0].dwReason = reason;
    for (const ComPtr<IUnknown>& sink : point->Sinks())
        static_cast<INotifyDBEvents*>(sink.Get())->DidEvent(eventWhat, 1, reasons);
}

// --- CRowsetCursor -----------------------------------------------------------------

HRESULT CRowsetCursor::GetColumnsCursor(REFIID riid, IUnknown** ppvColumnsCursor, ULONG* pcRows)
{
    if (ppvColumnsCursor == nullptr) return E_POINTER;
    *ppvColumnsCursor = nullptr;
    const std::shared_ptr<const CRowset> rowset = source->Current();
    auto meta = std::make_shared<CRowset>(std::vector<CRowsetColumn>{
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_NAME_NUMBER), "Name", true},
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_BINDABLE_NUMBER), "Bindable", true},
        {DBCOLUMNID::FromNumber(DBCIDGUID, COLUMN_ID_NUMBER), "ColumnID", true},
    });
    meta->ReserveRows(rowset->ColumnCount());
    for (const CRowsetColumn& c : rowset->Columns()) {
        meta->AppendText(c.name);
        meta->AppendBool(c.bindable);
        meta->AppendColumnId(c.id);
    }
    ComPtr<CRowsetCursor> columns = MakeCom<CRowsetCursor>(std::make_shared<CRowsetSource>(std::move(meta)));
    const HRESULT hr = columns->QueryInterface(riid, reinterpret_cast<void**>(ppvColumnsCursor));
    if (SUCCEEDED(hr) && pcRows != nullptr) *pcRows = static_cast<ULONG>(rowset->ColumnCount());
    return hr;
}

HRESULT CRowsetCursor::SetBindings(ULONG cCol, const DBCOLUMNBINDING* rgBoundColumns, ULONG cbRowLength, DWORD)
{
    if (cCol > 0 && rgBoundColumns == nullptr) return E_POINTER;
    const std::shared_ptr<const CRowset> rowset = source->Current();
    for (ULONG i = 0; i < cCol; ++i) {
        const DBCOLUMNBINDING& b = rgBoundColumns[i];
        const std::optional<ULONG> size = FieldSize(b);
        if (!size || !FitsRow(b.obData, *size, cbRowLength)) return DB_E_BADBINDINFO;
        if (b.obInfo != DB_NOVALUE && !FitsRow(b.obInfo, 4, cbRowLength)) return DB_E_BADBINDINFO;
        if (b.obVarDataLen != DB_NOVALUE && !FitsRow(b.obVarDataLen, 4, cbRowLength)) return DB_E_BADBINDINFO;
        const std::int64_t c = ColumnIndex(*rowset, b.columnID);
        if (c < 0 || !rowset->Columns()[static_cast<std::size_t>(c)].bindable) return DB_E_BADCOLUMNID;
    }
    bindings.assign(rgBoundColumns, rgBoundColumns + cCol);
    rowLength = cbRowLength;
    return S_OK;
}

HRESULT CRowsetCursor::Fetch(const CRowset& rowset, std::int64_t start, DBFETCHROWS* fetch)
{
    fetch->pData = nullptr;
    fetch->pVarData = nullptr;
    fetch->cbVarData = 0;
    fetch->cRowsReturned = 0;
    if ((fetch->dwFlags & DBROWFETCH_CALLEEALLOCATES) == 0) return E_INVALIDARG;

    // The columns of the bindings, looked up in the rowset being read (a requery may
    // have changed them since SetBindings).
    std::vector<std::size_t> columnOf(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const std::int64_t c = ColumnIndex(rowset, bindings[i].columnID);
        if (c < 0) return DB_E_BADCOLUMNID;
        columnOf[i] = static_cast<std::size_t>(c);
    }

    const std::int64_t total = static_cast<std::int64_t>(rowset.RowCount());
    start = std::clamp<std::int64_t>(start, 0, total);
    std::int64_t count = std::min<std::int64_t>(fetch->cRowsRequested, total - start);
    if (rowLength > 0) count = std::min<std::int64_t>(count, std::numeric_limits<ULONG>::max() / rowLength);

    // First pass: the size of the variable-length block, stopping at rows that would
    // take it beyond what a ULONG can count.
    std::size_t varSize = 0;
    for (std::int64_t r = 0; r < count; ++r) {
        std::size_t rowVar = varSize;
        for (std::size_t i = 0; i < bindings.size(); ++i)
            rowVar += VarBytes(rowset, rowset.At(static_cast<std::size_t>(start + r), columnOf[i]), bindings[i], rowVar);
        if (rowVar > std::numeric_limits<ULONG>::max()) {
            count = r;
            break;
        }
        varSize = rowVar;
    }

    const std::size_t dataSize = static_cast<std::size_t>(count) * rowLength;
    BYTE* data = static_cast<BYTE*>(CoTaskMemAlloc(dataSize));
    BYTE* var = varSize > 0 ? static_cast<BYTE*>(CoTaskMemAlloc(varSize)) : nullptr;
    if (data == nullptr || (varSize > 0 && var == nullptr)) {
        CoTaskMemFree(data);
        CoTaskMemFree(var);
        return E_OUTOFMEMORY;
    }
    std::memset(data, 0, dataSize);

    std::size_t at = 0;  // next free byte of the variable-length block
    for (std::int64_t r = 0; r < count; ++r) {
        BYTE* row = data + static_cast<std::size_t>(r) * rowLength;
        for (std::size_t i = 0; i < bindings.size(); ++i) {
            const DBCOLUMNBINDING& b = bindings[i];
            const CRowset::Cell& cell = rowset.At(static_cast<std::size_t>(start + r), columnOf[i]);
            LONG status = DB_S_OK_STATUS;
            ULONG varLength = 0;
            if (cell.kind == CRowset::CellKind::Null) {
                status = DB_NULL_STATUS;
            } else if (b.dwDataType == VT_LPSTR) {
                std::string_view text;
                std::string boolText;
                if (cell.kind == CRowset::CellKind::Text) {
                    text = rowset.Text(cell);
                } else if (cell.kind == CRowset::CellKind::Bool) {
                    boolText = VarBstrFromBool(cell.offset ? VARIANT_TRUE : VARIANT_FALSE);
                    text = boolText;
                } else {
                    status = DB_CANTCOERCE_STATUS;
                }
                if (status == DB_S_OK_STATUS) {
                    PutLong(row, b.obData, static_cast<LONG>(at));
                    if (!text.empty()) std::memcpy(var + at, text.data(), text.size());
                    var[at + text.size()] = 0;
                    at += text.size() + 1;
                    varLength = static_cast<ULONG>(text.size());
                }
            } else if (b.dwDataType == VT_BOOL) {
                VARIANT_BOOL v = VARIANT_FALSE;
                if (cell.kind == CRowset::CellKind::Bool)
                    v = cell.offset ? VARIANT_TRUE : VARIANT_FALSE;
                else if (cell.kind != CRowset::CellKind::Text || FAILED(VarBoolFromStr(rowset.Text(cell), &v)))
                    status = DB_CANTCOERCE_STATUS;
                if (status == DB_S_OK_STATUS) std::memcpy(row + b.obData, &v, sizeof v);
            } else if (b.dwDataType == DBTYPE_COLUMNID) {
                if (cell.kind != CRowset::CellKind::ColumnId) {
                    status = DB_CANTCOERCE_STATUS;
                } else {
                    const DBCOLUMNID& id = rowset.ColumnIdOf(cell);
                    BYTE* f = row + b.obData;
                    std::memcpy(f, &id.guid.Data1, 4);
                    std::memcpy(f + 4, &id.guid.Data2, 2);
                    std::memcpy(f + 6, &id.guid.Data3, 2);
                    std::memcpy(f + 8, id.guid.Data4, 8);
                    std::memcpy(f + 16, &id.dwKind, 4);
                    ULONG last = id.lNumber;
                    if (id.dwKind != DBCOLKIND_GUID_NUMBER) {
                        at = AlignUp(at, alignof(OLECHAR));
                        last = static_cast<ULONG>(at);
                        const std::size_t bytes = (id.name.size() + 1) * sizeof(OLECHAR);
                        std::memcpy(var + at, id.name.c_str(), bytes);
                        at += bytes;
                        varLength = static_cast<ULONG>(bytes);
                    }
                    std::memcpy(f + 20, &last, 4);
                }
            }
            if (b.obInfo != DB_NOVALUE) PutLong(row, b.obInfo, status);
            if (b.obVarDataLen != DB_NOVALUE) PutLong(row, b.obVarDataLen, static_cast<LONG>(varLength));
        }
    }

    fetch->pData = data;
    fetch->pVarData = var;
    fetch->cbVarData = static_cast<ULONG>(varSize);
    fetch->cRowsReturned = static_cast<ULONG>(count);
    position = start + count;
    return count < static_cast<std::int64_t>(fetch->cRowsRequested) ? DB_S_ENDOFCURSOR : S_OK;
}

HRESULT CRowsetCursor::GetNextRows(LARGE_INTEGER udlRowsToSkip, DBFETCHROWS* pFetchParams)
{
    if (pFetchParams == nullptr) return E_POINTER;
    if (udlRowsToSkip.QuadPart < 0) return E_INVALIDARG;
    const std::shared_ptr<const CRowset> rowset = source->Current();
    const std::int64_t total = static_cast<std::int64_t>(rowset->RowCount());
    const std::int64_t from = std::max<std::int64_t>(position, 0);
    const std::int64_t start = udlRowsToSkip.QuadPart > total - from ? total : from + udlRowsToSkip.QuadPart;
    return Fetch(*rowset, start, pFetchParams);
}

HRESULT CRowsetCursor::Requery()
{
    position = -1;
    return source->requery ? source->requery() : S_OK;
}

HRESULT CRowsetCursor::Move(ULONG cbBookmark, const void* pBookmark, LARGE_INTEGER dlOffset, DBFETCHROWS* pFetchParams)
{
    if (cbBookmark != 1 || pBookmark == nullptr) return DB_E_BADBOOKMARK;
    const std::shared_ptr<const CRowset> rowset = source->Current();
    const std::int64_t total = static_cast<std::int64_t>(rowset->RowCount());
    std::int64_t base = 0;
    switch (*static_cast<const BYTE*>(pBookmark)) {
    case DBBMK_BEGINNING: base = -1; break;
    case DBBMK_CURRENT: base = std::min(position, total); break;
    case DBBMK_END: base = total; break;
    default: return DB_E_BADBOOKMARK;
    }
    // Offsets beyond either end stop there (the saturating sum keeps clear of overflow).
    const std::int64_t offset = std::clamp<std::int64_t>(dlOffset.QuadPart, -(total + 2), total + 2);
    const std::int64_t target = std::clamp<std::int64_t>(base + offset, -1, total);
    const bool clamped = target != base + offset;
    position = target;
    if (pFetchParams == nullptr) return clamped ? DB_S_ENDOFCURSOR : S_OK;
    return Fetch(*rowset, std::max<std::int64_t>(target, 0), pFetchParams);
}

HRESULT CRowsetCursor::Clone(DWORD, REFIID riid, IUnknown** ppvClonedCursor)
{
    if (ppvClonedCursor == nullptr) return E_POINTER;
    *ppvClonedCursor = nullptr;
    ComPtr<CRowsetCursor> clone = MakeCom<CRowsetCursor>(source);
    return clone->QueryInterface(riid, reinterpret_cast<void**>(ppvClonedCursor));
}

HRESULT CRowsetCursor::GetApproximateCount(LARGE_INTEGER* pudlApproxCount, DWORD* pdwFullyPopulated)
{
    if (pudlApproxCount == nullptr) return E_POINTER;
    pudlApproxCount->QuadPart = static_cast<std::int64_t>(source->Current()->RowCount());
    if (pdwFullyPopulated != nullptr) *pdwFullyPopulated = 0;
    return S_OK;
}

HRESULT CRowsetCursor::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (iid != IID_INotifyDBEvents) return CONNECT_E_NOCONNECTION;
    *point = source->PointPtr().Detach();
    return S_OK;
}
