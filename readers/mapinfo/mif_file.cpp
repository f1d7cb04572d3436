/*
 * Reads MapInfo interchange text, a .mif header and Data section with the .mid rows beside it,
 * into the features of a layer. Open loads both files and hands their text to Read, which parses
 * the header, picks the name field and fixes the scale from bounds to integer coordinates.
 * ReadInto needs that state: its DataReader walks the Data section token by token, takes one .mid
 * row per object for its name and notes damage instead of stopping. Field values are not kept; a
 * CMidValueReader left on the layer reads a column when asked.
 */
#include "readers/mapinfo/mif_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>

#include "model/layer.h"
#include "model/map_object.h"
#include "model/nocase.h"
#include "readers/common/file_paths.h"
#include "readers/common/text_tokenizer.h"
#include "readers/mapinfo/map_file.h"
#include "readers/mapinfo/mapinfo_fields.h"
#include "readers/mapinfo/mapinfo_table.h"

namespace {

// Integer coordinates span -1e9..1e9 over the bounds, as native tables keep them.
constexpr double kIntRange = 1e9;

// Tests the six ASCII blanks directly, so a byte above 127 in a national character set does not
// count as white space, whatever the locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A number as the interchange text writes it: an optional sign, digits, a fraction and
// an exponent. False for anything else, and for values that are not finite.
bool ParseNumber(std::string_view text, double& value)
{
    // std::from_chars accepts a leading minus but no leading plus, so the plus is taken off first.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The number must use up the whole text, so "12abc" fails although 12 was parsed from it;
    // value may then hold that 12, and callers must not use it after a failure. The last test
    // turns away "inf" and "nan", which from_chars accepts.
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Colours are written as 0xRRGGBB; the model keeps 0x00BBGGRR.
std::int32_t ColorRef(double rgb)
{
    // Anything outside 0 to 0xFFFFFF, NaN included, becomes 0, which is black.
    const std::int64_t v = rgb >= 0 && rgb <= 16777215.0 ? static_cast<std::int64_t>(rgb) : 0;
    // Swaps the outer bytes and keeps the middle one: 0xFF8000 becomes 0x0080FF.
    return static_cast<std::int32_t>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

std::uint8_t ByteOf(double v)
{
    // The negated comparison also catches NaN, which would make the cast below undefined.
    // Fractions are cut off, so 2.9 gives 2.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

std::int32_t ClampInt32(double v)
{
    // Written negated so that NaN takes this branch as well: casting NaN or an out-of-range double
    // to an integer is undefined, and both tests must come before the cast.
    if (!(v > -2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// Half away from zero, as the native writer rounds.
std::int32_t RoundHalfAway(double v)
{
    // Adding half away from zero and letting the cast cut the fraction gives 2.5 to 3 and -2.5 to
    // -3; values beyond 32 bits end at the limits.
    return ClampInt32(v < 0 ? v - 0.5 : v + 0.5);
}

// MapInfo's unit names and their codes.
struct NamedUnit {
    std::string_view name;
    std::int16_t code;
};
constexpr NamedUnit kUnits[] = {
    {"mi", 0}, {"km", 1},        {"in", 2},  {"ft", 3},  {"yd", 4},  {"mm", 5},  {"cm", 6},
    {"m", 7},  {"survey ft", 8}, {"nmi", 9}, {"li", 30}, {"ch", 31}, {"rd", 32}, {"degree", 13},
};

// Looks the name up without regard to case and returns -1 for a name not in the table, which a
// caller has to tell apart from 0, the code of "mi".
std::int16_t UnitCode(std::string_view name)
{
    for (const NamedUnit& u : kUnits) {
        if (EqualNoCase(u.name, name))
            return u.code;
    }
    return -1;
}

// Makes a piece of the file fit for a one-line message: at most 24 characters, control characters
// turned into blanks, and dots after the text when it was cut.
std::string Shown(std::string_view text)
{
    constexpr std::size_t kMax = 24;
    std::string shown(text.substr(0, kMax));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return "\"" + shown + (text.size() > kMax ? "...\"" : "\"");
}

}  // namespace

// ---- tokens of the Data section

// One token: a word or number, a quoted string (without its quotes, still escaped), or
// one of the parentheses. Commas and white space separate tokens.
struct CMifFile::Token {
    // A view into the text given to the tokenizer, so a token is valid only while that text stays
    // in place and unchanged.
    std::string_view text;
    bool quoted = false;
    int line = 0;

    // Quoted tokens match no keyword, parenthesis or number, so a text object whose string reads
    // "Pen" or "12" is not mistaken for syntax.
    bool Is(std::string_view word) const { return !quoted && EqualNoCase(text, word); }
    bool IsOpen() const { return !quoted && text == "("; }
    bool IsClose() const { return !quoted && text == ")"; }
    bool Number(double& v) const { return !quoted && ParseNumber(text, v); }
};

// Splits text into tokens with one token of lookahead. Peek finds the next token without moving
// on, and Next takes it; the readers lean on this to try a token and leave it for someone else
// when it is not theirs.
class CMifFile::Tokens {
public:
    Tokens(std::string_view text, int line) : text_(text), line_(line) {}

    bool Next(Token& t)
    {
        if (!Peek(t))
            return false;
        // Position and line move on only here. Until then Remaining and Line still describe the
        // place before the peeked token.
        pos_ = after_;
        line_ = t.line;
        peeked_ = false;
        return true;
    }

    bool Peek(Token& t)
    {
        // A second Peek returns the stored token, so peeking repeatedly costs no new scan and
        // gives the same answer.
        if (peeked_) {
            t = peek_;
            return true;
        }
        std::size_t p = pos_;
        int line = line_;
        while (p < text_.size() && (IsSpace(text_[p]) || text_[p] == ',')) {
            // A line end is counted once whichever way it is written: in a "\r\n" pair only the
            // "\n" counts, while a "\r" without "\n" after it counts by itself.
            if (text_[p] == '\n' || (text_[p] == '\r' && (p + 1 >= text_.size() || text_[p + 1] != '\n')))
                ++line;
            ++p;
        }
        if (p >= text_.size())
            return false;
        Token token;
        token.line = line;
        const char c = text_[p];
        if (c == '(' || c == ')') {
            token.text = text_.substr(p, 1);
            after_ = p + 1;
        } else if (c == '"') {
            // A quoted string ends at a quote that is not doubled, or at the end of its
            // line when that quote is missing.
            std::size_t q = p + 1;
            while (q < text_.size() && text_[q] != '\n' && text_[q] != '\r') {
                if (text_[q] == '"') {
                    if (q + 1 < text_.size() && text_[q + 1] == '"') {
                        q += 2;
                        continue;
                    }
                    break;
                }
                ++q;
            }
            // The outer quotes are left out, but doubled quotes and backslash escapes remain;
            // Unescape resolves them where the value is used.
            token.text = text_.substr(p + 1, q - p - 1);
            token.quoted = true;
            // The closing quote is skipped when there is one. When it is missing, the scan goes on
            // from the line end, so the damage stays within that line.
            after_ = q < text_.size() && text_[q] == '"' ? q + 1 : q;
        } else {
            std::size_t q = p;
            // A word also ends at a parenthesis or a quote, so "Pen(1,2,0)" splits properly
            // without blanks. The first character is none of these, so the token holds at least
            // one character and the scan moves on.
            while (q < text_.size() && !IsSpace(text_[q]) && text_[q] != ',' && text_[q] != '(' && text_[q] != ')' &&
                   text_[q] != '"')
                ++q;
            token.text = text_.substr(p, q - p);
            after_ = q;
        }
        // Line ends before the token were counted into its line; keep them for Next.
        peek_ = token;
        peeked_ = true;
        t = token;
        return true;
    }

    // The bytes not yet read: every value takes at least two of them.
    std::size_t Remaining() const { return text_.size() - std::min(pos_, text_.size()); }
    int Line() const { return line_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t after_ = 0;
    int line_ = 1;
    bool peeked_ = false;
    Token peek_;
};

namespace {

// A quoted string's value: doubled quotes are one quote, "\n" a line break and "\\" a
// backslash, as the writers escape them.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // One pass from left to right, each escape using up both of its characters. A doubled
    // backslash followed by "n" therefore gives a backslash and an "n", not a line break. A
    // backslash before another character is kept as it is.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
        } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// ---- the header

void CMifFile::Note(int line, std::string text)
{
    // A badly damaged file could give a note for almost every line, so beyond the limit they are
    // only counted; ReadInto turns the count into one closing warning.
    if (warnings_.size() >= kMaxNotes) {
        ++notesLeftOut_;
        return;
    }
    warnings_.push_back({std::move(text), path_, -1, line > 0 ? line : -1});
}

std::string CMifFile::NameFieldName() const
{
    // Covers both a header without a usable name field (-1) and an index beyond the columns.
    if (nameField_ < 0 || static_cast<std::size_t>(nameField_) >= fields_.size())
        return {};
    return fields_[static_cast<std::size_t>(nameField_)].name;
}

bool CMifFile::Open(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    const std::string mifPath = FindFileNoCase(path);
    if (!LoadTableFile(mifPath, bytes)) {
        std::error_code ec;
        // The existence test is made only after loading failed, to choose between the two
        // messages.
        failure_ = std::filesystem::exists(mifPath, ec) ? "the file could not be read" : "no such file";
        return false;
    }
    std::string mif(bytes.begin(), bytes.end());
    bytes.clear();
    path_ = mifPath;
    // The .mid file has the .mif file's name with its own extension.
    std::string midPath = mifPath.substr(0, mifPath.size() - 4) + ".mid";
    midPath = FindFileNoCase(midPath);
    std::string mid;
    bool midFound = LoadTableFile(midPath, bytes);
    if (midFound)
        mid.assign(bytes.begin(), bytes.end());
    // Read resets the paths and sets haveMid_ to true, as fits text given in memory, so the values
    // that belong to files are assigned after the call and must stay there.
    const bool ok = Read(std::move(mif), std::move(mid));
    path_ = mifPath;
    haveMid_ = midFound;
    midPath_ = midFound ? midPath : std::string();
    // A missing .mid file does not make Open fail: the objects can still be drawn. Without columns
    // there is nothing to miss, so no note is made.
    if (ok && !midFound && !fields_.empty())
        Note(0, "no attribute file \"" + midPath + "\": the features have no names");
    return ok;
}

// Takes the two texts in memory, with no need for files. It puts the defaults in place first,
// because the header lines are optional and ParseHeader changes just what a line names.
bool CMifFile::Read(std::string mif, std::string mid)
{
    mif_ = std::move(mif);
    mid_ = std::move(mid);
    failure_.clear();
    warnings_.clear();
    path_.clear();
    midPath_.clear();
    notesLeftOut_ = 0;
    fields_.clear();
    nameField_ = -1;
    charset_.clear();
    delimiter_ = '\t';
    coordSys_ = CCoordSys{};
    // The defaults for a header without CoordSys: projection 1 in unit 13 ("degree"), with bounds
    // of -1000 to 1000 on both axes.
    coordSys_.projectionCode = 1;
    coordSys_.unitCode = 13;
    bounds_[0] = bounds_[1] = -1000.0;
    bounds_[2] = bounds_[3] = 1000.0;
    transform_[0] = transform_[1] = 1.0;
    transform_[2] = transform_[3] = 0.0;
    extent_ = kEmptyRect;
    haveMid_ = true;
    if (!ParseHeader())
        return false;
    // Has to follow ParseHeader, since the scale is derived from the bounds that the CoordSys
    // clause may have replaced.
    SetScale();
    nameField_ = ChooseNameFieldOf(fields_);
    return true;
}

// Reads line by line up to the "Data" line and records where the section after it starts. The
// order of the clauses is free apart from "Version" first and "Data" last; a clause it does not
// know is noted and passed over.
bool CMifFile::ParseHeader()
{
    const CTabKeywords& kw = CTabKeywords::Get();
    CTextReader in(mif_);
    std::string line;
    int lineNo = 0;
    bool sawVersion = false;
    bool sawCoordSys = false;
    // Column numbers from "Index" lines, held back until the end because "Index" may stand before
    // the "Columns" that it refers to.
    std::vector<int> indexed;
    while (ReadTextLine(in, line)) {
        ++lineNo;
        TrimLeadingSpace(line);
        TrimTrailingSpace(line);
        if (line.empty())
            continue;
        // The first line that is not blank must begin with "Version"; this is the test for whether
        // the text is an interchange file at all.
        if (!sawVersion) {
            if (!StartsWithNoCase(line, "Version")) {
                failure_ = "not a MapInfo interchange file (it must begin with \"Version\")";
                return false;
            }
            sawVersion = true;
            continue;
        }
        std::string rest = line;
        const std::string word = NextToken(rest);
        if (EqualNoCase(word, "Charset")) {
            charset_ = NextToken(rest);
        } else if (EqualNoCase(word, "Delimiter")) {
            const std::string d = NextToken(rest);
            if (d.size() == 1 && d[0] != '"' && d[0] != '\n' && d[0] != '\r')
                delimiter_ = d[0];
            else
                Note(lineNo, "delimiter " + Shown(d) + " is not one character: a tab is used");
        } else if (EqualNoCase(word, "Unique")) {
            // Which columns are unique changes nothing that is drawn.
        } else if (EqualNoCase(word, "Index")) {
            std::string list = rest;
            while (!list.empty()) {
                // Numbers outside 1 to 4096 are dropped; whether a kept number names an existing
                // column is tested at the end, once the columns are known.
                const long n = LeadingLong(NextToken(list, ","));
                if (n > 0 && n <= 4096)
                    indexed.push_back(static_cast<int>(n));
            }
        } else if (EqualNoCase(word, "CoordSys")) {
            std::string clause = rest;
            // The Bounds of a long clause may stand on the next line.
            const std::size_t mark = in.Position();
            std::string next;
            if (ReadTextLine(in, next)) {
                TrimLeadingSpace(next);
                if (StartsWithNoCase(next, "Bounds")) {
                    clause += " " + next;
                    // The joined line was read as well, so it has to be counted, or the line
                    // numbers of later notes would be one too low.
                    ++lineNo;
                } else {
                    // The line read ahead belongs to another clause: the reader goes back so that
                    // the main loop meets it again.
                    in.SkipTo(mark);
                }
            }
            ParseCoordSys(clause, lineNo);
            sawCoordSys = true;
        } else if (EqualNoCase(word, "Transform")) {
            ParseTransform(rest);
        } else if (EqualNoCase(word, "Columns")) {
            const long count = LeadingLong(rest);
            long taken = 0;
            bool dataSeen = false;
            while (taken < count && ReadTextLine(in, line)) {
                ++lineNo;
                TrimLeadingSpace(line);
                if (line.empty())
                    continue;
                // Only a whole word "Data" ends the list early; a column called "Database" stays a
                // column. line[4] exists here, because a line of just "Data" already matched the
                // first test. Trailing blanks are not trimmed in this loop, which is why a blank
                // after the word has to be allowed.
                if (EqualNoCase(line, "Data") || (StartsWithNoCase(line, "Data") && IsSpace(line[4]))) {
                    Note(lineNo, "the header lists fewer columns than \"Columns\" counts");
                    dataSeen = true;
                    break;
                }
                CFieldDef field;
                kw.ParseFieldLine(line, field);
                if (field.type < 0)
                    Note(lineNo, "column " + Shown(field.name) + " has a type that is not read: it names nothing");
                // A column whose type is not read is stored all the same. Its place counts: .mid
                // values and "Index" numbers refer to columns by position, and leaving it out
                // would shift the ones after it.
                fields_.push_back(std::move(field));
                ++taken;
            }
            if (dataSeen) {
                // The section starts right after the "Data" line, and its first line has the next
                // number, so that notes about objects give lines of the whole file.
                dataStart_ = in.Position();
                dataLine_ = lineNo + 1;
                break;
            }
        } else if (EqualNoCase(word, "Data")) {
            dataStart_ = in.Position();
            dataLine_ = lineNo + 1;
            break;
        } else {
            Note(lineNo, "header line " + Shown(line) + " is not read");
        }
    }
    if (!sawVersion) {
        failure_ = "not a MapInfo interchange file (it must begin with \"Version\")";
        return false;
    }
    if (dataLine_ == 0) {
        failure_ = "the interchange header has no \"Data\" line (the file may be cut short)";
        return false;
    }
    // Without a CoordSys clause the coordinates are longitude and latitude, as MapInfo
    // takes them.
    (void)sawCoordSys;
    // "Index" numbers the columns from 1; the earlier an index is listed, the lower its
    // number, as a table's own indexes are numbered.
    for (std::size_t i = 0; i < indexed.size(); ++i) {
        // For "Index 3,1" the third column gets index number 1 and the first gets 2, so
        // ChooseNameFieldOf prefers the third between columns of the same kind. A column listed
        // twice keeps its first number, and numbers stop at 255 to fit the byte.
        const std::size_t column = static_cast<std::size_t>(indexed[i] - 1);
        if (column < fields_.size() && fields_[column].indexNo == 0)
            fields_[column].indexNo = static_cast<std::uint8_t>(std::min<std::size_t>(i + 1, 255));
    }
    return true;
}

// Reads the clause into a local record and stores it only at the end. The early returns therefore
// leave the coordinate system and bounds as they were, which is what their notes tell the user.
void CMifFile::ParseCoordSys(std::string_view clause, int line)
{
    Tokens in(clause, line);
    Token t;
    std::vector<Token> items;
    while (in.Next(t) && items.size() < 64)
        items.push_back(t);
    std::size_t i = 0;
    // Both helpers move on only when the item matches. An optional part that is absent leaves i
    // where it is, and the next part is tried on the same item.
    auto number = [&](double& v) { return i < items.size() && items[i].Number(v) && (++i, true); };
    auto word = [&](std::string_view w) { return i < items.size() && items[i].Is(w) && (++i, true); };
    CCoordSys sys;
    bool boundsGiven = false;
    double bounds[4] = {0, 0, 0, 0};
    if (word("Earth")) {
        double projection = 0;
        if (!word("Projection") || !number(projection)) {
            Note(line, "the CoordSys clause names no projection: longitude and latitude are assumed");
            return;
        }
        // Values of 1000 and above add flags (affine transform, bounds) to the number.
        sys.projectionCode = static_cast<std::int16_t>(static_cast<long>(std::clamp(projection, 0.0, 1e6)) % 1000);
        // For "Earth Projection 8, 79, "m", -2, 49" the projection is 8, the datum 79, the unit
        // code 7 and the first two parameters -2 and 49, with 0 for the rest. A flagged number
        // such as 3008 also gives projection 8.
        double datum = 0;
        number(datum);
        // A datum of 999 or 9999 is followed by its ellipsoid and shifts.
        const int datumValues = datum == 999 ? 4 : datum == 9999 ? 9 : 0;
        if (datum >= 0 && datum <= 9999 && datum == std::floor(datum)) {
            sys.datumCode = static_cast<std::int16_t>(datum);
            sys.ellipsoidCode = CCoordSys::EllipsoidOfDatum(sys.datumCode);
        }
        // The values after such a datum must be stepped over even though only the first, the
        // ellipsoid, is used; otherwise the unit, which follows them, would not be found. number
        // comes first in the condition so that it runs for each value.
        for (int k = 0; k < datumValues; ++k) {
            double value = 0;
            if (number(value) && k == 0 && value >= 0 && value <= 255 && value == std::floor(value))
                sys.ellipsoidCode = static_cast<std::int16_t>(value);
        }
        // Projection 1 is taken in degrees without looking for a unit. For the others a quoted
        // item here is the unit name, and an unknown one gives -1 with a note.
        if (sys.projectionCode == 1) {
            sys.unitCode = 13;
        } else if (i < items.size() && items[i].quoted) {
            sys.unitCode = UnitCode(items[i].text);
            if (sys.unitCode < 0)
                Note(line, "the CoordSys unit " + Shown(items[i].text) + " is not known");
            ++i;
        }
        // Parameters the clause leaves out stay 0. Numbers after the sixth are read and dropped.
        double p[6] = {0, 0, 0, 0, 0, 0};
        for (double& v : p) {
            if (!number(v))
                break;
        }
        double extra;
        while (number(extra)) {
        }
        sys.SetProjectionParameters(p);
    } else if (word("NonEarth") || word("Layout")) {
        sys.projectionCode = 0;
        if (word("Units") && i < items.size() && items[i].quoted) {
            sys.unitCode = UnitCode(items[i].text);
            ++i;
        }
    } else {
        Note(line, "the CoordSys clause is not one of Earth or NonEarth: longitude and latitude are assumed");
        return;
    }
    // Looks for what may follow the projection part; items that are neither of the two known words
    // are stepped over.
    while (i < items.size()) {
        if (word("Bounds")) {
            int got = 0;
            for (double& b : bounds) {
                // Bounds are written as "(x1, y1) (x2, y2)"; skipping parentheses before each
                // number lets the four be read as one run.
                while (i < items.size() && (items[i].IsOpen() || items[i].IsClose()))
                    ++i;
                if (!number(b))
                    break;
                ++got;
            }
            // An axis whose two bounds are equal has no span to scale by, so such bounds are
            // refused like incomplete ones.
            boundsGiven = got == 4 && bounds[0] != bounds[2] && bounds[1] != bounds[3];
            if (!boundsGiven)
                Note(line, "the Bounds of the CoordSys clause are not four numbers: the default bounds are used");
        } else if (word("Affine")) {
            Note(line, "the affine transform of the CoordSys clause is not applied");
            break;
        } else {
            ++i;
        }
    }
    coordSys_ = sys;
    if (boundsGiven) {
        // The clause may name any two opposite corners. Sorting them puts the minimum in places 0
        // and 1 and the maximum in 2 and 3, as SetScale reads them; an unsorted pair would give a
        // negative scale and mirror the map.
        bounds_[0] = std::min(bounds[0], bounds[2]);
        bounds_[1] = std::min(bounds[1], bounds[3]);
        bounds_[2] = std::max(bounds[0], bounds[2]);
        bounds_[3] = std::max(bounds[1], bounds[3]);
    } else if (sys.projectionCode == 1) {
        bounds_[0] = bounds_[1] = -1000.0;
        bounds_[2] = bounds_[3] = 1000.0;
    } else {
        // The bounds a native table of an unlisted projection gets: 6e7 by 3e7 units
        // around the false origin.
        bounds_[0] = sys.falseEasting - 3e7;
        bounds_[1] = sys.falseNorthing - 1.5e7;
        bounds_[2] = sys.falseEasting + 3e7;
        bounds_[3] = sys.falseNorthing + 1.5e7;
    }
}

// Takes two multipliers and then two offsets, x before y, and applies them all or not at all: with
// fewer than four numbers the old transform stays. With "0.5, 0.5, 100, 0" an x of 10 in the file
// means 105.
void CMifFile::ParseTransform(std::string_view clause)
{
    Tokens in(clause, 0);
    Token t;
    double v[4] = {1, 1, 0, 0};
    for (double& x : v) {
        if (!in.Next(t) || !t.Number(x))
            return;
    }
    // A zero multiplier would fold every coordinate onto one line.
    if (v[0] != 0 && v[1] != 0)
        std::copy(v, v + 4, transform_);
}

// Finds, for each axis, the factor and shift that take the bounds to -1e9 and 1e9. Bounds of 0 and
// 2000 give a scale of 1e6 and a displacement of -1e9, so 0 maps to -1e9 and 2000 to 1e9.
void CMifFile::SetScale()
{
    for (int axis = 0; axis < 2; ++axis) {
        double lo = bounds_[axis], hi = bounds_[axis + 2];
        if (lo == hi) {
            lo -= 1.0;
            hi += 1.0;
        }
        // Bounds so large that the widening above is lost leave no span to divide by.
        const double span = hi - lo;
        scale_[axis] = span != 0.0 ? 2.0 * kIntRange / span : 0.0;
        displacement_[axis] = -1.0 * scale_[axis] * (hi + lo) / 2;
        // Where the division or the product left the range of a double, the axis falls back to
        // plain units, so that no infinity or NaN reaches the coordinates.
        if (span == 0.0 || !std::isfinite(scale_[axis]) || !std::isfinite(displacement_[axis])) {
            scale_[axis] = 1.0;
            displacement_[axis] = 0.0;
        }
    }
    // The coordinate system carries the same numbers, so that whoever holds the integer
    // coordinates can turn them back into map units. They must be set together with scale_ and
    // displacement_.
    coordSys_.xScale = scale_[0];
    coordSys_.yScale = scale_[1];
    coordSys_.xDisplacement = displacement_[0];
    coordSys_.yDisplacement = displacement_[1];
}

// ---- the Data section

namespace {

enum class Kind { None, Point, Line, Pline, Region, Arc, Text, Rect, RoundRect, Ellipse, MultiPoint, Collection };

struct KindName {
    std::string_view word;
    Kind kind;
};

constexpr KindName kKinds[] = {
    {"None", Kind::None},
    {"Point", Kind::Point},
    {"Line", Kind::Line},
    {"Pline", Kind::Pline},
    {"Region", Kind::Region},
    {"Arc", Kind::Arc},
    {"Text", Kind::Text},
    {"Rect", Kind::Rect},
    {"Roundrect", Kind::RoundRect},
    {"Ellipse", Kind::Ellipse},
    {"Multipoint", Kind::MultiPoint},
    {"Collection", Kind::Collection},
};

// The pen and brush a native table gets for an object whose text names none.
constexpr CMapFile::PenDef kDefaultPen{1, 2, 0};
constexpr CMapFile::BrushDef kDefaultBrush{1, 0, 0xFFFFFF, 0};

// The style clauses that follow an object.
struct ObjectStyle {
    // The initial values apply to an object without the matching clause. A clause that occurs
    // twice replaces what the first one set.
    CMapFile::PenDef pen = kDefaultPen;
    CMapFile::BrushDef brush = kDefaultBrush;
    enum class Symbol { Standard, Font, Custom } symbol = Symbol::Standard;
    int shape = 35;
    std::int32_t symbolColor = 0;
    std::int32_t symbolSize = 12;
    double rotation = 0.0;
    std::string symbolFont;
    std::string font = "Arial";
    std::int32_t fontColor = 0;
    double angle = 0.0;
};

// Compares the members that StyleOf depends on, to decide whether the last style made can be used
// again.
bool SameStyle(const CMapFile::PenDef& a, const CMapFile::PenDef& b)
{
    return a.width == b.width && a.pattern == b.pattern && a.color == b.color;
}

bool SameStyle(const CMapFile::BrushDef& a, const CMapFile::BrushDef& b)
{
    return a.pattern == b.pattern && a.transparency == b.transparency && a.foreground == b.foreground &&
           a.background == b.background;
}

// The value of field `field` (from 0) of a .mid row: fields are split at the delimiter
// outside double quotes, and a quoted value loses its quotes ("" inside is one quote).
std::string RowValue(std::string_view row, int field, char delimiter)
{
    std::string value;
    std::size_t p = 0;
    // The earlier fields have to be parsed rather than searched for, because a quoted one may
    // contain the delimiter. In the row "a,b",7 with a comma as delimiter, field 0 is a,b and
    // field 1 is 7.
    for (int k = 0; k <= field; ++k) {
        value.clear();
        // Past the end means the row has fewer fields than asked for. A position equal to the size
        // is something else: the row ended in a delimiter, and its last field is empty.
        if (p > row.size())
            return {};
        if (p < row.size() && row[p] == '"') {
            ++p;
            while (p < row.size()) {
                if (row[p] == '"') {
                    if (p + 1 < row.size() && row[p + 1] == '"') {
                        value += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                value += row[p++];
            }
        } else {
            const std::size_t d = row.find(delimiter, p);
            value.assign(row.substr(p, (d == std::string_view::npos ? row.size() : d) - p));
        }
        // Moves to the next field; text between a closing quote and the delimiter is ignored.
        // Without another delimiter the position is set one past the end, the mark tested above.
        const std::size_t d = row.find(delimiter, p);
        p = d == std::string_view::npos ? row.size() + 1 : d + 1;
    }
    return value;
}

// A value as layers give them: text in the ANSI code page without trailing blanks,
// whole numbers in decimal, floating-point numbers in their shortest form that reads
// back to the same double; empty when blank or of a type not read.
std::string ValueText(std::string raw, FieldType type, std::string_view charset)
{
    TrimTrailingSpace(raw);
    // Leading blanks go as well, for text as for numbers, before the value is read by type.
    TrimLeadingSpace(raw);
    char digits[32];
    switch (type) {
    case FieldType::Char: break;
    case FieldType::Integer:
    case FieldType::Smallint: {
        if (raw.empty())
            return {};
        // An Integer is held at the 32-bit limits, while a Smallint keeps the low 16 bits: 40000
        // is given as -25536.
        const long v = LeadingLong(raw);
        const long kept =
            type == FieldType::Smallint ? static_cast<std::int16_t>(v) : ClampInt32(static_cast<double>(v));
        std::snprintf(digits, sizeof digits, "%ld", kept);
        return digits;
    }
    case FieldType::Float: {
        double v = 0;
        if (!ParseNumber(raw, v))
            return {};
        // to_chars without a format or precision writes the shortest text that reads back to the
        // same double, so "1.50" becomes "1.5"; 32 characters are enough for that.
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
        return ec == std::errc() ? std::string(digits, end) : std::string();
    }
    case FieldType::Decimal:
    case FieldType::Date:
    case FieldType::Logical: return raw;
    case FieldType::Other: return {};
    }
    // Reached by Char values alone, the other types having returned above; only text depends on
    // the character set.
    ConvertTableName(raw, charset);
    return raw;
}

// The values of one field per feature, read from the .mid rows when asked: from the
// file again (so that no other field stays in memory), or from the text itself when
// it was given in memory.
class CMidValueReader : public CFieldValueReader {
public:
    std::string path;
    std::shared_ptr<const std::string> text;  // when there is no path
    std::size_t size = 0;                     // of the text the layer was read from
    char delimiter = '\t';
    std::string charset;
    std::vector<CLayerField> fields;
    // One entry per feature of the layer, in the same order. It is needed because objects that
    // drew nothing used up rows without becoming features, so feature i is not in general row i.
    std::vector<std::int64_t> rowOfFeature;  // -1: no row

    bool ReadColumn(const CLayerField& field, std::size_t featureCount, std::vector<std::string>& values,
                    std::string& why) const override
    {
        values.clear();
        // The position in fields is also the column's position in a row, so the list must keep the
        // order of the header and leave no column out.
        const int index = FindLayerField(fields, field.name);
        if (index < 0 || featureCount != rowOfFeature.size()) {
            why = "the layer does not have that field";
            return false;
        }
        std::string loaded;
        // Points at the text in memory, and is turned to the freshly loaded file when there is a
        // path. loaded is declared outside the branch because mid may point into it until the end.
        const std::string* mid = text.get();
        if (!path.empty()) {
            std::vector<std::uint8_t> bytes;
            if (!LoadTableFile(path, bytes)) {
                why = "the attribute file cannot be read";
                return false;
            }
            loaded.assign(bytes.begin(), bytes.end());
            mid = &loaded;
        }
        // The row numbers were taken from the text as it was when the layer was read. A text of
        // another size no longer fits them, so the column is refused instead of giving values to
        // the wrong features.
        if (mid == nullptr || mid->size() != size) {
            why = "the attribute file changed since it was read";
            return false;
        }
        std::vector<std::string> rowValues;
        // Rows are split by ReadTextLine just as NextName splits them; the two must agree for row
        // numbers to mean the same thing.
        CTextReader rows(*mid);
        std::string row;
        while (ReadTextLine(rows, row))
            rowValues.push_back(ValueText(RowValue(row, index, delimiter), field.type, charset));
        values.resize(featureCount);
        for (std::size_t i = 0; i < featureCount; ++i) {
            const std::int64_t r = rowOfFeature[i];
            // A feature without a row, or with a row beyond the end, keeps the empty string that
            // resize gave it.
            if (r >= 0 && static_cast<std::size_t>(r) < rowValues.size())
                values[i] = rowValues[static_cast<std::size_t>(r)];
        }
        return true;
    }
};

}  // namespace

// The state of one pass over the Data section. It keeps references to the file and the layer and
// views into the file's text, so it must not outlive them, and mif_ and mid_ must stay unchanged
// while it runs.
struct CMifFile::DataReader {
    CMifFile& file;
    Tokens in;
    CMapLayer& layer;
    CTextReader rows;
    std::size_t rowsRead = 0;
    std::size_t rowsMissing = 0;
    std::vector<std::int64_t> rowOfFeature;
    std::int64_t lastRow = -1;
    // True while the text being passed over has already been reported, so that a damaged stretch
    // gives one note and not one per token.
    bool skipping = false;
    // Set when the object (or a part of it) could not be read, and said so.
    bool notRead = false;
    // The last style made, for the runs of objects that share one.
    bool cached = false;
    bool cachedBrush = false;
    CMapFile::PenDef cachedPen{};
    CMapFile::BrushDef cachedBrushDef{};
    CAttrList cachedStyle;

    DataReader(CMifFile& f, CMapLayer& l)
        : file(f),
          in(std::string_view(f.mif_).substr(f.dataStart_), f.dataLine_),
          layer(l),
          rows(f.mid_)
    {}

    void Note(int line, std::string text) { file.Note(line, std::move(text)); }

    // The common way out for an object that cannot be read: notes the reason, sets the flag that
    // Read and Collection test, and returns null. A null without the flag means an object that is
    // merely empty.
    std::unique_ptr<CMapObject> NotRead(int line, std::string text)
    {
        Note(line, std::move(text));
        notRead = true;
        return nullptr;
    }

    // Finds the object kind a word names. An empty result means the token begins no object; quoted
    // strings never match.
    std::optional<Kind> KindOf(const Token& t) const
    {
        for (const KindName& k : kKinds) {
            if (t.Is(k.word))
                return k.kind;
        }
        return std::nullopt;
    }

    // ---- values

    bool Number(double& v)
    {
        Token t;
        // A token that is no number is left in place. Callers can thus try an optional number, and
        // the keyword that stands there instead is still available to the next reader.
        if (!in.Peek(t) || !t.Number(v))
            return false;
        in.Next(t);
        return true;
    }

    // A count of items each taking at least `bytesEach` bytes of the text: bounded by
    // what is left of it.
    bool Count(std::size_t& n, std::size_t bytesEach)
    {
        double v = 0;
        // Number runs first, so Remaining is measured after the count. With 100 bytes left and 4
        // per item, counts up to 26 pass; the extra one allows for a last item without a separator
        // after it. A false count is stopped here, before memory is reserved for it.
        if (!Number(v) || v < 0 || v != std::floor(v) || v > static_cast<double>(in.Remaining() / bytesEach + 1))
            return false;
        n = static_cast<std::size_t>(v);
        return true;
    }

    std::int32_t ToInt(double v, int axis) const
    {
        // Applies the file's own transform first and the scale from the bounds second. With the
        // default bounds the scale is 1e6, so 12.5 degrees becomes 12500000.
        double t =
            (v * file.transform_[axis] + file.transform_[axis + 2]) * file.scale_[axis] + file.displacement_[axis];
        // Points outside the bounds are moved to the edge of the range. Clamping before rounding
        // also keeps the result within 32 bits.
        return RoundHalfAway(std::clamp(t, -kIntRange, kIntRange));
    }

    bool Point(POINT& p)
    {
        double x = 0, y = 0;
        if (!Number(x) || !Number(y))
            return false;
        p = {ToInt(x, 0), ToInt(y, 1)};
        return true;
    }

    // Two corners as a rectangle, minimum first, and the signed integer extents.
    bool Box(RECT& r, std::int64_t& width, std::int64_t& height)
    {
        POINT a, b;
        if (!Point(a) || !Point(b))
            return false;
        // The rectangle is sorted, but width and height keep their sign, which tells in which
        // direction the second corner lies from the first.
        r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        width = static_cast<std::int64_t>(b.x) - a.x;
        height = static_cast<std::int64_t>(b.y) - a.y;
        return true;
    }

    // `n` vertices appended to `points`.
    bool Vertices(std::size_t n, std::vector<POINT>& points)
    {
        // The reservation is bounded, since callers check n against the remaining text with Count
        // first.
        points.reserve(points.size() + n);
        for (std::size_t k = 0; k < n; ++k) {
            POINT p;
            if (!Point(p))
                return false;
            points.push_back(p);
        }
        return true;
    }

    // The items of a parenthesised group, which must close on its own line.
    bool Group(std::vector<Token>& items)
    {
        items.clear();
        Token t;
        if (!in.Peek(t) || !t.IsOpen())
            return false;
        in.Next(t);
        const int line = t.line;
        while (in.Peek(t)) {
            // The token on the next line was only peeked at and stays unread. An unclosed group
            // therefore cannot swallow the object that follows.
            if (t.line != line)
                return false;
            in.Next(t);
            if (t.IsClose())
                return true;
            // Items after the sixteenth are read but not stored, so a long group is still used up
            // to its closing parenthesis.
            if (items.size() < 16)
                items.push_back(t);
        }
        return false;
    }

    static double ItemNumber(const std::vector<Token>& items, std::size_t i, double fallback = 0)
    {
        double v = fallback;
        // Returns the fallback itself and not v, because a failed conversion may have left the
        // number at the start of the text in v.
        if (i >= items.size() || !items[i].Number(v))
            return fallback;
        return v;
    }

    // ---- style clauses

    void Clauses(ObjectStyle& style)
    {
        Token t;
        std::vector<Token> items;
        // Reads clauses in any order until a token that begins none, and leaves that token for
        // Read, for which it normally starts the next object. A clause that cannot be read is
        // noted and the style keeps its earlier value, so the object is not lost over its style.
        while (in.Peek(t)) {
            const int line = t.line;
            if (t.Is("Pen")) {
                in.Next(t);
                if (!Group(items) || items.size() < 3) {
                    Note(line, "Pen clause not read");
                    continue;
                }
                // A width of 15 means 5 tenths and gives 1; 522 means 512 tenths and gives 8 + 2 =
                // 10. The cap of 2037 tenths holds the result at 15. Ordinary widths are brought
                // into 1 to 7, so a pen written with width 0 gets 1.
                const double width = ItemNumber(items, 0, 1);
                // Widths above 10 are 10 plus tenths of points; a native table keeps
                // those of up to 255 tenths as one pixel wide and wider ones as 8 plus
                // their 256ths.
                if (width > 10) {
                    const double tenths = std::min(width - 10, 2037.0);
                    style.pen.width = tenths > 255 ? static_cast<std::uint8_t>(8 + static_cast<int>(tenths) / 256) : 1;
                } else {
                    style.pen.width = std::clamp<std::uint8_t>(ByteOf(width), 1, 7);
                }
                style.pen.pattern = ByteOf(ItemNumber(items, 1, 2));
                style.pen.color = ColorRef(ItemNumber(items, 2));
            } else if (t.Is("Brush")) {
                in.Next(t);
                if (!Group(items) || items.size() < 2) {
                    Note(line, "Brush clause not read");
                    continue;
                }
                // "Brush (2, 255)" has no third item: pattern 2 with a blue foreground (0xFF0000
                // after the byte swap) and a transparent background.
                style.brush.pattern = ByteOf(ItemNumber(items, 0, 1));
                style.brush.foreground = ColorRef(ItemNumber(items, 1));
                // Without a background colour the fill is transparent.
                style.brush.transparency = items.size() < 3 ? 1 : 0;
                style.brush.background = items.size() < 3 ? 0 : ColorRef(ItemNumber(items, 2));
            } else if (t.Is("Symbol")) {
                in.Next(t);
                if (!Group(items) || items.size() < 3) {
                    Note(line, "Symbol clause not read");
                    continue;
                }
                // The position of the quoted string tells the three forms apart: first for a
                // custom symbol, fourth for a font symbol, neither for a standard one. The first
                // test has to come first, as a custom symbol is not to be taken for a font symbol.
                if (items[0].quoted) {
                    style.symbol = ObjectStyle::Symbol::Custom;
                } else if (items.size() >= 4 && items[3].quoted) {
                    style.symbol = ObjectStyle::Symbol::Font;
                    style.symbolFont = Unescape(items[3].text);
                    style.rotation = ItemNumber(items, 5);
                } else {
                    style.symbol = ObjectStyle::Symbol::Standard;
                }
                // Shared by the three forms. A custom symbol has a string in this place, so its
                // shape becomes 0; SymbolAt does not use it.
                style.shape = static_cast<int>(std::clamp(ItemNumber(items, 0), 0.0, 255.0));
                style.symbolColor = ColorRef(ItemNumber(items, 1));
                // A custom symbol takes its colour only when its style says so (bit 2);
                // otherwise its bitmap keeps its own colours.
                if (style.symbol == ObjectStyle::Symbol::Custom &&
                    (static_cast<long>(std::clamp(ItemNumber(items, 3), 0.0, 255.0)) & 2) == 0)
                    style.symbolColor = 0;
                style.symbolSize = static_cast<std::int32_t>(std::clamp(ItemNumber(items, 2, 12), 0.0, 32767.0));
            } else if (t.Is("Font")) {
                in.Next(t);
                if (!Group(items) || items.size() < 4 || !items[0].quoted) {
                    Note(line, "Font clause not read");
                    continue;
                }
                // Only the font's name and its fourth item, the text colour, are used. The height
                // of the text comes from its box, in Text.
                style.font = Unescape(items[0].text);
                style.fontColor = ColorRef(ItemNumber(items, 3));
            } else if (t.Is("Angle")) {
                in.Next(t);
                double a = 0;
                if (Number(a))
                    style.angle = a;
            } else if (t.Is("Center")) {
                // The two numbers are read only to get past them. Left in place they would end the
                // clause loop, and the clauses after them would be skipped as unknown text.
                in.Next(t);
                double x, y;
                Number(x);
                Number(y);
            } else if (t.Is("Spacing")) {
                in.Next(t);
                double s;
                Number(s);
            } else if (t.Is("Justify")) {
                in.Next(t);
                // The word is taken here because "Center" also begins a clause of its own; left
                // unread, it would be handled as that clause on the next turn.
                if (in.Peek(t) && (t.Is("Left") || t.Is("Center") || t.Is("Right")))
                    in.Next(t);
            } else if (t.Is("Label")) {
                // "Label Line Simple|Arrow|None x y": the label line is not drawn.
                in.Next(t);
                if (in.Peek(t) && t.Is("Line"))
                    in.Next(t);
                if (in.Peek(t) && (t.Is("Simple") || t.Is("Arrow") || t.Is("None")))
                    in.Next(t);
                double x, y;
                if (Number(x))
                    Number(y);
            } else if (t.Is("Smooth")) {
                // A smoothed line is read as its vertices, as native tables are.
                in.Next(t);
            } else {
                return;
            }
        }
    }

    // Makes the attributes from the pen and, for areas, the brush. The previous result is used
    // again when both match; the brush is compared only for areas, since a line's style is made
    // without one.
    CAttrList StyleOf(const ObjectStyle& style, bool area)
    {
        if (!cached || cachedBrush != area || !SameStyle(cachedPen, style.pen) ||
            (area && !SameStyle(cachedBrushDef, style.brush))) {
            cachedStyle = CMapFile::StyleOf(&style.pen, area ? &style.brush : nullptr);
            cached = true;
            cachedBrush = area;
            cachedPen = style.pen;
            cachedBrushDef = style.brush;
        }
        return cachedStyle;
    }

    // ---- objects

    std::unique_ptr<CMapObject> Sectioned(bool region, int line)
    {
        // Reads a region or a polyline, which differ in how parts are announced: a region begins
        // with its part count, while a polyline has one only after the word "Multiple". Otherwise
        // the number that comes next is already the vertex count of a single part.
        std::size_t sections = 1;
        bool multiple = !region;
        Token t;
        if (!region && in.Peek(t) && t.Is("Multiple")) {
            in.Next(t);
        } else {
            multiple = region;
        }
        if (multiple && !Count(sections, 2))
            return NotRead(line, std::string(region ? "Region" : "Pline") + " not read: its part count is missing");
        std::vector<POINT> points;
        std::vector<std::int32_t> counts;
        RECT all = kEmptyRect;
        for (std::size_t s = 0; s < sections; ++s) {
            std::size_t n = 0;
            const std::size_t before = points.size();
            // The vertex count must fit the 32-bit part counts stored below. A part that fails
            // makes the whole object unread, since the position of the following parts is no
            // longer known.
            if (!Count(n, 4) || n > 0x7FFFFFFF || !Vertices(n, points))
                return NotRead(line, std::string(region ? "Region" : "Pline") +
                                         " not read: a vertex count is missing or a vertex is not two numbers");
            // Runs before the part is judged, so the bounds of a region also cover parts that are
            // dropped below.
            for (std::size_t k = before; k < points.size(); ++k)
                GrowRect(all, RECT{points[k].x, points[k].y, points[k].x, points[k].y});
            // The parts a native table keeps: a region's of 4 or more vertices (3 when it
            // has one part only), a polyline's of 2 or more.
            const bool kept = region ? (n > 3 || (n == 3 && sections == 1)) : n >= 2;
            if (kept)
                counts.push_back(static_cast<std::int32_t>(n));
            else
                points.resize(before);
        }
        // Must be read before any return for an empty object, or its clauses would be left behind
        // in the text.
        ObjectStyle style;
        Clauses(style);
        // A polyline without a kept part gives no object and no note. A region in the same state
        // still becomes an object, with no points.
        if (!region && counts.empty())
            return nullptr;
        // A single part is passed as points without counts. With parts of 5 and 3 vertices a
        // region loses the second, and what remains is a plain region of 5 points.
        if (counts.size() == 1)
            counts.clear();
        if (region) {
            auto object = std::make_unique<CMapRegion>();
            object->AssignPoints(std::move(points), std::move(counts));
            object->SetBounds(IsEmptyRect(all) ? RECT{0, 0, 0, 0} : all);
            object->attrs = StyleOf(style, true);
            return object;
        }
        auto object = std::make_unique<CMapPolyline>();
        object->AssignPoints(std::move(points), std::move(counts));
        object->ComputeBounds();
        object->attrs = StyleOf(style, false);
        return object;
    }

    std::unique_ptr<CMapObject> Text(int line)
    {
        Token t;
        if (!in.Peek(t) || !t.quoted)
            return NotRead(line, "Text not read: its string is missing");
        in.Next(t);
        std::string chars = Unescape(t.text);
        // The box is kept in the file's own units; the height has to be solved from real
        // proportions, which the separate integer scales of the two axes would distort.
        double c[4];
        for (double& v : c) {
            if (!Number(v))
                return NotRead(line, "Text not read: its box is not four numbers");
        }
        ObjectStyle style;
        Clauses(style);
        const RECT bounds{std::min(ToInt(c[0], 0), ToInt(c[2], 0)), std::min(ToInt(c[1], 1), ToInt(c[3], 1)),
                          std::max(ToInt(c[0], 0), ToInt(c[2], 0)), std::max(ToInt(c[1], 1), ToInt(c[3], 1))};
        // The box is that of the turned text; the height of the text itself follows from
        // the box's width and height and the angle, except where the two are equal.
        const double boxWidth = std::fabs((c[2] - c[0]) * file.transform_[0]);
        const double boxHeight = std::fabs((c[3] - c[1]) * file.transform_[1]);
        const double theta = style.angle * std::numbers::pi / 180.0;
        const double cs = std::fabs(std::cos(theta)), sn = std::fabs(std::sin(theta));
        double height = boxHeight;
        // A text of width w and height h turned by the angle fills a box W = w cos + h sin and H =
        // w sin + h cos. Solved for h this is (H cos - W sin) / (cos² - sin²). The divisor is zero
        // at 45 degrees, where the box height is used instead.
        const double det = cs * cs - sn * sn;
        if (sn > 1e-9 && std::fabs(det) > 1e-3) {
            // With w = 4, h = 1 and 30 degrees the box is about 3.964 by 2.866, and (2.482 -
            // 1.982) / 0.5 gives the height 1 back. A result that is not positive or exceeds the
            // box cannot belong to this text and is ignored.
            const double solved = (boxHeight * cs - boxWidth * sn) / det;
            if (solved > 0 && solved <= boxHeight)
                height = solved;
        }
        // A height is a length, so the y scale is applied without the displacement.
        const std::int32_t intHeight = ClampInt32(height * file.scale_[1]);
        return CMapFile::TextObject(std::move(chars), bounds, intHeight, RoundHalfAway(style.angle * 10),
                                    style.fontColor, style.font,
                                    file.coordSys_.yScale != 0 ? file.coordSys_.xScale / file.coordSys_.yScale : 1.0);
    }

    // The symbol drawn at `p` in `style`, or null when it is a font symbol that is no
    // character from 31 to 127.
    static std::unique_ptr<CMapObject> SymbolAt(POINT p, const ObjectStyle& style)
    {
        switch (style.symbol) {
        case ObjectStyle::Symbol::Font:
            if (style.shape < 31 || style.shape > 127)
                return nullptr;
            return CMapFile::SymbolObject(p, style.shape, style.symbolSize, style.symbolColor, style.symbolFont,
                                          RoundHalfAway(style.rotation * 10));
        case ObjectStyle::Symbol::Custom:
            // The bitmap a custom symbol names is not drawn, as in native tables.
            return CMapFile::SymbolObject(p, 24, style.symbolSize, style.symbolColor, "MapInfo Symbols", 0);
        case ObjectStyle::Symbol::Standard: break;
        }
        // Standard shapes are numbered one below the character that draws them: the default shape
        // 35 is character 36. The mask wraps 255 to 0.
        return CMapFile::SymbolObject(p, (style.shape + 1) & 0xFF, style.symbolSize, style.symbolColor,
                                      "MapInfo Symbols", 0);
    }

    std::unique_ptr<CMapObject> PointObject(int line)
    {
        POINT p;
        if (!Point(p))
            return NotRead(line, "Point not read: its coordinates are not two numbers");
        ObjectStyle style;
        // The clauses come after the coordinates and decide which symbol is made, so they must be
        // read before SymbolAt is called.
        Clauses(style);
        std::unique_ptr<CMapObject> symbol = SymbolAt(p, style);
        if (!symbol)
            return NotRead(line, "Point not read: its font symbol is not a character from 31 to 127");
        return symbol;
    }

    // Reads the kinds given by two corner points. Roundrect and Arc have further numbers between
    // the corners and the style clauses, so those are read before Clauses is called.
    std::unique_ptr<CMapObject> BoxObject(Kind kind, int line)
    {
        RECT bounds;
        std::int64_t width = 0, height = 0;
        static constexpr std::string_view kNames[] = {"Rect", "Roundrect", "Ellipse", "Arc", "Line"};
        const std::string_view name = kind == Kind::Rect        ? kNames[0]
                                      : kind == Kind::RoundRect ? kNames[1]
                                      : kind == Kind::Ellipse   ? kNames[2]
                                      : kind == Kind::Arc       ? kNames[3]
                                                                : kNames[4];
        // A line keeps its two ends as written. Going through Box would sort the coordinates and
        // could turn a falling line into a rising one.
        if (kind == Kind::Line) {
            POINT a, b;
            if (!Point(a) || !Point(b))
                return NotRead(line, "Line not read: its ends are not four numbers");
            ObjectStyle style;
            Clauses(style);
            auto object = std::make_unique<CMapPolyline>();
            object->AssignPoints({a, b});
            object->ComputeBounds();
            object->attrs = StyleOf(style, false);
            return object;
        }
        if (!Box(bounds, width, height))
            return NotRead(line, std::string(name) + " not read: its corners are not four numbers");
        double extra[2] = {0, 0};
        if (kind == Kind::RoundRect && !Number(extra[0]))
            return NotRead(line, "Roundrect not read: its corner size is missing");
        if (kind == Kind::Arc && (!Number(extra[0]) || !Number(extra[1])))
            return NotRead(line, "Arc not read: its angles are missing");
        ObjectStyle style;
        Clauses(style);
        std::unique_ptr<CMapObject> object;
        switch (kind) {
        case Kind::Rect: object = std::make_unique<CMapRect>(bounds); break;
        case Kind::RoundRect: {
            // The file gives one corner size for both directions; each axis scales it separately,
            // so the two integer values may differ.
            const double corner = std::fabs(extra[0]);
            object = std::make_unique<CMapRoundRect>(bounds, ClampInt32(corner * file.transform_[0] * file.scale_[0]),
                                                     ClampInt32(corner * file.transform_[1] * file.scale_[1]));
            break;
        }
        // Takes the signed extents, unlike the arc below, which is given half of their absolute
        // values.
        case Kind::Ellipse: object = CMapFile::EllipseObject(bounds, width, height); break;
        case Kind::Arc: {
            // Angles are kept in tenths of a degree, as native tables store them.
            const double start = RoundHalfAway(extra[0] * 10) / 10.0;
            const double end = RoundHalfAway(extra[1] * 10) / 10.0;
            object = CMapFile::ArcObject(bounds, std::fabs(static_cast<double>(width)) / 2.0,
                                         std::fabs(static_cast<double>(height)) / 2.0, start, end);
            // An arc is a line without a fill, so it gets a style without a brush and returns
            // before the area style is set below.
            object->attrs = StyleOf(style, false);
            return object;
        }
        default: return nullptr;
        }
        object->attrs = StyleOf(style, true);
        return object;
    }

    // A group of symbol points, each in the multipoint's symbol, as a native table's
    // multipoint reads; no object for no points.
    std::unique_ptr<CMapObject> MultiPoint(int line)
    {
        std::size_t n = 0;
        std::vector<POINT> points;
        if (!Count(n, 4) || !Vertices(n, points))
            return NotRead(line, "Multipoint not read: its points are not pairs of numbers");
        ObjectStyle style;
        Clauses(style);
        // Tested after the clauses have been read, so that an empty multipoint leaves nothing of
        // itself in the text.
        if (points.empty())
            return nullptr;
        auto group = std::make_unique<CMapGroup>();
        group->children.reserve(points.size());
        for (const POINT& p : points) {
            std::unique_ptr<CMapObject> symbol = SymbolAt(p, style);
            if (!symbol)
                return NotRead(line, "Multipoint not read: its font symbol is not a character from 31 to 127");
            group->children.push_back(std::move(symbol));
        }
        group->ComputeBounds();
        return group;
    }

    // A group of the collection's parts, each in its own style, in the order a native
    // table keeps them: regions, polylines (Pline or Line), then multipoints. A part
    // that cannot be read, or text that is no part where the count wants one, ends the
    // collection: the parts before it are kept and a note says how many were read.
    std::unique_ptr<CMapObject> Collection(int line)
    {
        std::size_t n = 0;
        if (!Count(n, 8))
            return NotRead(line, "Collection not read: its part count is missing");
        // Sorting into three lists and joining them afterwards gives the fixed order of kinds,
        // while parts of one kind stay in the order of the file.
        std::vector<std::unique_ptr<CMapObject>> parts[3];  // regions, polylines, multipoints
        std::size_t read = 0;
        Token t;
        while (read < n && in.Peek(t)) {
            const std::optional<Kind> kind = KindOf(t);
            const int order = !kind                       ? -1
                              : *kind == Kind::Region     ? 0
                              : *kind == Kind::Pline      ? 1
                              : *kind == Kind::Line       ? 1
                              : *kind == Kind::MultiPoint ? 2
                                                          : -1;
            // The word was only peeked at and remains unread: if it begins an ordinary object,
            // such as "Point", Read takes it next, with its own .mid row. A collection inside a
            // collection ends the parts in the same way.
            if (order < 0)
                break;
            in.Next(t);
            std::unique_ptr<CMapObject> part = *kind == Kind::MultiPoint ? MultiPoint(t.line)
                                               : *kind == Kind::Line     ? BoxObject(Kind::Line, t.line)
                                                                         : Sectioned(*kind == Kind::Region, t.line);
            // Read cleared the flag before this object, so here it tells that this part failed. A
            // null part without the flag was well formed but empty and counts as read.
            if (notRead)
                break;
            ++read;
            // A part without vertices or points (counts of zero, or only rings too
            // short to keep) is no part.
            const auto* vertices = dynamic_cast<const CMapVertexObject*>(part.get());
            if (part && (!vertices || !vertices->Points().empty()))
                parts[order].push_back(std::move(part));
        }
        if (read < n) {
            Note(line, "Collection read partly: " + std::to_string(read) + " of its " + std::to_string(n) +
                           " parts were read and kept");
            // The group is returned all the same; the flag makes Read pass over the rest of the
            // damaged part without a second note.
            notRead = true;
        }
        auto group = std::make_unique<CMapGroup>();
        for (auto& kept : parts) {
            for (auto& part : kept)
                group->AddChild(std::move(part));
        }
        if (group->children.empty())
            return nullptr;
        return group;
    }

    // Hands each kind to its reader, with the line of the object's keyword for its notes. On
    // return the text stands after the object and its clauses, or where reading failed.
    std::unique_ptr<CMapObject> Object(Kind kind, int line)
    {
        switch (kind) {
        case Kind::Point: return PointObject(line);
        case Kind::Line:
        case Kind::Rect:
        case Kind::RoundRect:
        case Kind::Ellipse:
        case Kind::Arc: return BoxObject(kind, line);
        case Kind::Pline: return Sectioned(false, line);
        case Kind::Region: return Sectioned(true, line);
        case Kind::Text: return Text(line);
        case Kind::MultiPoint: return MultiPoint(line);
        case Kind::Collection: return Collection(line);
        case Kind::None: return nullptr;
        }
        return nullptr;
    }

    // ---- rows

    // The name of the next row of the .mid text, by the name field.
    std::string NextName()
    {
        std::string row;
        if (!ReadTextLine(rows, row)) {
            // With no row left the object stays nameless; the missing rows are counted and
            // reported once, at the end of Read.
            ++rowsMissing;
            lastRow = -1;
            return {};
        }
        // Read stores this number with the feature, so that other fields of the same row can be
        // found later.
        lastRow = static_cast<std::int64_t>(rowsRead++);
        return NameOf(row);
    }

    // Gives the name held in one row. It is separate from NextName because rows without objects
    // are named in the same way but are not drawn in step with the Data section.
    std::string NameOf(std::string_view row) const
    {
        const int field = file.nameField_;
        if (field < 0)
            return {};
        const FieldType type = MapInfoFieldType(file.fields_[static_cast<std::size_t>(field)].type);
        // Features are named by text and whole numbers only, as tables name them.
        if (type != FieldType::Char && type != FieldType::Integer && type != FieldType::Smallint)
            return {};
        return ValueText(RowValue(row, field, file.delimiter_), type, file.charset_);
    }

    // ---- the section

    bool Read()
    {
        Token t;
        std::size_t objects = 0, made = 0, geometries = 0;
        while (in.Next(t)) {
            const std::optional<Kind> kind = KindOf(t);
            if (!kind) {
                if (!skipping)
                    Note(t.line, "text that begins no object skipped, from " + Shown(t.text));
                skipping = true;
                continue;
            }
            skipping = false;
            ++objects;
            if (*kind != Kind::None)
                ++geometries;
            // The row is taken before the object is read and whatever becomes of it, None
            // included. Rows belong to objects by their order, so a row not taken for a failed
            // object would shift the names of those after it.
            std::string name = NextName();
            notRead = false;
            std::unique_ptr<CMapObject> object = Object(*kind, t.line);
            // What is left of an object not read (or of its damaged part) is not noted
            // again.
            skipping = !object || notRead;
            if (!object)
                continue;
            GrowRect(file.extent_, object->GetBounds());
            layer.features.emplace_back(std::move(object), std::move(name));
            // Must stay paired with the line that adds the feature: the two lists are matched by
            // position.
            rowOfFeature.push_back(lastRow);
            ++made;
        }
        if (geometries == 0) {
            // Without objects every row is a feature without an object, as a native table
            // without objects opens.
            rows = CTextReader(file.mid_);
            // Starts over from the first row, since None objects may have used some. No feature
            // has been added so far, so the size of rowOfFeature is also the number of the row
            // being read.
            std::string row;
            while (ReadTextLine(rows, row)) {
                rowOfFeature.push_back(static_cast<std::int64_t>(rowOfFeature.size()));
                layer.features.emplace_back(nullptr, NameOf(row));
            }
            return true;
        }
        if (file.haveMid_ && rowsMissing > 0)
            Note(0, std::to_string(rowsMissing) + " objects have no row in the attribute file and no name");
        std::string extra;
        if (file.haveMid_ && ReadTextLine(rows, extra))
            Note(0, "the attribute file has more rows than the objects");
        // At least one object other than None was announced when this line is reached, so the
        // result is true only when one could be made.
        return made > 0 || objects == 0;
    }
};

bool CMifFile::ReadInto(CMapLayer& layer)
{
    extent_ = kEmptyRect;
    // How many features the layer held before this call, needed for the condition on the field
    // values below.
    const std::size_t first = layer.features.size();
    DataReader reader(*this, layer);
    const bool ok = reader.Read();
    layer.fields = LayerFields();
    layer.nameField = NameFieldName();
    layer.tableName = TableNameOf(path_);
    // rowOfFeature covers the features added here, and ReadColumn insists on one entry per feature
    // of the layer. A layer that already held features would not match, so it gets no value reader
    // from this file.
    if (!layer.fields.empty() && first == 0) {
        auto values = std::make_shared<CMidValueReader>();
        values->path = midPath_;
        // Without a path the text could not be read again later, so the value reader keeps its own
        // copy and does not depend on this object.
        if (midPath_.empty())
            values->text = std::make_shared<const std::string>(mid_);
        values->size = mid_.size();
        values->delimiter = delimiter_;
        values->charset = charset_;
        values->fields = layer.fields;
        values->rowOfFeature = std::move(reader.rowOfFeature);
        layer.fieldValues = std::move(values);
    }
    // Done after reading, when the number of notes left out is final; resetting it keeps a second
    // ReadInto from reporting the same ones again.
    if (notesLeftOut_ > 0) {
        warnings_.push_back({"and " + std::to_string(notesLeftOut_) + " more things in this file", path_, -1, -1});
        notesLeftOut_ = 0;
    }
    return ok;
}

// Lists the columns in header order, those of unread types included, because CMidValueReader uses
// a field's place in this list as its place in the .mid row.
std::vector<CLayerField> CMifFile::LayerFields() const
{
    std::vector<CLayerField> out;
    out.reserve(fields_.size());
    for (const CFieldDef& f : fields_)
        out.push_back({f.name, MapInfoFieldType(f.type), f.width, f.decimals});
    return out;
}
