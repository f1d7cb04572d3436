// The cursor interfaces of data binding: a container's data control hands a bound
// control an ICursor (with ICursorMove and ICursorScroll), reports changes to the
// control's INotifyDBEvents sink, and passes the binding through IBoundObject and
// IBoundObjectSite. The records are the column id (DBCOLUMNID), the column binding
// (DBCOLUMNBINDING), the fetch request (DBFETCHROWS) and the notification reason.
//
// Rows are byte blocks laid out by the caller's bindings. Pointers are 64 bits wide on
// this platform, but the row layouts keep their 32-bit fields: a field that refers to
// variable-length data (a VT_LPSTR text bound with no maximum length, the name of a
// column id) holds the byte offset of that data within the fetch's variable-length
// block (DBFETCHROWS::pVarData). FetchedText and FetchedColumnId read such fields with
// their bounds checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/dispatch.h"
#include "platform/com/objidl.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// --- column ids --------------------------------------------------------------------

// DBCOLUMNID kinds.
inline constexpr DWORD DBCOLKIND_GUID_NAME = 0;
inline constexpr DWORD DBCOLKIND_GUID_NUMBER = 1;
inline constexpr DWORD DBCOLKIND_NAME = 2;

// A column id. Unlike the C record it owns its name: copying an id copies the name.
struct DBCOLUMNID {
    GUID guid;
    DWORD dwKind = DBCOLKIND_GUID_NUMBER;
    ULONG lNumber = 0;  // kind 1
    std::wstring name;  // kinds 0 and 2

    static DBCOLUMNID FromNumber(const GUID& guid, ULONG number) { return {guid, DBCOLKIND_GUID_NUMBER, number, {}}; }
    static DBCOLUMNID FromName(std::wstring name) { return {GUID{}, DBCOLKIND_NAME, 0, std::move(name)}; }

    // Ids are equal when their kinds are and the parts that kind uses are.
    friend bool operator==(const DBCOLUMNID& a, const DBCOLUMNID& b);
};

// The bytes a column id takes in a row: GUID (16), kind (4), then the number or the
// offset of the NUL-terminated wide name in the variable-length block (4).
inline constexpr ULONG kColumnIdRowSize = 24;

// The metadata columns of a columns cursor (GetColumnsCursor): kind 1 ids with this
// GUID and the numbers below.
inline constexpr GUID DBCIDGUID{0xFE284700, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
inline constexpr ULONG COLUMN_ID_NUMBER = 7;        // the column's id (DBTYPE_COLUMNID)
inline constexpr ULONG COLUMN_BINDABLE_NUMBER = 9;  // the column can be bound (VT_BOOL)
inline constexpr ULONG COLUMN_NAME_NUMBER = 16;     // the column's name (VT_LPSTR)

// --- bindings and fetches ----------------------------------------------------------

// The data type of a column-id field.
inline constexpr DWORD DBTYPE_COLUMNID = 0x1FB;

// "No such field" for the offsets of a binding.
inline constexpr ULONG DB_NOVALUE = 0xFFFFFFFFu;

// Status values written at a binding's status offset.
inline constexpr LONG DB_S_OK_STATUS = 0;
inline constexpr LONG DB_NULL_STATUS = -1;        // the value is null
inline constexpr LONG DB_CANTCOERCE_STATUS = -2;  // the value cannot be given as the bound type

struct DBCOLUMNBINDING {
    DBCOLUMNID columnID;
    ULONG obData = 0;                 // offset of the value (or of its reference) in the row
    ULONG cbMaxLen = 0;               // 0: variable-length data go to the variable block
    ULONG obVarDataLen = DB_NOVALUE;  // offset of the length of variable-length data
    ULONG obInfo = DB_NOVALUE;        // offset of the status (LONG)
    DWORD dwBinding = 0;
    DWORD dwDataType = 0;  // VT_LPSTR, VT_BOOL or DBTYPE_COLUMNID
};

// DBFETCHROWS flags.
inline constexpr DWORD DBROWFETCH_DEFAULT = 0;
inline constexpr DWORD DBROWFETCH_CALLEEALLOCATES = 1;

// A fetch request. With DBROWFETCH_CALLEEALLOCATES the cursor allocates pData (the rows,
// cRowsReturned times the row length) and pVarData (cbVarData bytes, null when none)
// with the task allocator; the caller frees both with IMalloc::Free of CoGetMalloc(1).
struct DBFETCHROWS {
    ULONG cRowsRequested = 0;
    DWORD dwFlags = DBROWFETCH_CALLEEALLOCATES;
    void* pData = nullptr;
    void* pVarData = nullptr;
    ULONG cbVarData = 0;
    ULONG cRowsReturned = 0;
};

// Frees the blocks of a callee-allocated fetch through the task allocator and clears
// the pointers.
void FreeFetchedRows(DBFETCHROWS& fetch);

// The text a VT_LPSTR field of a fetched row refers to; nullopt when its reference lies
// outside the variable-length block or the text is not terminated within it.
std::optional<std::string_view> FetchedText(const DBFETCHROWS& fetch, const BYTE* row, ULONG obData);
// The column id stored at obData of a fetched row (with its name copied out of the
// variable-length block); nullopt when the stored reference is out of bounds.
std::optional<DBCOLUMNID> FetchedColumnId(const DBFETCHROWS& fetch, const BYTE* row, ULONG obData);
// A LONG or VARIANT_BOOL field of a fetched row.
LONG RowLong(const BYTE* row, ULONG offset);
VARIANT_BOOL RowBool(const BYTE* row, ULONG offset);

// Fetch results: rows were returned up to the end of the cursor (fewer than asked).
inline constexpr HRESULT DB_S_ENDOFCURSOR = MAKE_HRESULT(0, FACILITY_ITF, 0x0EC6);
// Bindings that do not fit the row or name no column of the cursor.
inline constexpr HRESULT DB_E_BADBINDINFO = MAKE_HRESULT(1, FACILITY_ITF, 0x0E08);
inline constexpr HRESULT DB_E_BADCOLUMNID = MAKE_HRESULT(1, FACILITY_ITF, 0x0E11);
inline constexpr HRESULT DB_E_BADBOOKMARK = MAKE_HRESULT(1, FACILITY_ITF, 0x0E0E);

// --- standard bookmarks (one byte) ------------------------------------------------

inline constexpr BYTE DBBMK_INVALID = 0;
inline constexpr BYTE DBBMK_CURRENT = 1;
inline constexpr BYTE DBBMK_BEGINNING = 2;
inline constexpr BYTE DBBMK_END = 3;

// --- interfaces --------------------------------------------------------------------

inline constexpr IID IID_ICursor{0x9F6AA700, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
inline constexpr IID IID_ICursorMove{0xACFF0690, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
inline constexpr IID IID_ICursorScroll{0xBB87E420, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
inline constexpr IID IID_INotifyDBEvents{0xDB526CC0, 0xD188, 0x11CD, {0xAD, 0x48, 0x00, 0xAA, 0x00, 0x3C, 0x9C, 0xB6}};
inline constexpr IID IID_IBoundObject{0x9BFBBC00, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IBoundObjectSite{0x9BFBBC01, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// A forward cursor over rows of columns.
class ICursor : public IUnknown {
public:
    static constexpr IID kIid = IID_ICursor;
    // A cursor of one metadata row per column (ids 7, 9, 16 above), for riid, and the
    // number of columns in *pcRows (may be null).
    virtual HRESULT GetColumnsCursor(REFIID riid, IUnknown** ppvColumnsCursor, ULONG* pcRows) = 0;
    // Replaces the bindings (cCol of them, each row cbRowLength bytes). The fields of
    // every binding must lie within the row; DB_E_BADBINDINFO or DB_E_BADCOLUMNID when
    // they do not, and the old bindings stay.
    virtual HRESULT SetBindings(ULONG cCol, const DBCOLUMNBINDING* rgBoundColumns, ULONG cbRowLength,
                                DWORD dwFlags) = 0;
    // Reads rows into pFetchParams from the reading position (the first row at the
    // beginning, the row after the last one read after a fetch), skipping udlRowsToSkip
    // first; reading on continues after the last row read. DB_S_ENDOFCURSOR when fewer
    // rows than asked were left.
    virtual HRESULT GetNextRows(LARGE_INTEGER udlRowsToSkip, DBFETCHROWS* pFetchParams) = 0;
    // Runs the cursor's query again.
    virtual HRESULT Requery() = 0;
};

// A cursor that moves to bookmarks and clones.
class ICursorMove : public ICursor {
public:
    static constexpr IID kIid = IID_ICursorMove;
    using InterfaceBase = ICursor;
    // Makes the row at the bookmark plus dlOffset the current one (before the first row
    // and after the last one are positions too). With pFetchParams, rows are read from
    // that row on and the cursor then stands on the row after the last one read, so that
    // repeated Move(current, 0, fetch) reads every row once.
    virtual HRESULT Move(ULONG cbBookmark, const void* pBookmark, LARGE_INTEGER dlOffset,
                         DBFETCHROWS* pFetchParams) = 0;
    // A new cursor over the same rows, at the beginning, without bindings.
    virtual HRESULT Clone(DWORD dwFlags, REFIID riid, IUnknown** ppvClonedCursor) = 0;
};

class ICursorScroll : public ICursorMove {
public:
    static constexpr IID kIid = IID_ICursorScroll;
    using InterfaceBase = ICursorMove;
    // The number of rows; *pdwFullyPopulated is 0 when the count is exact and 1 when
    // more rows may follow.
    virtual HRESULT GetApproximateCount(LARGE_INTEGER* pudlApproxCount, DWORD* pdwFullyPopulated) = 0;
};

// The dwEventWhat bits of notifications.
inline constexpr DWORD DBEVENT_CURRENT_ROW_CHANGED = 1;
inline constexpr DWORD DBEVENT_CURRENT_ROW_DATA_CHANGED = 2;
inline constexpr DWORD DBEVENT_NONCURRENT_ROW_DATA_CHANGED = 4;
inline constexpr DWORD DBEVENT_SET_OF_COLUMNS_CHANGED = 8;
inline constexpr DWORD DBEVENT_SET_OF_ROWS_CHANGED = 0x40;

// Reason codes.
inline constexpr DWORD DBREASON_DELETED = 1;
inline constexpr DWORD DBREASON_INSERTED = 2;
inline constexpr DWORD DBREASON_MODIFIED = 3;
inline constexpr DWORD DBREASON_REFRESH = 11;

struct DBNOTIFYREASON {
    DWORD dwReason = 0;
    VARIANT arg1;
    VARIANT arg2;
};

// The sink through which a cursor reports changes (advised through its connection point).
class INotifyDBEvents : public IUnknown {
public:
    static constexpr IID kIid = IID_INotifyDBEvents;
    virtual HRESULT OKToDo(DWORD dwEventWhat, ULONG cReasons, const DBNOTIFYREASON* rgReasons) = 0;
    virtual HRESULT Cancelled(DWORD dwEventWhat, ULONG cReasons, const DBNOTIFYREASON* rgReasons) = 0;
    virtual HRESULT SyncBefore(DWORD dwEventWhat, ULONG cReasons, const DBNOTIFYREASON* rgReasons) = 0;
    virtual HRESULT AboutToDo(DWORD dwEventWhat, ULONG cReasons, const DBNOTIFYREASON* rgReasons) = 0;
    virtual HRESULT FailedToDo(DWORD dwEventWhat, ULONG cReasons, const DBNOTIFYREASON* rgReasons, HRESULT hrError) = 0;
    virtual HRESULT SyncAfter(DWORD dwEventWhat, ULONG cReasons, const DBNOTIFYREASON* rgReasons) = 0;
    virtual HRESULT DidEvent(DWORD dwEventWhat, ULONG cReasons, const DBNOTIFYREASON* rgReasons) = 0;
};

// What a bound control exposes to its container.
class IBoundObject : public IUnknown {
public:
    static constexpr IID kIid = IID_IBoundObject;
    // The binding of property dispid changed (fBound: it is bound now).
    virtual HRESULT OnSourceChanged(DISPID dispid, BOOL fBound, BOOL* pfOwnXferOut) = 0;
    // S_OK when the bound value changed since the container last read it.
    virtual HRESULT IsDirty(DISPID dispid) = 0;
};

// What the container's site offers a bound control.
class IBoundObjectSite : public IUnknown {
public:
    static constexpr IID kIid = IID_IBoundObjectSite;
    // The cursor bound to property dispid, with a new reference. ppcidOut (may be null)
    // receives the id of the bound column when one column is bound; cursors bound as a
    // whole give none.
    virtual HRESULT GetCursor(DISPID dispid, ICursor** ppCursor, void** ppcidOut) = 0;
};
