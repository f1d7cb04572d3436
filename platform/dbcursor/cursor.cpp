/*
 * Compares column ids and decodes the fields of fetched rows. A row holds fixed-size fields, while
 * text and names sit in a separate block, so their readers take an offset from the row and then
 * look for the terminator inside that block. The view from FetchedText points into the block and
 * must not be used after FreeFetchedRows; FetchedColumnId copies the name.
 */
#include "platform/dbcursor/cursor.h"

#include <cstring>

bool operator==(const DBCOLUMNID& a, const DBCOLUMNID& b)
{
    if (a.dwKind != b.dwKind)
        return false;
    // An id of any other kind is unequal even to itself.
    switch (a.dwKind) {
    case DBCOLKIND_GUID_NAME: return a.guid == b.guid && a.name == b.name;
    case DBCOLKIND_GUID_NUMBER: return a.guid == b.guid && a.lNumber == b.lNumber;
    case DBCOLKIND_NAME: return a.name == b.name;
    default: return false;
    }
}

void FreeFetchedRows(DBFETCHROWS& fetch)
{
    IMalloc* malloc = nullptr;
    if (SUCCEEDED(CoGetMalloc(1, &malloc)) && malloc != nullptr) {
        malloc->Free(fetch.pData);
        malloc->Free(fetch.pVarData);
        malloc->Release();
    }
    // With the pointers cleared, a second call frees only null, which Free accepts.
    fetch.pData = nullptr;
    fetch.pVarData = nullptr;
    fetch.cbVarData = 0;
}

LONG RowLong(const BYTE* row, ULONG offset)
{
    LONG v = 0;
    // The offset need not be aligned for a LONG, so the bytes are copied.
    std::memcpy(&v, row + offset, sizeof v);
    return v;
}

VARIANT_BOOL RowBool(const BYTE* row, ULONG offset)
{
    VARIANT_BOOL v = 0;
    std::memcpy(&v, row + offset, sizeof v);
    return v;
}

std::optional<std::string_view> FetchedText(const DBFETCHROWS& fetch, const BYTE* row, ULONG obData)
{
    const ULONG at = static_cast<ULONG>(RowLong(row, obData));
    // The offset is unsigned, so a negative value is rejected here too. Past this test the search
    // length cannot wrap: with 10 bytes and offset 7, memchr scans 3.
    if (fetch.pVarData == nullptr || at >= fetch.cbVarData)
        return std::nullopt;
    const char* begin = static_cast<const char*>(fetch.pVarData) + at;
    const void* nul = std::memchr(begin, 0, fetch.cbVarData - at);
    if (nul == nullptr)
        return std::nullopt;
    return std::string_view(begin, static_cast<const char*>(nul) - begin);
}

std::optional<DBCOLUMNID> FetchedColumnId(const DBFETCHROWS& fetch, const BYTE* row, ULONG obData)
{
    DBCOLUMNID id;
    std::memcpy(&id.guid.Data1, row + obData, 4);
    std::memcpy(&id.guid.Data2, row + obData + 4, 2);
    std::memcpy(&id.guid.Data3, row + obData + 6, 2);
    std::memcpy(id.guid.Data4, row + obData + 8, 8);
    std::memcpy(&id.dwKind, row + obData + 16, 4);
    ULONG last = 0;
    std::memcpy(&last, row + obData + 20, 4);
    if (id.dwKind == DBCOLKIND_GUID_NUMBER) {
        id.lNumber = last;
        return id;
    }
    if (id.dwKind != DBCOLKIND_GUID_NAME && id.dwKind != DBCOLKIND_NAME)
        return std::nullopt;
    // The name: wide characters from the given offset up to a NUL, within the block.
    if (fetch.pVarData == nullptr || last >= fetch.cbVarData || last % alignof(OLECHAR) != 0)
        return std::nullopt;
    const BYTE* block = static_cast<const BYTE*>(fetch.pVarData);
    // A partial character at the end of the block is never read; running out before a NUL gives
    // nullopt.
    for (ULONG at = last; at + sizeof(OLECHAR) <= fetch.cbVarData; at += sizeof(OLECHAR)) {
        OLECHAR c;
        std::memcpy(&c, block + at, sizeof c);
        if (c == 0)
            return id;
        id.name.push_back(c);
    }
    return std::nullopt;
}
