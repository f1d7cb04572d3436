/*
 * Checks column bindings against a row length and lays fetched values out in two CoTaskMem blocks:
 * one of fixed-length rows, and one of variable-length data that the rows refer to by offset. A
 * fetch runs Begin, then NextRow and the Put calls for each row, then Finish, which passes both
 * blocks to the request. The Put methods write at a binding's offsets unchecked, so CheckBindings
 * must have accepted the bindings for the same row length first.
 */
#include "platform/dbcursor/fetch_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The bytes a value takes at obData, or nothing for a binding that is refused. Text takes 4
// whatever its length, because the row holds only its offset in the variable-length block.
std::optional<ULONG> FieldSize(const DBCOLUMNBINDING& b)
{
    switch (b.dwDataType) {
    case VT_LPSTR: return b.cbMaxLen == 0 ? std::optional<ULONG>(4) : std::nullopt;
    case VT_BOOL: return 2;
    case DBTYPE_COLUMNID:
        if (b.cbMaxLen != 0 && b.cbMaxLen < kColumnIdRowSize)
            return std::nullopt;
        return kColumnIdRowSize;
    default: return std::nullopt;
    }
}

bool FitsRow(ULONG offset, ULONG size, ULONG rowLength)
{
    // Added in 64 bits so that a huge offset cannot wrap: 0xFFFFFFFE + 4 would be 2 in 32 bits and
    // pass.
    return std::uint64_t{offset} + size <= rowLength;
}

void PutLong(BYTE* row, ULONG offset, LONG value)
{
    // Copied bytewise because a binding may put its fields at unaligned offsets.
    std::memcpy(row + offset, &value, sizeof value);
}

// The largest request served at once: the row block stays far below what a ULONG counts.
constexpr std::size_t kMaxRowBlock = std::size_t{1} << 30;

}  // namespace

std::int64_t FindColumn(const std::vector<CRowsetColumn>& columns, const DBCOLUMNID& id)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].id == id)
            return static_cast<std::int64_t>(i);
    return -1;
}

HRESULT CheckBindings(const DBCOLUMNBINDING* bindings, ULONG count, ULONG rowLength,
                      const std::vector<CRowsetColumn>& columns)
{
    if (count > 0 && bindings == nullptr)
        return E_POINTER;
    for (ULONG i = 0; i < count; ++i) {
        const DBCOLUMNBINDING& b = bindings[i];
        const std::optional<ULONG> size = FieldSize(b);
        if (!size || !FitsRow(b.obData, *size, rowLength))
            return DB_E_BADBINDINFO;
        // DB_NOVALUE marks a status or length field the caller did not ask for, so only the others
        // have to fit.
        if (b.obInfo != DB_NOVALUE && !FitsRow(b.obInfo, 4, rowLength))
            return DB_E_BADBINDINFO;
        if (b.obVarDataLen != DB_NOVALUE && !FitsRow(b.obVarDataLen, 4, rowLength))
            return DB_E_BADBINDINFO;
        const std::int64_t c = FindColumn(columns, b.columnID);
        if (c < 0 || !columns[static_cast<std::size_t>(c)].bindable)
            return DB_E_BADCOLUMNID;
    }
    return S_OK;
}

CFetchWriter::CFetchWriter(DBFETCHROWS& fetch, ULONG rowLength) : fetch(fetch), rowLength(rowLength) {}

CFetchWriter::~CFetchWriter()
{
    // A block that Finish handed over is null here, and CoTaskMemFree ignores null.
    CoTaskMemFree(data);
    CoTaskMemFree(var);
}

HRESULT CFetchWriter::Begin()
{
    // Cleared before the first check, so a request that fails never shows stale pointers or
    // counts.
    fetch.pData = nullptr;
    fetch.pVarData = nullptr;
    fetch.cbVarData = 0;
    fetch.cRowsReturned = 0;
    if ((fetch.dwFlags & DBROWFETCH_CALLEEALLOCATES) == 0)
        return E_INVALIDARG;
    capacity = fetch.cRowsRequested;
    // Limits the row block to 1 GiB: rows of 1024 bytes give at most 1,048,576 rows. The test for
    // 0 keeps an empty row from dividing by zero.
    if (rowLength > 0 && capacity > kMaxRowBlock / rowLength)
        capacity = static_cast<ULONG>(kMaxRowBlock / rowLength);
    const std::size_t bytes = std::size_t{capacity} * rowLength;
    data = static_cast<BYTE*>(CoTaskMemAlloc(bytes));
    if (data == nullptr)
        return E_OUTOFMEMORY;
    std::memset(data, 0, bytes);
    return S_OK;
}

bool CFetchWriter::Reserve(std::size_t n, std::size_t align, std::size_t& at)
{
    // Rounds the end of the block up to the alignment: varSize 5 with align 4 gives (5 + 3) / 4 *
    // 4 = 8. varSize itself changes only on success.
    at = (varSize + align - 1) / align * align;
    const std::size_t end = at + n;
    if (end > std::numeric_limits<ULONG>::max())
        return false;
    if (end > varCapacity) {
        // A first guess of 32 bytes a row serves most fetches with one allocation.
        std::size_t grown = varCapacity == 0 ? std::max<std::size_t>(256, std::size_t{capacity} * 32) : varCapacity;
        // Doubles until the value fits: for 10 rows the start is 320, and an end of 1000 takes it
        // to 640, then 1280.
        while (grown < end)
            grown *= 2;
        // The result goes to p first, since a failed reallocation leaves the old block allocated
        // and still owned by var. Growth may move the block, which is why rows hold offsets and
        // not pointers.
        void* p = CoTaskMemRealloc(var, grown);
        if (p == nullptr)
            return false;
        var = static_cast<BYTE*>(p);
        varCapacity = grown;
    }
    varSize = end;
    return true;
}

void CFetchWriter::PutStatus(const DBCOLUMNBINDING& b, LONG status, ULONG length)
{
    if (b.obInfo != DB_NOVALUE)
        PutLong(Row(), b.obInfo, status);
    if (b.obVarDataLen != DB_NOVALUE)
        PutLong(Row(), b.obVarDataLen, static_cast<LONG>(length));
}

bool CFetchWriter::PutNull(const DBCOLUMNBINDING& b)
{
    PutStatus(b, DB_NULL_STATUS, 0);
    return true;
}

// A value that cannot be converted is no failure of the fetch: it gets a status, its field keeps
// the zeros from Begin, and the result is still true.
bool CFetchWriter::PutText(const DBCOLUMNBINDING& b, std::string_view text)
{
    if (b.dwDataType == VT_BOOL) {
        VARIANT_BOOL v = VARIANT_FALSE;
        if (FAILED(VarBoolFromStr(text, &v))) {
            PutStatus(b, DB_CANTCOERCE_STATUS, 0);
            return true;
        }
        return PutBool(b, v != VARIANT_FALSE);
    }
    if (b.dwDataType != VT_LPSTR) {
        PutStatus(b, DB_CANTCOERCE_STATUS, 0);
        return true;
    }
    std::size_t at = 0;
    // One byte more for the terminator, which the reported length leaves out: "abc" takes 4 bytes
    // and reports 3.
    if (!Reserve(text.size() + 1, 1, at))
        return false;
    if (!text.empty())
        std::memcpy(var + at, text.data(), text.size());
    var[at + text.size()] = 0;
    PutLong(Row(), b.obData, static_cast<LONG>(at));
    PutStatus(b, DB_S_OK_STATUS, static_cast<ULONG>(text.size()));
    return true;
}

bool CFetchWriter::PutBool(const DBCOLUMNBINDING& b, bool value)
{
    // PutText and PutBool call each other but cannot loop, as each passes on only the type that
    // the other writes itself.
    if (b.dwDataType == VT_LPSTR)
        return PutText(b, VarBstrFromBool(value ? VARIANT_TRUE : VARIANT_FALSE));
    if (b.dwDataType != VT_BOOL) {
        PutStatus(b, DB_CANTCOERCE_STATUS, 0);
        return true;
    }
    const VARIANT_BOOL v = value ? VARIANT_TRUE : VARIANT_FALSE;
    std::memcpy(Row() + b.obData, &v, sizeof v);
    PutStatus(b, DB_S_OK_STATUS, 0);
    return true;
}

bool CFetchWriter::PutColumnId(const DBCOLUMNBINDING& b, const DBCOLUMNID& id)
{
    if (b.dwDataType != DBTYPE_COLUMNID) {
        PutStatus(b, DB_CANTCOERCE_STATUS, 0);
        return true;
    }
    // The last field holds the number for DBCOLKIND_GUID_NUMBER and the offset of the name for
    // other kinds. The length counts the name's terminator, unlike in PutText.
    ULONG last = id.lNumber;
    ULONG length = 0;
    if (id.dwKind != DBCOLKIND_GUID_NUMBER) {
        const std::size_t bytes = (id.name.size() + 1) * sizeof(OLECHAR);
        std::size_t at = 0;
        if (!Reserve(bytes, alignof(OLECHAR), at))
            return false;
        std::memcpy(var + at, id.name.c_str(), bytes);
        last = static_cast<ULONG>(at);
        length = static_cast<ULONG>(bytes);
    }
    // Written field by field, 24 bytes in all: the GUID at 0, the kind at 16, the number or name
    // offset at 20.
    BYTE* f = Row() + b.obData;
    std::memcpy(f, &id.guid.Data1, 4);
    std::memcpy(f + 4, &id.guid.Data2, 2);
    std::memcpy(f + 6, &id.guid.Data3, 2);
    std::memcpy(f + 8, id.guid.Data4, 8);
    std::memcpy(f + 16, &id.dwKind, 4);
    std::memcpy(f + 20, &last, 4);
    PutStatus(b, DB_S_OK_STATUS, length);
    return true;
}

void CFetchWriter::DropRow()
{
    if (rows == 0)
        return;
    // Cleared before the count drops, because Row() is derived from rows. A row started later in
    // the same place then begins with zeros again.
    std::memset(Row(), 0, rowLength);
    --rows;
}

HRESULT CFetchWriter::Finish()
{
    // Ownership passes to the request here, so the destructor no longer frees the block.
    fetch.pData = std::exchange(data, nullptr);
    fetch.pVarData = varSize > 0 ? std::exchange(var, nullptr) : nullptr;
    fetch.cbVarData = static_cast<ULONG>(varSize);
    fetch.cRowsReturned = rows;
    return rows < fetch.cRowsRequested ? DB_S_ENDOFCURSOR : S_OK;
}
