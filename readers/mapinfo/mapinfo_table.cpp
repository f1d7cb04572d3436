/*
 * Opens a MapInfo table from its header and turns its objects or rows into layer features. Open
 * parses the header, picks the naming field and opens the attribute and map files; OpenWithViews
 * also takes views, pairing a member that has a map file with one that has none. ReadInto walks
 * the map objects, or the attribute rows when there are none, and names features from their
 * records or through a CJoinIndex. A seamless table instead opens the components its rows list and
 * reads them into the same layer. The record loaded in attrFile is shared state, replaced by the
 * next ReadRecord.
 */
#include "readers/mapinfo/mapinfo_table.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include <sys/stat.h>

#include "model/file_moniker.h"
#include "model/layer.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "readers/common/data_file.h"
#include "readers/common/file_paths.h"
#include "readers/mapinfo/mapinfo_fields.h"

namespace {

// A long has 64 bits on some platforms and 32 on others; where it has 32, neither test can be
// true. The minimum is written as a subtraction because 2147483648 does not fit an int before the
// minus sign is applied.
std::int32_t ClampToInt32(long v)
{
    if (v > 2147483647L)
        return 2147483647;
    if (v < -2147483647L - 1)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

// A name that does not depend on the table's directory: rooted, or with a drive.
bool IsAbsoluteName(std::string_view name)
{
    if (name.empty())
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    // A drive counts even without a separator after it, so "C:roads" is not joined to the table's
    // directory either.
    return name.size() >= 2 && name[1] == ':';
}

}  // namespace

// Cuts off the directory and the last extension only: "C:\maps\roads.v2.tab" gives "roads.v2". A
// dot in first place is kept, so ".tab" stays as it is and does not become an empty name.
std::string TableNameOf(std::string_view file)
{
    std::size_t start = file.find_last_of("\\/:");
    std::string_view name = start == std::string_view::npos ? file : file.substr(start + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

namespace {

bool IsUtf8Charset(std::string_view charset)
{
    return EqualNoCase(charset, "UTF-8") || EqualNoCase(charset, "UTF8");
}

// "Neutral" says nothing of the bytes; GDAL writes it by default over UTF-8 text.
bool IsNeutralCharset(std::string_view charset)
{
    return EqualNoCase(charset, "Neutral");
}

}  // namespace

// The reason is written only on failure, so a caller's string keeps its text after a success. When
// the path cannot be resolved, the default reason is the one reported.
bool LoadTableFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* reason)
{
    bytes.clear();
    std::string resolved;
    std::string why = "cannot be opened";
    const bool loaded = SUCCEEDED(ResolveFilePath(path, resolved)) &&
                        LoadDataFile(FindFileNoCase(resolved), kMaxDataFileBytes, bytes, why);
    if (!loaded && reason)
        *reason = why;
    return loaded;
}

// A null result is the sign of failure, and reason may be left out.
// CMapInfoFieldValues::ReadColumn does so and tests only the pointer.
std::shared_ptr<const CFileBytes> OpenTableFile(const std::string& path, std::string* reason)
{
    std::string resolved;
    std::string why = "cannot be opened";
    std::shared_ptr<const CFileBytes> file;
    if (SUCCEEDED(ResolveFilePath(path, resolved)))
        file = CFileBytes::Open(FindFileNoCase(resolved), kMaxDataFileBytes, why);
    if (!file && reason)
        *reason = why;
    return file;
}

int ChooseNameFieldOf(const std::vector<CFieldDef>& candidates)
{
    // An indexed Char field wins over any other indexed field; between two of the
    // same kind the smaller index number wins, the earlier field on ties.
    int chosen = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const CFieldDef& f = candidates[i];
        // Fields with index number 0 are passed over here and take part only in the fallback
        // below.
        if (f.indexNo == 0)
            continue;
        if (chosen < 0) {
            chosen = static_cast<int>(i);
            continue;
        }
        const CFieldDef& c = candidates[static_cast<std::size_t>(chosen)];
        bool fChar = f.type == ftChar;
        bool cChar = c.type == ftChar;
        // The first half lets a smaller number win unless it would replace a Char field by another
        // type; the second lets a Char field displace another type whatever its number. An Integer
        // with index 1 followed by a Char with index 3 gives the Char, and a later Char with index
        // 3 changes nothing.
        if ((f.indexNo < c.indexNo && (fChar || !cChar)) || (f.indexNo >= c.indexNo && fChar && !cChar))
            chosen = static_cast<int>(i);
    }
    // With no indexed field the first Char field is taken. A table that has neither gives -1,
    // which callers must test before using it as an index.
    if (chosen < 0) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i].type == ftChar) {
                chosen = static_cast<int>(i);
                break;
            }
        }
    }
    return chosen;
}

void ConvertTableName(std::string& name, std::string_view charset)
{
    // Names are held in the ANSI code page. A table that declares UTF-8 is converted, and
    // so is a name of a "Neutral" table that is well-formed UTF-8 beyond ASCII.
    if (IsUtf8Charset(charset) || (IsNeutralCharset(charset) && IsUtf8Text(name)))
        name = Utf8ToAnsi(name);
}

// ---- CJoinIndex

void CJoinIndex::Reset(std::int64_t maxKey)
{
    // The largest key that Insert accepts. With -1 every key is refused, which BuildJoinIndex uses
    // to leave an index empty.
    maxKey_ = maxKey;
    names_.clear();
}

void CJoinIndex::Insert(std::int64_t key, std::string name)
{
    if (key < 0 || key > maxKey_)
        return;
    // An entry that exists is left alone, so among records with the same key the first one
    // inserted gives the name.
    names_.try_emplace(key, std::move(name));
}

std::string CJoinIndex::LookupName(std::int64_t key) const
{
    // Key 0 is the unused first slot of the index.
    if (key <= 0)
        return {};
    // An unknown key gives an empty name, which looks the same as a record whose name is empty.
    auto it = names_.find(key);
    return it == names_.end() ? std::string() : it->second;
}

// ---- CMapInfoTable

CMapInfoTable::CMapInfoTable() = default;
CMapInfoTable::~CMapInfoTable() = default;
CMapInfoTable::CMapInfoTable(CMapInfoTable&&) noexcept = default;
CMapInfoTable& CMapInfoTable::operator=(CMapInfoTable&&) noexcept = default;

// Leaves tablePath, failure, keywords and the seamless members as they are. ReadSeamless sets
// seamlessDepth and seamlessWalk before it calls Open, which closes the table first, so clearing
// them here would lose the depth and the shared walk. fieldValues is cleared, and callers must set
// it after opening.
void CMapInfoTable::Reset()
{
    nameField = -1;
    joinField = -1;
    extent = kEmptyRect;
    fields.clear();
    openTables.clear();
    dataTable.reset();
    attrFile.reset();
    mapFile.reset();
    recordCount = 0;
    fieldCount = 0;
    kind = tkRejected;
    warnings.clear();
    attrPath.clear();
    mapPath.clear();
    dataExtension = ".dat";
    charset.clear();
    attrFileSize = 0;
    fieldValues = nullptr;
}

void CMapInfoTable::Close()
{
    attrFile.reset();
    mapFile.reset();
    dataTable.reset();
    Reset();
}

// Returns 0 when Open can go on, for a plain or a seamless table, and another value when it
// cannot. A joined view is among the latter: its members stay in openTables for OpenWithViews.
// Lines are handled in the order they stand, so a later charset replaces an earlier one.
int CMapInfoTable::ParseHeader(std::string_view text)
{
    const CTabKeywords& kw = keywords ? *keywords : CTabKeywords::Get();
    CTextReader in(text);
    std::string line;
    kind = tkTable;
    int viewFlag = 0;
    // The first non-empty line must be "!Table".
    bool sawTable = false;
    while (ReadTextLine(in, line)) {
        TrimLeadingSpace(line);
        if (line.empty())
            continue;
        // Only the first line that is not empty is tested; anything else there rejects the file
        // before the keywords are looked at.
        sawTable = MatchKeyword(line, kw.header) == hkTable;
        break;
    }
    if (!sawTable) {
        kind = tkRejected;
        return kind;
    }
    while (ReadTextLine(in, line)) {
        TrimLeadingSpace(line);
        if (line.empty())
            continue;
        switch (MatchKeyword(line, kw.header)) {
        case hkFormat:
        case hkType: {
            StripLeadingChar(line, ':');
            std::string word = NextToken(line);
            // The charset is looked for in a copy of what follows the type word: Type NATIVE
            // Charset "WindowsLatin1" gives the word NATIVE and the charset WindowsLatin1.
            std::string rest = line;
            if (EqualNoCase(NextToken(rest), "Charset"))
                charset = NextToken(rest);
            if (EqualNoCase(word, "NATIVE") || EqualNoCase(word, "DAT")) {
                dataExtension = ".dat";
            } else if (EqualNoCase(word, "DBF")) {
                dataExtension = ".dbf";
            } else if (EqualNoCase(word, "RASTER")) {
                kind = tkRaster;
                return kind;
            } else {
                kind = tkRejected;
                return kind;
            }
            break;
        }
        case hkFields: {
            StripLeadingChar(line, ':');
            // fieldCount keeps the declared number, which is what the attribute file's header is
            // read with. fields can hold fewer entries, because the loop also stops at the end of
            // the text; empty lines are not counted.
            fieldCount = ClampToInt32(LeadingLong(NextToken(line)));
            std::int32_t taken = 0;
            while (taken < fieldCount && ReadTextLine(in, line)) {
                TrimLeadingSpace(line);
                if (line.empty())
                    continue;
                CFieldDef field;
                kw.ParseFieldLine(std::move(line), field);
                fields.push_back(std::move(field));
                ++taken;
            }
            break;
        }
        case hkCreateView:
            // Both members must have been named by lines above this one. ParseViewJoin reads on to
            // the end of the text when it succeeds, so no keyword after it is handled here.
            if (openTables.size() != 2 || !ParseViewJoin(in)) {
                openTables.clear();
                kind = tkRejected;
                return kind;
            }
            viewFlag = 1;
            break;
        case hkBeginMetadata:
            // This loop runs to the end of the text, so header keywords below the metadata are not
            // seen. A compressed-points mark ends the parse at once and replaces a seamless mark
            // found before it.
            while (ReadTextLine(in, line)) {
                TrimLeadingSpace(line);
                if (line.empty())
                    continue;
                int code = MatchKeyword(line, kw.metadata);
                if (code == mkIsSeamless) {
                    kind = tkSeamless;
                } else if (code == mkIsCompressedPoints) {
                    kind = tkCompressedPoints;
                    return kind;
                }
            }
            break;
        case hkCompressedPoints: kind = tkCompressedPoints; return kind;
        case hkOpenTable: {
            COpenTableRef ref;
            ref.file = NextToken(line);
            if (ref.file.empty())
                break;
            if (EqualNoCase(NextToken(line), "As"))
                ref.alias = NextToken(line);
            openTables.push_back(std::move(ref));
            break;
        }
        case hkFile: viewFlag = -1; break;
        default:
            // Erasing eight characters removes "!charset" itself and leaves its value as the next
            // token.
            if (StartsWithNoCase(line, "!charset")) {
                line.erase(0, 8);
                charset = NextToken(line);
            }
            break;
        }
    }
    // The flag doubles as a kind: 1 after a joined view and -1 after a File line. At 0 the kind
    // set above stands.
    if (viewFlag != 0)
        kind = viewFlag;
    return viewFlag;
}

// Stores the two columns of the Where condition in the entries of the tables they belong to: Where
// Roads.ID = Names.ID puts ID into joinColumn of both. Without a Where line it still returns true,
// and the columns stay empty.
bool CMapInfoTable::ParseViewJoin(CTextReader& in)
{
    // The entry named by a table word: by alias first, then by file name.
    auto find = [this](const std::string& word) -> COpenTableRef* {
        for (COpenTableRef& ref : openTables) {
            if (!ref.alias.empty() && EqualNoCase(ref.alias, word))
                return &ref;
        }
        for (COpenTableRef& ref : openTables) {
            if (EqualNoCase(ref.file, word))
                return &ref;
        }
        // A member opened by path is named in the join by its table name.
        for (COpenTableRef& ref : openTables) {
            if (EqualNoCase(TableNameOf(ref.file), word))
                return &ref;
        }
        return nullptr;
    };
    std::string line;
    while (ReadTextLine(in, line)) {
        TrimLeadingSpace(line);
        if (line.empty())
            continue;
        if (!EqualNoCase(NextToken(line), "Where"))
            continue;
        std::string left = NextToken(line, "=");
        std::string right;
        // When the first cut still holds the '=', as with a condition quoted as a whole, it is cut
        // once more from a copy.
        if (left.find('=') == std::string::npos) {
            right = line;
        } else {
            std::string quoted = left;
            left = NextToken(quoted, "=");
            right = quoted;
        }
        std::string leftTable = NextToken(left, ".");
        std::string rightTable = NextToken(right, ".");
        TrimTrailingSpace(left);
        TrimTrailingSpace(right);
        COpenTableRef* l = find(leftTable);
        if (!l)
            return false;
        l->joinColumn = left;
        COpenTableRef* r = find(rightTable);
        // The left entry is filled first, so a table joined to itself is refused here once its
        // left column has a name, and so is a second condition that reuses the right table.
        if (!r || !r->joinColumn.empty())
            return false;
        r->joinColumn = right;
    }
    return true;
}

// Builds the path of a file that belongs to this table. An empty name stands for the table file
// itself; another name is taken from the table's directory unless it is absolute. With a non-empty
// extension, the old one is replaced or the new one added.
std::string CMapInfoTable::SiblingPath(std::string_view name, std::string_view extension) const
{
    std::size_t split = tablePath.find_last_of("\\/:");
    std::string directory = split == std::string::npos ? std::string() : tablePath.substr(0, split + 1);
    std::string base;
    if (name.empty()) {
        base = tablePath;
    } else {
        // Names from inside a table were written on Windows: backslashes separate.
        std::string written = BackslashesToSlashes(name);
        base = IsAbsoluteName(name) ? written : directory + written;
    }
    if (!extension.empty()) {
        // Only a dot after the last separator starts an extension.
        std::size_t nameStart = base.find_last_of("/:");
        nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
        std::size_t dot = base.rfind('.');
        // Only an ending of at most three characters after the dot is replaced: "roads.tab" with
        // ".dat" gives "roads.dat", while "v1.2020" with ".tab" keeps its ending and gives
        // "v1.2020.tab".
        if (dot != std::string::npos && dot >= nameStart && base.size() - dot <= 4)
            base.erase(dot);
        base.append(extension);
    }
    return FindFileNoCase(base);
}

// Case is ignored and the first match wins. The -1 for no match is stored as it is in joinField
// and nameField, where it means that there is no such field.
int CMapInfoTable::FieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (EqualNoCase(fields[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string CMapInfoTable::NameFieldName() const
{
    if (nameField < 0 || static_cast<std::size_t>(nameField) >= fields.size())
        return {};
    return fields[static_cast<std::size_t>(nameField)].name;
}

CCoordSys CMapInfoTable::GetCoordSys() const
{
    // A seamless table opens no map file of its own and so gives the default coordinate system.
    return mapFile ? mapFile->CoordSys() : CCoordSys{};
}

void CMapInfoTable::ChooseNameField()
{
    nameField = -1;
    if (kind == tkSeamless) {
        // In a seamless table this field holds the paths of the components, so no other field can
        // stand in for it. Open refuses the table when the field is missing.
        nameField = FieldIndex("Table");
        return;
    }
    nameField = ChooseNameFieldOf(fields);
}

// Returns 1 with the needed files open, or 0 with failure set. After a 0, kind still tells how far
// it came, and OpenWithViews depends on that as well as on the members left filled.
int CMapInfoTable::Open(const std::string& tabPath, const CTabKeywords* tabKeywords)
{
    Close();
    failure.clear();
    keywords = tabKeywords ? tabKeywords : &CTabKeywords::Get();
    if (tabPath.empty()) {
        failure = "no table name given";
        return 0;
    }
    if (FAILED(ResolveFilePath(tabPath, tablePath))) {
        failure = "not a file path";
        return 0;
    }
    tablePath = FindFileNoCase(tablePath);
    std::vector<std::uint8_t> text;
    std::string why;
    if (!LoadTableFile(tablePath, text, &why)) {
        // Whether the file exists is asked only after the read failed, to tell a missing table
        // from one that is there but cannot be read.
        std::error_code ec;
        if (!std::filesystem::exists(tablePath, ec))
            failure = "no such file";
        else
            failure =
                why == kNotARegularFile ? std::string("the table ") + kNotARegularFile : "the file could not be read";
        return 0;
    }
    int parsed = ParseHeader(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    if (parsed != 0) {
        switch (kind) {
        case tkView: failure = "the view's member tables could not be joined"; break;
        case tkCompressedPoints: failure = "compressed-points tables are not supported"; break;
        case tkRaster: failure = "raster tables are not supported"; break;
        default: failure = "not a MapInfo table header (it must begin with \"!Table\" and name a NATIVE or DBF table)";
        }
        return 0;
    }
    ChooseNameField();
    if (kind == tkSeamless && nameField < 0) {
        kind = tkRejected;
        failure = "seamless table without a \"Table\" field";
        return 0;
    }
    attrPath = SiblingPath({}, dataExtension);
    if (EqualNoCase(dataExtension, ".dbf"))
        attrFile = std::make_unique<CDbfAttrFile>();
    else
        attrFile = std::make_unique<CDatAttrFile>();
    std::shared_ptr<const CFileBytes> attrBytes = OpenTableFile(attrPath, &why);
    // The size is noted before the bytes are moved into attrFile. It goes into the field values
    // later, where ReadColumn compares it to notice a changed file.
    attrFileSize = attrBytes ? attrBytes->Size() : 0;
    if (!attrBytes || !attrFile->ReadRecordsHeader(std::move(attrBytes), fieldCount)) {
        attrFile.reset();
        kind = tkNoAttrFile;
        // why is written only when opening a file fails. If the file opened but its header could
        // not be read, why is still empty and the general message is used.
        failure = why == kNotARegularFile
                      ? "the attribute file " + std::string(kNotARegularFile) + ": \"" + attrPath + "\""
                      : "attribute file missing or unreadable: \"" + attrPath + "\"";
        return 0;
    }
    // The components bring their own map files, so a seamless table is complete with its attribute
    // file alone.
    if (kind == tkSeamless)
        return 1;
    mapPath = SiblingPath({}, ".map");
    mapFile = std::make_unique<CMapFile>();
    std::shared_ptr<const CFileBytes> mapBytes = OpenTableFile(mapPath, &why);
    if (!mapBytes) {
        mapFile.reset();
        // attrFile and fields stay in place in spite of the failure: this is the state in which
        // OpenWithViews accepts a table as the data member of a view.
        kind = tkNoMapFile;
        failure = why == kNotARegularFile ? "the map file " + std::string(kNotARegularFile) + ": \"" + mapPath + "\""
                                          : "map file missing: \"" + mapPath + "\"";
        return 0;
    }
    if (!mapFile->ReadHeader(std::move(mapBytes))) {
        failure = "map file unreadable (" + mapFile->Failure() + "): \"" + mapPath + "\"";
        mapFile.reset();
        kind = tkNoMapFile;
        return 0;
    }
    // A map file without objects gives the table no extent (its header extent is only
    // the range coordinates may take).
    if (!mapFile->HasNoObjects())
        GrowRect(extent, mapFile->Bounds());
    // This counts map objects, not attribute records. For the data member of a view OpenWithViews
    // puts the record count here instead.
    recordCount = mapFile->ObjectCount();
    return 1;
}

int CMapInfoTable::OpenWithViews(const std::string& tabPath, const CTabKeywords* tabKeywords)
{
    if (Open(tabPath, tabKeywords) == 1)
        return 1;
    // Open returns 0 for a view as well, with kind tkView and the members in openTables. Any other
    // failure ends here, with the table closed and only the reason carried over.
    if (kind != tkView) {
        std::string why = std::move(failure);
        Close();
        failure = std::move(why);
        return 0;
    }
    CMapInfoTable members[2];
    for (int i = 0; i < 2; ++i) {
        const COpenTableRef& ref = openTables[static_cast<std::size_t>(i)];
        members[i].seamlessDepth = seamlessDepth;
        // The result is not tested, since the data member is expected to fail for want of a map
        // file; kind tells the two apart. joinField is looked up after Open, which resets it, and
        // only for the kinds whose fields have been read.
        members[i].Open(SiblingPath(ref.file, ".tab"), keywords);
        if (members[i].kind == tkTable || members[i].kind == tkNoMapFile)
            members[i].joinField = members[i].FieldIndex(ref.joinColumn);
    }
    std::string viewPath = tablePath;
    const CTabKeywords* viewKeywords = keywords;
    Close();
    // Both orders are tried, so the view may name its geometry member first or second. Two members
    // with map files, or two without, match in neither round.
    for (int m = 0; m < 2; ++m) {
        CMapInfoTable& geometry = members[m];
        CMapInfoTable& data = members[1 - m];
        if (geometry.kind != tkTable || data.kind != tkNoMapFile)
            continue;
        *this = std::move(geometry);
        // This must follow the move into *this, which replaces dataTable by the empty one of the
        // geometry member.
        dataTable = std::make_unique<CMapInfoTable>(std::move(data));
        // Without a map file Open left this at 0. BuildJoinIndex uses it both as the largest key
        // and as the last record, so no name could be joined without this line.
        dataTable->recordCount = dataTable->attrFile ? dataTable->attrFile->RecordCount() : 0;
        failure.clear();
        return 1;
    }
    tablePath = viewPath;
    keywords = viewKeywords;
    std::string reasons;
    for (int i = 0; i < 2; ++i) {
        if (!members[i].failure.empty())
            reasons += (reasons.empty() ? "" : "; ") + members[i].failure;
    }
    failure = "a view needs one member table with a map file and one without";
    if (!reasons.empty())
        failure += " (" + reasons + ")";
    return 0;
}

// Loads the record into attrFile and leaves it there. Name is emptied first, so callers that
// ignore the result, as ReadInto does, get an empty name and not that of the row before.
bool CMapInfoTable::FieldName(std::int32_t record, int field, std::string& name)
{
    name.clear();
    if (!attrFile || field < 0 || static_cast<std::size_t>(field) >= fields.size())
        return false;
    if (!attrFile->ReadRecord(record))
        return false;
    int type = fields[static_cast<std::size_t>(field)].type;
    if (type == ftChar) {
        // The text up to its first NUL, without trailing white space, taken straight from
        // the record. Only a name beyond ASCII can change in the conversion.
        std::string_view text;
        if (!attrFile->FieldBytes(field, text))
            return false;
        // Without a NUL, find gives npos, the largest value there is, and min then picks the full
        // size.
        text = text.substr(0, std::min(text.size(), text.find('\0')));
        std::size_t n = text.size();
        while (n > 0 && IsTextSpace(text[n - 1]))
            --n;
        text = text.substr(0, n);
        name.assign(text);
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            ConvertTableName(name, charset);
        return true;
    }
    CFieldValue value;
    if (!attrFile->GetFieldValue(field, type, value))
        return false;
    char digits[16];
    switch (type) {
    case ftInteger:
        std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value.integer));
        name = digits;
        break;
    case ftSmallint:
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(static_cast<std::int16_t>(value.integer)));
        name = digits;
        break;
    // Other types give an empty name, and the method still returns true.
    default: break;
    }
    TrimTrailingSpace(name);
    ConvertTableName(name, charset);
    return true;
}

void CMapInfoTable::BuildJoinIndex(CJoinIndex& index)
{
    // Starts with every key refused, so each early return below leaves an index that finds
    // nothing.
    index.Reset(-1);
    if (!attrFile || joinField < 0 || nameField < 0 || static_cast<std::size_t>(joinField) >= fields.size())
        return;
    int joinType = fields[static_cast<std::size_t>(joinField)].type;
    if (joinType != ftInteger && joinType != ftSmallint)
        return;
    // From here on keys from 0 to recordCount are taken; with 10 records a key of 12 is dropped,
    // and features that refer to it get an empty name.
    index.Reset(recordCount);
    // Only records that the file holds can be read.
    std::int32_t last = std::min(recordCount, attrFile->RecordsPresent());
    for (std::int32_t r = 1; r <= last; ++r) {
        if (!attrFile->ReadRecord(r))
            continue;
        // The key is copied out before FieldName, which loads the record again.
        CFieldValue key;
        if (!attrFile->GetFieldValue(joinField, joinType, key))
            continue;
        std::string name;
        if (!FieldName(r, nameField, name))
            continue;
        index.Insert(key.integer, std::move(name));
    }
}

// Adds the features of this table to those the layer already has, so components of a seamless
// table can follow each other. False means that there was nothing to read from; a map file without
// objects is a success.
bool CMapInfoTable::ReadInto(CMapLayer& layer)
{
    if (kind == tkSeamless)
        return ReadSeamless(layer);
    if (!mapFile)
        return false;
    // The first table read into the layer gives the schema. Components that come later find it
    // filled and add only features.
    if (layer.fields.empty()) {
        for (const CFieldDef& def : fields)
            layer.fields.push_back(MapInfoLayerField(def));
    }
    // AddTable comes before any AddRow of this table, because it records the row count so far as
    // the table's first feature.
    if (fieldValues) {
        CMapInfoFieldValues::Table table;
        table.attrPath = attrPath;
        table.dbf = EqualNoCase(dataExtension, ".dbf");
        table.charset = charset;
        table.fields = fields;
        table.fieldCount = fieldCount;
        table.fileSize = attrFileSize;
        table.recordCount = attrFile ? attrFile->RecordCount() : 0;
        fieldValues->AddTable(std::move(table));
    }
    CJoinIndex join;
    if (dataTable) {
        dataTable->BuildJoinIndex(join);
        // The names come from the data table in a view, so the layer's name is that of its field.
        if (dataTable->nameField >= 0)
            layer.name = dataTable->NameFieldName();
    }
    if (mapFile->HasNoObjects()) {
        ReadRowsWithoutObjects(layer);
        return true;
    }
    // Room for the objects the file can hold at most, not for what its header claims.
    std::size_t room = mapFile->FileSize() / 32;
    // With a file of 64,000 bytes and a header that counts a million objects, room is made for
    // 64,000 / 32 = 2,000 more features. A negative count is taken as 0, since it would turn into
    // a huge unsigned size.
    layer.features.reserve(layer.features.size() + std::min<std::size_t>(room, recordCount > 0 ? recordCount : 0));
    std::int32_t objectsRead = 0;
    int joinType = joinField >= 0 && static_cast<std::size_t>(joinField) < fields.size()
                       ? fields[static_cast<std::size_t>(joinField)].type
                       : -1;
    std::string name;  // one buffer for every row's name
    for (;;) {
        CFeatureEntry entry;
        std::int32_t row = 0;
        if (!mapFile->ReadNextObject(entry, row))
            break;
        bool named = false;
        // A key that was read settles the name even if the index has no entry for it, and the name
        // is then empty. Only when the record or its key cannot be read does the table's own name
        // field serve below.
        if (dataTable && joinField >= 0 && attrFile && (joinType == ftInteger || joinType == ftSmallint)) {
            CFieldValue key;
            if (attrFile->ReadRecord(row) && attrFile->GetFieldValue(joinField, joinType, key)) {
                entry.name = join.LookupName(key.integer);
                named = true;
            }
        }
        if (!named && nameField >= 0) {
            FieldName(row, nameField, name);
            entry.name = name;
        }
        layer.features.push_back(std::move(entry));
        ++objectsRead;
        // One row goes in for each feature pushed, in the same order; field values are later found
        // by that position alone.
        if (fieldValues)
            fieldValues->AddRow(row);
    }
    for (const CReadWarning& w : mapFile->Warnings())
        warnings.push_back({w.reason, mapPath, w.offset, -1});
    // A count below the header's is reported only when the map file has given a warning of its
    // own.
    if (!mapFile->Warnings().empty() && objectsRead < mapFile->ObjectCount())
        warnings.push_back({std::to_string(objectsRead) + " of the " + std::to_string(mapFile->ObjectCount()) +
                                " objects its header counts were read",
                            mapPath, -1, -1});
    WarnMissingRecords("the features of the others are unnamed");
    if (dataTable)
        dataTable->WarnMissingRecords("the features joined to the others are unnamed");
    // The data table's warnings are copied after its missing records were noted, so that note is
    // among them.
    if (dataTable)
        warnings.insert(warnings.end(), dataTable->warnings.begin(), dataTable->warnings.end());
    return true;
}

// Adds a warning when the file holds fewer records than its header counts. With 60 of 100 present,
// the offset given is that of record 61, the first one missing. Callers pass the end of the
// sentence, as the effect differs.
void CMapInfoTable::WarnMissingRecords(const char* what)
{
    if (!attrFile)
        return;
    const std::int32_t present = attrFile->RecordsPresent();
    const std::int32_t counted = attrFile->RecordCount();
    if (present >= counted)
        return;
    warnings.push_back({"the attribute file holds " + std::to_string(present) + " of the " + std::to_string(counted) +
                            " records its header counts (it is cut short); " + what,
                        attrPath, attrFile->RecordOffset(present + 1), -1});
}

void CMapInfoTable::ReadRowsWithoutObjects(CMapLayer& layer)
{
    if (!attrFile)
        return;
    const std::int32_t last = attrFile->RecordsPresent();
    std::string name;  // one buffer for every row's name
    for (std::int32_t r = 1; r <= last; ++r) {
        // ReadRecord must come first, since the live test is about the record just loaded. Rows
        // that are not live give no feature, so a feature's number can be lower than its row's.
        if (!attrFile->ReadRecord(r) || !attrFile->RecordIsLive())
            continue;
        CFeatureEntry entry;
        if (nameField >= 0) {
            FieldName(r, nameField, name);
            entry.name = name;
        }
        layer.features.push_back(std::move(entry));
        if (fieldValues)
            fieldValues->AddRow(r);
    }
    WarnMissingRecords("the rows beyond are missing");
}

namespace {

// The device and inode of the file at path; false when it cannot be found.
bool FileIdentity(const std::string& path, std::pair<std::uint64_t, std::uint64_t>& id)
{
    struct stat st {};
    // stat follows links, so a link and its target give the same pair.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

}  // namespace

bool CMapInfoTable::ReadSeamless(CMapLayer& layer)
{
    if (!attrFile || nameField < 0)
        return false;
    // Stops the recursion between ReadInto and ReadSeamless. The warning stays in this table, and
    // the table that listed it copies it along with the others.
    if (seamlessDepth >= kMaxSeamlessDepth) {
        warnings.push_back(
            {"seamless tables nested more than " + std::to_string(kMaxSeamlessDepth) + " deep were left out", tablePath,
             -1, -1});
        return false;
    }
    // The outermost seamless table starts the walk and is its first file.
    SeamlessWalk ownWalk;
    ownWalk.budget = seamlessTableBudget;
    // Nested tables share the walk of the outermost one, so files seen and tables counted hold for
    // the whole tree. ownWalk lives on this stack frame and outlasts the components that point to
    // it, which are local to the loop.
    SeamlessWalk& walk = seamlessWalk ? *seamlessWalk : ownWalk;
    std::pair<std::uint64_t, std::uint64_t> id;
    if (FileIdentity(tablePath, id))
        walk.seen.insert(id);
    bool any = false;
    std::int32_t last = attrFile->RecordsPresent();
    for (std::int32_t r = 1; r <= last; ++r) {
        if (!attrFile->ReadRecord(r))
            continue;
        CFieldValue value;
        if (!attrFile->GetFieldValue(nameField, ftChar, value))
            continue;
        std::string name = value.text;
        TrimTrailingSpace(name);
        std::string path = SiblingPath(name, ".tab");
        // A file is read once, whatever its spelling ("s", "./s", "a/../s", a link):
        // the table itself, a component listed twice or listed by another seamless
        // table of this walk are stepped over. A name that finds no file is left to
        // Open to report.
        if (path == tablePath)
            continue;
        if (FileIdentity(path, id) && !walk.seen.insert(id).second)
            continue;
        // The budget is spent on each table tried, also on one that then fails to open. With a
        // budget of 3, the fourth new name ends the loop; overBudget keeps the tables further out
        // from repeating the warning.
        if (walk.tablesRead >= walk.budget) {
            if (!walk.overBudget)
                warnings.push_back({"the seamless table names more than " + std::to_string(walk.budget) +
                                        " tables; the rest were left out",
                                    tablePath, -1, -1});
            walk.overBudget = true;
            break;
        }
        ++walk.tablesRead;
        CMapInfoTable component;
        component.seamlessDepth = seamlessDepth + 1;
        component.seamlessWalk = &walk;
        if (component.Open(path, keywords) == 1) {
            // Set after Open, which clears it. The components then add their runs to one shared
            // object, in the order their features enter the layer.
            component.fieldValues = fieldValues;
            // A layer opened for a seamless table starts with the name of its "Table" field. The
            // first component with a name field replaces it; if that component is seamless too,
            // the name stays "Table" until a plain one is reached.
            if (EqualNoCase(layer.name, "Table") && component.nameField >= 0)
                layer.name = component.NameFieldName();
            if (component.ReadInto(layer)) {
                GrowRect(extent, component.extent);
                any = true;
            }
            // Copied whether or not the component gave features, so the reason for an empty one is
            // not lost when it is closed.
            warnings.insert(warnings.end(), component.warnings.begin(), component.warnings.end());
        } else {
            warnings.push_back({"a component table was left out: " + component.failure, path, -1, -1});
        }
        component.Close();
    }
    // One component that could be read is enough for success; the others are reported through
    // warnings only.
    return any;
}
