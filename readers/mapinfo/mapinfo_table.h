// One MapInfo table: its header (.tab), attribute file (.dat or .dbf) and map file
// (.map). Opens native and dBase tables, views over two tables and seamless tables,
// and reads the table's objects, named by its name field, into a layer.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/coord_sys.h"
#include "model/geometry.h"
#include "readers/common/text_tokenizer.h"
#include "readers/mapinfo/attr_file.h"
#include "readers/mapinfo/map_file.h"
#include "readers/mapinfo/tab_keywords.h"

class CMapLayer;
class CMapInfoFieldValues;

// One "Open Table" line of a view.
struct COpenTableRef {
    std::string file;        // the table name as written
    std::string alias;       // the word after "As", empty if none
    std::string joinColumn;  // set by the "Where" clause
};

// The kind of a table (CMapInfoTable::kind).
enum : std::int32_t {
    tkTable = 0,             // native or dBase table with a map file
    tkView = 1,              // view over two tables
    tkSeamless = 2,          // its records name component tables
    tkCompressedPoints = 3,  // rejected
    tkRaster = 4,            // rejected
    tkRejected = -1,         // header rejected
    tkNoAttrFile = -2,       // attribute file missing or its header unreadable
    tkNoMapFile = -3,        // data-only table: usable as the data side of a view
};

// Feature names of a view's data table by join key.
class CJoinIndex {
public:
    // Accepts keys 0..maxKey; the first name stored under a key wins.
    void Reset(std::int64_t maxKey);
    void Insert(std::int64_t key, std::string name);
    // The name stored under key; empty for every other key (0 is never stored).
    std::string LookupName(std::int64_t key) const;
    std::size_t Size() const { return names_.size(); }

private:
    std::int64_t maxKey_ = -1;
    std::unordered_map<std::int64_t, std::string> names_;
};

class CMapInfoTable {
public:
    CMapInfoTable();
    ~CMapInfoTable();
    CMapInfoTable(CMapInfoTable&&) noexcept;
    CMapInfoTable& operator=(CMapInfoTable&&) noexcept;

    // Opens the table whose header is at tabPath. Returns 1 when it opened as a table
    // with a map file or as a seamless table; else 0, with kind telling why and
    // failure describing it.
    int Open(const std::string& tabPath, const CTabKeywords* keywords);
    // Open, and for a view the view procedure: the view takes over the member with a
    // map file and keeps the data-only member as dataTable. Returns 1 on success.
    int OpenWithViews(const std::string& tabPath, const CTabKeywords* keywords);

    // Parses the header text: fills fields, openTables, fieldCount, dataExtension and
    // kind. Returns 0 (table or seamless table), 1 (view) or the rejecting kind.
    int ParseHeader(std::string_view text);
    // The path of a file next to the table: the table's own base name when `name` is
    // empty, else `name` (backslashes as separators; relative names against the
    // table's directory), with its extension replaced by `extension`. A file that
    // does not exist under that name is found without regard to case.
    std::string SiblingPath(std::string_view name, std::string_view extension) const;
    // Index of the first field whose name equals `name` ignoring case, or -1.
    int FieldIndex(std::string_view name) const;
    // The map file's coordinate system, or the default record without a map file.
    CCoordSys GetCoordSys() const;

    // Reads every object into `layer`, each named by the name field (or, for a view,
    // through the join). Seamless tables read their component tables. A map file
    // without objects gives one feature without an object per live row, named by the
    // name field. A layer without fields takes the fields of the (first) table read.
    // Returns false only when nothing could be read at all.
    bool ReadInto(CMapLayer& layer);
    void ReadRowsWithoutObjects(CMapLayer& layer);
    // On a view's data table: the names of its records by join key.
    void BuildJoinIndex(CJoinIndex& index);
    bool ReadSeamless(CMapLayer& layer);
    void Close();

    // The name of the name field, empty when there is none.
    std::string NameFieldName() const;

    std::int32_t nameField = -1;
    std::int32_t joinField = -1;
    RECT extent = kEmptyRect;
    std::vector<CFieldDef> fields;
    std::vector<COpenTableRef> openTables;
    std::unique_ptr<CMapInfoTable> dataTable;
    std::unique_ptr<CAttrFile> attrFile;
    std::unique_ptr<CMapFile> mapFile;
    std::string tablePath;  // resolved path of the .tab file
    std::string attrPath;   // the attribute and map files found beside it
    std::string mapPath;
    const CTabKeywords* keywords = nullptr;
    std::string dataExtension = ".dat";
    // The character set the header declares ("!charset" or "Charset" on the Type
    // line); names of a "UTF-8" table, and names of a "Neutral" table that are
    // well-formed UTF-8, are converted to the ANSI code page.
    std::string charset;
    std::int32_t recordCount = 0;
    std::int32_t fieldCount = 0;
    std::int32_t kind = tkRejected;
    // Why the last Open failed, for messages; empty after a success.
    std::string failure;
    // What could not be read of the table's files (each named), gathered by Open and
    // ReadInto; seamless tables add their components' warnings.
    std::vector<CReadWarning> warnings;
    // The attribute file's size as it was opened.
    std::size_t attrFileSize = 0;
    // When set, ReadInto records where each feature's attributes lie, so that the
    // layer's field values can be read later (seamless components pass it on).
    CMapInfoFieldValues* fieldValues = nullptr;
    // Nesting of seamless tables read through this one (guards against cycles).
    int seamlessDepth = 0;

    static constexpr int kMaxSeamlessDepth = 8;
    // The most component tables one open of a seamless table reads, at every depth.
    static constexpr std::size_t kMaxSeamlessTables = 4096;

    // What one open of a seamless table has read, shared by its nested seamless tables:
    // each file (by device and inode, however its name is spelt) is read at most once,
    // and the tables read count against kMaxSeamlessTables.
    struct SeamlessWalk {
        std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
        std::size_t tablesRead = 0;
        std::size_t budget = kMaxSeamlessTables;
        bool overBudget = false;
    };
    SeamlessWalk* seamlessWalk = nullptr;
    // The budget of a walk this table starts (kMaxSeamlessTables unless a caller wants
    // fewer).
    std::size_t seamlessTableBudget = kMaxSeamlessTables;

private:
    void Reset();
    void ChooseNameField();
    // The view-join lines after "Create View"; false (kind -1) on a bad join.
    bool ParseViewJoin(CTextReader& in);
    // Warns when the attribute file holds fewer records than its header counts.
    void WarnMissingRecords(const char* what);
    // The name of record r by field `field` of type `type`; false when unreadable.
    bool FieldName(std::int32_t record, int field, std::string& name);
};

// The field that names the features of a table with these fields: an indexed Char field
// wins over any other indexed field, between two of the same kind the smaller index
// number, the earlier field on ties; without indexed fields the first Char field. -1
// when there is none.
int ChooseNameFieldOf(const std::vector<CFieldDef>& fields);
// Converts a name read from a table of the character set `charset` to the ANSI code page
// the names are held in: UTF-8 tables are converted, and so are the names of "Neutral"
// tables that are well-formed UTF-8.
void ConvertTableName(std::string& name, std::string_view charset);
// The table name of a member path: its file name without the extension.
std::string TableNameOf(std::string_view file);

// Reads the whole file at `path` through the file moniker, finding it without regard
// to case when it does not exist as written. False when it cannot be opened or read or
// holds more than kMaxDataFileBytes.
bool LoadTableFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* reason = nullptr);
// Opens the file at `path` (found as LoadTableFile finds it) to be read in pieces. Null,
// with `reason` set, when it cannot be opened or holds more than kMaxDataFileBytes.
std::shared_ptr<const CFileBytes> OpenTableFile(const std::string& path, std::string* reason = nullptr);
