/*
 * Supplies the data side of the drawing tests: it locates fixtures, writes throwaway drawings,
 * composes small DXF texts, parses expectations from JSON, and turns map objects and warnings into
 * plain values to compare. ParseJson hands its text to a JsonParser, a recursive-descent reader
 * whose state is the text and one position that moves forward; Value calls itself for nested
 * arrays and objects, and broken structure ends in Fail, which throws. WriteTemp leaves files on
 * disk, under one folder shared by the whole process with a subfolder for each test, deleted at
 * normal exit.
 */
#include "tests/readers/autocad/autocad_test_util.h"

#include <gtest/gtest.h>
#include <span>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace autocad_test {

std::filesystem::path FixturePath(const std::string& name)
{
    return std::filesystem::path(TINTARA_SOURCE_DIR) / "tests" / "fixtures" / "autocad" / name;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes exactly as stored, which the binary DXF fixtures and CR LF line
    // ends depend on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// One folder of this process's own under the temporary folder (made by mkdtemp, so that
// test runs of several checkouts at once never share a file), removed when it ends.
class ProcessTempDir {
public:
    ProcessTempDir()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string ending in them; the finished name is then kept in path_.
        std::string pattern = (std::filesystem::temp_directory_path() / "tintara_autocad_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~ProcessTempDir()
    {
        std::error_code ec;
        // The error_code form reports a failed removal through ec instead of throwing a filesystem
        // error, which would end the program if it left a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // The object owns the folder on disk. A copy would delete it while the other object still
    // hands out its path.
    ProcessTempDir(const ProcessTempDir&) = delete;
    ProcessTempDir& operator=(const ProcessTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

std::string WriteTemp(const std::string& name, std::string_view data)
{
    // Made on the first call and destroyed with the other static objects at exit, so runs that
    // write no temporary file create no folder.
    static const ProcessTempDir root;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(info ? info->test_suite_name() : "x") + "_" + (info ? info->name() : "y");
    // Parameterized tests have slashes in both names: "Forms/LibraryForms" and "LayerRecords/0"
    // become the single folder "Forms_LibraryForms_LayerRecords_0" instead of nested ones.
    for (char& c : folder)
        if (c == '/')
            c = '_';
    std::filesystem::path dir = root.Path() / folder;
    std::filesystem::create_directories(dir);
    std::filesystem::path p = dir / name;
    // A second call with the same name in the same test overwrites the first file. The stream is
    // closed when the function returns, so the data is flushed before the caller opens the path.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return p.string();
}

std::string KindOf(const CMapObject* o)
{
    // The first cast that succeeds decides the name. A class that derives from another one in this
    // chain therefore has to be tested before its base.
    if (!o)
        return "null";
    if (dynamic_cast<const CMapBlockRef*>(o))
        return "blockref";
    if (dynamic_cast<const CMapGroup*>(o))
        return "group";
    if (dynamic_cast<const CMapRegion*>(o))
        return "region";
    if (dynamic_cast<const CMapPolyline*>(o))
        return "polyline";
    if (dynamic_cast<const CMapArc*>(o))
        return "arc";
    if (dynamic_cast<const CMapEllipse*>(o))
        return "ellipse";
    if (dynamic_cast<const CMapPoint*>(o))
        return "point";
    if (dynamic_cast<const CMapTaggedText*>(o))
        return "taggedtext";
    if (dynamic_cast<const CMapText*>(o))
        return "text";
    return "other";
}

std::vector<std::vector<POINT>> PartsOf(std::span<const POINT> points, std::span<const std::int32_t> counts)
{
    std::vector<std::vector<POINT>> parts;
    // No counts means a single part holding the whole list, even when that list is empty.
    if (counts.empty()) {
        parts.emplace_back(points.begin(), points.end());
        return parts;
    }
    std::size_t at = 0;
    for (std::int32_t n : counts) {
        std::vector<POINT> part;
        // The second condition stops at the end of the points: counts {3, 4} over five points give
        // parts of 3 and 2. A count of zero or less adds an empty part, so the result has one part
        // for each count.
        for (std::int32_t k = 0; k < n && at < points.size(); ++k)
            part.push_back(points[at++]);
        parts.push_back(std::move(part));
    }
    return parts;
}

const Json& Json::operator[](const std::string& key) const
{
    // A shared Null value outlives the call, so lookups can be chained: with "a" absent,
    // j["a"]["b"] is Null again rather than an error. With duplicate keys the first one wins.
    static const Json kNull;
    for (const auto& [k, v] : members)
        if (k == key)
            return v;
    return kNull;
}

bool Json::Has(const std::string& key) const
{
    for (const auto& m : members)
        if (m.first == key)
            return true;
    return false;
}

namespace {

struct JsonParser {
    std::string_view s;
    std::size_t i = 0;

    [[noreturn]] void Fail() { throw std::runtime_error("bad JSON at " + std::to_string(i)); }
    void Blank()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
    }
    bool Eat(char c)
    {
        // Blanks are skipped even when the character does not match, so after a failed Eat the
        // position stands on the next token.
        Blank();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    std::string Str()
    {
        if (!Eat('"'))
            Fail();
        std::string out;
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (i >= s.size())
                Fail();
            char e = s[i++];
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                // Four digits must remain before substr takes them; the position never exceeds the
                // size, so the subtraction cannot wrap.
                if (s.size() - i < 4)
                    Fail();
                unsigned cp = static_cast<unsigned>(std::stoul(std::string(s.substr(i, 4)), nullptr, 16));
                i += 4;
                if (cp < 0x80) {
                    out.push_back(static_cast<char>(cp));
                } else if (cp < 0x800) {
                    // UTF-8 in two bytes: for 00e9, 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
                    // Values from 0x800 up take the three-byte branch, as 20ac becomes E2 82 AC.
                    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                } else {
                    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                }
                break;
            }
            // Covers the quote, the backslash and the slash, which stand for themselves after a
            // backslash.
            default: out.push_back(e); break;
            }
        }
        if (i >= s.size())
            Fail();
        ++i;
        return out;
    }
    Json Value()
    {
        Blank();
        if (i >= s.size())
            Fail();
        Json v;
        char c = s[i];
        if (c == '{') {
            ++i;
            v.kind = Json::Object;
            if (Eat('}'))
                return v;
            // The empty object has returned already, so a member must follow here and after each
            // comma; a trailing comma fails in Str. Members keep the order of the text.
            do {
                Blank();
                std::string k = Str();
                if (!Eat(':'))
                    Fail();
                v.members.emplace_back(std::move(k), Value());
            } while (Eat(','));
            if (!Eat('}'))
                Fail();
        } else if (c == '[') {
            ++i;
            v.kind = Json::Array;
            if (Eat(']'))
                return v;
            do
                v.items.push_back(Value());
            while (Eat(','));
            if (!Eat(']'))
                Fail();
        } else if (c == '"') {
            v.kind = Json::String;
            v.text = Str();
        } else if (s.substr(i, 4) == "true" || s.substr(i, 5) == "false") {
            v.kind = Json::Bool;
            v.boolean = s[i] == 't';
            i += v.boolean ? 4 : 5;
        } else if (s.substr(i, 4) == "null") {
            i += 4;
        } else {
            std::size_t used = 0;
            v.kind = Json::Number;
            // Only a short piece is copied for stod, not the rest of the text. It reports how many
            // characters it used: for "12.5," that is 4, which leaves the position on the comma.
            v.number = std::stod(std::string(s.substr(i, 40)), &used);
            i += used;
        }
        return v;
    }
};

}  // namespace

Json ParseJson(std::string_view text)
{
    JsonParser p{text};
    Json v = p.Value();
    return v;
}

std::vector<std::string> Said(const CSpatialDataSource& source)
{
    std::vector<std::string> lines;
    for (const CReadWarning& w : source.Warnings()) {
        std::string line = w.reason;
        // A negative line or offset means there is none. The line is preferred when both are set.
        if (w.line >= 0)
            line += " (line " + std::to_string(w.line) + ")";
        else if (w.offset >= 0)
            line += " (byte " + std::to_string(w.offset) + ")";
        lines.push_back(std::move(line));
    }
    if (source.WarningsLeftOut() > 0)
        lines.push_back("and " + std::to_string(source.WarningsLeftOut()) + " more");
    return lines;
}

std::string MinimalDxf(std::string_view entities, std::string_view header, std::string_view tables)
{
    // Sections are joined without separators, so each text passed in must end with a line feed;
    // otherwise its last value would run into the "0" that introduces ENDSEC.
    std::string out;
    if (!header.empty())
        out += "0\nSECTION\n2\nHEADER\n" + std::string(header) + "0\nENDSEC\n";
    if (!tables.empty())
        out += "0\nSECTION\n2\nTABLES\n" + std::string(tables) + "0\nENDSEC\n";
    out += "0\nSECTION\n2\nENTITIES\n" + std::string(entities) + "0\nENDSEC\n0\nEOF\n";
    return out;
}

}  // namespace autocad_test
