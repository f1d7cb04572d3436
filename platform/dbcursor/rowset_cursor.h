// A cursor over rows held in memory: CRowset is a table of cells (null, text in the
// ANSI code page, truth values, column ids), CRowsetSource the rowset a data control
// currently offers with its change notification, and CRowsetCursor the ICursorScroll
// over a source that a bound control reads through bindings and fetch requests.
//
// All cursors of one source (the first one and its clones) read the source's current
// rowset and share one connection point for INotifyDBEvents sinks; each keeps its own
// position and bindings. A data control replaces the rowset and then notifies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbcursor/connection_point.h"
#include "platform/dbcursor/cursor.h"
#include "platform/dbcursor/fetch_writer.h"

class CRowset {
public:
    enum class CellKind : std::uint8_t { Null, Text, Bool, ColumnId };
    struct Cell {
        std::uint64_t offset = 0;  // Text: into the text store; Bool: the value; ColumnId: index
        std::uint32_t length = 0;  // Text: bytes
        CellKind kind = CellKind::Null;
    };

    explicit CRowset(std::vector<CRowsetColumn> columns) : columns_(std::move(columns)) {}

    const std::vector<CRowsetColumn>& Columns() const { return columns_; }
    std::size_t ColumnCount() const { return columns_.size(); }
    // Complete rows only.
    std::size_t RowCount() const { return columns_.empty() ? 0 : cells_.size() / columns_.size(); }

    // Rows are built cell by cell in column order.
    void ReserveRows(std::size_t rows, std::size_t textBytes = 0);
    void AppendNull() { cells_.push_back(Cell{}); }
    void AppendText(std::string_view text);
    // Appends a text cell whose bytes write() puts at the end of the store (which it
    // may only grow); saves a copy when text is converted on its way in.
    template <class Write>
    void AppendTextWith(Write&& write)
    {
        const std::size_t at = text_.size();
        write(text_);
        cells_.push_back(Cell{at, static_cast<std::uint32_t>(text_.size() - at), CellKind::Text});
    }
    void AppendBool(bool value) { cells_.push_back(Cell{value ? 1u : 0u, 0, CellKind::Bool}); }
    void AppendColumnId(DBCOLUMNID id);

    const Cell& At(std::size_t row, std::size_t column) const { return cells_[row * columns_.size() + column]; }
    std::string_view Text(const Cell& cell) const { return std::string_view(text_).substr(cell.offset, cell.length); }
    const DBCOLUMNID& ColumnIdOf(const Cell& cell) const { return ids_[cell.offset]; }

private:
    std::vector<CRowsetColumn> columns_;
    std::vector<Cell> cells_;
    std::string text_;
    std::vector<DBCOLUMNID> ids_;
};

// The rowset behind a family of cursors.
class CRowsetSource {
public:
    explicit CRowsetSource(std::shared_ptr<const CRowset> rowset);

    std::shared_ptr<const CRowset> Current() const { return current; }
    // Makes rowset the one every cursor of the source reads from now on.
    void Replace(std::shared_ptr<const CRowset> rowset) { current = std::move(rowset); }

    // The sinks advised on any cursor of the source.
    CConnectionPoint& Point() { return *point; }
    ComPtr<CConnectionPoint> PointPtr() const { return point; }
    // Calls DidEvent on every advised sink with the given event bits and one reason.
    void NotifyDidEvent(DWORD eventWhat, DWORD reason);

    // What ICursor::Requery runs (the data control re-reads its query); none: S_OK.
    std::function<HRESULT()> requery;

private:
    std::shared_ptr<const CRowset> current;
    ComPtr<CConnectionPoint> point;
};

class CRowsetCursor final : public CComObject<ICursorScroll, IConnectionPointContainer> {
public:
    explicit CRowsetCursor(std::shared_ptr<CRowsetSource> source) : source(std::move(source)) {}

    // ICursor
    HRESULT GetColumnsCursor(REFIID riid, IUnknown** ppvColumnsCursor, ULONG* pcRows) override;
    HRESULT SetBindings(ULONG cCol, const DBCOLUMNBINDING* rgBoundColumns, ULONG cbRowLength, DWORD dwFlags) override;
    HRESULT GetNextRows(LARGE_INTEGER udlRowsToSkip, DBFETCHROWS* pFetchParams) override;
    HRESULT Requery() override;
    // ICursorMove
    HRESULT Move(ULONG cbBookmark, const void* pBookmark, LARGE_INTEGER dlOffset, DBFETCHROWS* pFetchParams) override;
    HRESULT Clone(DWORD dwFlags, REFIID riid, IUnknown** ppvClonedCursor) override;
    // ICursorScroll
    HRESULT GetApproximateCount(LARGE_INTEGER* pudlApproxCount, DWORD* pdwFullyPopulated) override;
    // IConnectionPointContainer
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    const std::shared_ptr<CRowsetSource>& Source() const { return source; }

private:
    // Reads rows from row `start` of rowset into fetch and moves the position past them.
    HRESULT Fetch(const CRowset& rowset, std::int64_t start, DBFETCHROWS* fetch);

    std::shared_ptr<CRowsetSource> source;
    std::vector<DBCOLUMNBINDING> bindings;
    ULONG rowLength = 0;
    // -1: before the first row; RowCount(): after the last one.
    std::int64_t position = -1;
};
