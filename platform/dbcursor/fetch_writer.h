// What every cursor of this layer shares when it answers a fetch: the check of a set of
// bindings against a row length and the columns, and CFetchWriter, which lays values
// out in the callee-allocated row block and variable-length block of a fetch request
// as the bindings ask (text by reference into the variable-length block, truth values,
// column ids, statuses and lengths).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbcursor/cursor.h"

struct CRowsetColumn {
    DBCOLUMNID id;
    std::string name;      // ANSI code page
    bool bindable = true;  // offered for binding (the columns cursor's "bindable")
};

// The index of the first column with id, or -1.
std::int64_t FindColumn(const std::vector<CRowsetColumn>& columns, const DBCOLUMNID& id);

// S_OK when every binding names a bindable column, has a type this layer gives (VT_LPSTR
// without a maximum length, VT_BOOL, DBTYPE_COLUMNID) and has its fields within a row of
// rowLength bytes; DB_E_BADCOLUMNID or DB_E_BADBINDINFO otherwise.
HRESULT CheckBindings(const DBCOLUMNBINDING* bindings, ULONG count, ULONG rowLength,
                      const std::vector<CRowsetColumn>& columns);

// Fills one fetch request row by row. The row block is allocated for the rows asked
// (zeroed); the variable-length block grows as values arrive. Finish hands both to the
// request; a writer destroyed before Finish frees them.
class CFetchWriter {
public:
    CFetchWriter(DBFETCHROWS& fetch, ULONG rowLength);
    ~CFetchWriter();
    CFetchWriter(const CFetchWriter&) = delete;
    CFetchWriter& operator=(const CFetchWriter&) = delete;

    // E_INVALIDARG for a request that does not let the callee allocate, E_OUTOFMEMORY.
    HRESULT Begin();
    // The number of rows the request may still take.
    ULONG Room() const { return capacity - rows; }
    // Starts the next row (Room() must be above 0).
    void NextRow() { ++rows; }

    // The current row's value for binding b. False when the variable-length block cannot
    // grow (the fetch then ends with the rows written before this one).
    bool PutNull(const DBCOLUMNBINDING& b);
    bool PutText(const DBCOLUMNBINDING& b, std::string_view text);
    bool PutBool(const DBCOLUMNBINDING& b, bool value);
    bool PutColumnId(const DBCOLUMNBINDING& b, const DBCOLUMNID& id);
    // Takes back the current row (its fields are cleared; what it put in the
    // variable-length block stays unreferenced).
    void DropRow();

    // Stores the blocks and the row count in the request; S_OK, or DB_S_ENDOFCURSOR when
    // fewer rows than asked were written.
    HRESULT Finish();

private:
    BYTE* Row() { return data + std::size_t{rows - 1} * rowLength; }
    void PutStatus(const DBCOLUMNBINDING& b, LONG status, ULONG length);
    // Reserves n bytes at the end of the variable-length block (aligned to align) and
    // returns their offset, or false when the block would pass 4 GiB or cannot grow.
    bool Reserve(std::size_t n, std::size_t align, std::size_t& at);

    DBFETCHROWS& fetch;
    ULONG rowLength;
    ULONG capacity = 0;
    ULONG rows = 0;
    BYTE* data = nullptr;
    BYTE* var = nullptr;
    std::size_t varSize = 0;
    std::size_t varCapacity = 0;
};
