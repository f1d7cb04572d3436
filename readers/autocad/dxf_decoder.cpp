// The DXF decoder behind our DWG library: sections, tables, blocks, entities and
// extended data, read group by group with one group of look-ahead and no recursion.
#include "readers/autocad/dxf_drawing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>

#include "model/geometry.h"
#include "platform/com/ascii_case.h"
#include "readers/autocad/dxf_group_reader.h"
#include "readers/autocad/dxf_hatch.h"
#include "readers/autocad/dxf_ocs.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::int16_t ClampInt16(std::int64_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}

// A handle in hexadecimal digits, up to the first other character (0 for none).
std::uint64_t ParseHandle(std::string_view text)
{
    std::uint64_t handle = 0;
    for (char c : text) {
        const int v = AsciiHexDigit(c);
        if (v < 0)
            break;
        handle = (handle << 4) | static_cast<std::uint64_t>(v);
    }
    return handle;
}

bool Finite(const DwgPoint3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The special codes of texts: %%d degree, %%p plus-minus, %%c diameter, %%% percent,
// %%nnn a character by number; the toggles %%u, %%o and %%k are dropped.
std::string ExpandTextCodes(const std::string& s)
{
    if (s.find("%%") == std::string::npos)
        return s;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%' || i + 2 >= s.size() || s[i + 1] != '%') {
            out.push_back(s[i]);
            continue;
        }
        char c = s[i + 2];
        switch (c) {
        case 'd':
        case 'D':
            out.push_back('\xB0');
            i += 2;
            continue;
        case 'p':
        case 'P':
            out.push_back('\xB1');
            i += 2;
            continue;
        case 'c':
        case 'C':
            out.push_back('\xD8');
            i += 2;
            continue;
        case '%':
            out.push_back('%');
            i += 2;
            continue;
        case 'u':
        case 'U':
        case 'o':
        case 'O':
        case 'k':
        case 'K': i += 2; continue;
        default: break;
        }
        if (i + 4 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(s[i + 3])) && std::isdigit(static_cast<unsigned char>(s[i + 4]))) {
            int n = (s[i + 2] - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0');
            if (n > 0 && n < 256)
                out.push_back(static_cast<char>(n));
            i += 4;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

// An entity while it is read: its texts are kept here until it is stored.
struct ParsedEntity : CDxfEntity {
    std::string textS, tagS, promptS;
};

// One object of a section: its type (the value of its 0 group) and its other groups.
struct Object {
    std::string_view type;
    std::vector<CDxfGroup> groups;
    std::size_t where = 0;            // where its 0 group starts
    const char* malformed = nullptr;  // why the first malformed value of it was not read
    std::size_t malformedWhere = 0;
    bool cut = false;  // the data end (or stop reading) inside it
};

// The sections a drawing may hold; the reader skips the ones it has no use for.
bool KnownSection(std::string_view name)
{
    for (std::string_view known :
         {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "THUMBNAILIMAGE", "ACDSDATA"}) {
        if (name == known)
            return true;
    }
    return false;
}

std::string_view TextOf(const Object& o, int code)
{
    for (const CDxfGroup& g : o.groups) {
        if (g.code == 1001)
            break;
        if (g.code == code)
            return g.text;
    }
    return {};
}

class Decoder {
public:
    Decoder(std::string_view data, CDxfDrawing& d) : reader_(data), d_(d), dataSize_(data.size()) {}

    bool Run(std::string& error);

private:
    // The state of an entity sequence: an open polyline or attribute run.
    struct Sequence {
        std::vector<std::uint32_t>* indices = nullptr;
        enum { None, Vertices, Attributes } open = None;
        std::uint16_t layer = 0;
        std::int16_t color = 256;  // the open polyline's colour
        CDxfOcs vertexOcs;         // the object system of an open 2D polyline's vertices
    };

    // Reads the next object (the one put back first); false at the end of the data or
    // where reading stops.
    bool ReadObject(Object& o);
    void PutBack(Object&& o)
    {
        pending_ = std::move(o);
        havePending_ = true;
    }
    void Warn(std::string reason, std::size_t where);
    // True when o ends the section being read: ENDSEC (noting a section name that
    // follows it without its "0 SECTION"), or a SECTION or EOF that comes before the
    // section's ENDSEC (put back, with a warning).
    bool EndsSection(Object& o, std::string_view section);
    // The section ends with the data or where reading stops: a warning that says so.
    void SectionCut(std::string_view section);
    // An entity object that cannot be delivered whole: a malformed value or cut by the
    // end of the data. Says why and returns true.
    bool LeftOut(const Object& o);
    void ReadHeader(const Object& section);
    void ReadTables();
    void ReadBlocks();
    void ReadEntities();
    // Skips a section's objects; returns how many there were.
    std::size_t SkipSection(std::string_view section);

    std::uint16_t LayerIndex(std::string_view name);
    std::int16_t FindLayer(std::string_view name) const;
    std::int16_t AppIndex(std::string_view name);
    std::string Ansi(std::string_view s) const { return DxfToAnsi(s, utf8_); }

    // Adds the entity of object o to seq, when it is one we deliver: the sequence
    // bookkeeping (LeaveOut, Admit, Deliver) around reading the entity and bringing it
    // into world coordinates (ToWorld).
    void AddEntity(Sequence& seq, const Object& o, bool modelSpace);
    // What an object left out does to the open run.
    void LeaveOut(Sequence& seq, const Object& o);
    // Ends the open run at an entity that does not belong to it; false when the entity
    // of type is not to be read (no type we deliver, a sequence end, a vertex or
    // attribute outside its run).
    bool Admit(Sequence& seq, std::uint8_t type);
    // Brings the points and angles of e from its object system ocs into the world; a
    // polyline sets the system of its vertices, which its vertices take.
    void ToWorld(Sequence& seq, ParsedEntity& e, const CDxfOcs& ocs);
    static void UnmirrorText(CDxfEntity& e);
    // Appends e to seq, opening the run of vertices or attributes that follows it.
    void Deliver(Sequence& seq, ParsedEntity&& e);
    void Append(Sequence& seq, ParsedEntity&& e);
    void CloseOpen(Sequence& seq);
    // Reads the groups of o that every entity has and, by ParseTypeGroup, those of
    // e's type (set before).
    void ParseCommon(const Object& o, ParsedEntity& e, DwgPoint3& extrusion, bool& hasAlign, std::size_t& xdataStart);
    static void ParseTypeGroup(const CDxfGroup& g, CDxfEntity& e);
    void EncodeXdata(const Object& o, std::size_t start, CDxfEntity& e);
    void AddLwPolyline(Sequence& seq, const Object& o);
    void AddHatch(Sequence& seq, const Object& o);

    void ResolveBlocks();
    void ComputeExtents();

    CDxfGroupReader reader_;
    CDxfDrawing& d_;
    bool utf8_ = false;
    std::unordered_map<std::string, std::uint16_t> layerByName_;
    std::unordered_map<std::string, std::int16_t> appByName_;
    std::vector<std::pair<std::uint32_t, std::string>> insertBlockNames_;  // insert index, block name
    // Work areas reused from entity to entity.
    struct LwVertex {
        double x = 0, y = 0, w0 = 0, w1 = 0, bulge = 0;
    };
    std::vector<LwVertex> lwVertices_;
    std::vector<std::uint8_t> xdata_;
    Object pending_;
    bool havePending_ = false;
    // A section name found after an ENDSEC without its "0 SECTION": the object that holds
    // it stands for the section's start.
    Object straySection_;
    bool haveStraySection_ = false;
    bool stopReported_ = false;  // the end of reading has its warning
    std::size_t dataSize_ = 0;
    CDxfHatchBoundary hatch_;
    std::uint64_t curveBudget_ = kDxfMaxCurvePoints;  // see ReadHatchBoundary
};

bool Decoder::ReadObject(Object& o)
{
    if (havePending_) {
        o = std::move(pending_);
        havePending_ = false;
        return true;
    }
    o.groups.clear();
    o.malformed = nullptr;
    o.malformedWhere = 0;
    o.cut = false;
    CDxfGroup g;
    while (true) {
        if (!reader_.Next(g))
            return false;
        if (g.code == 0)
            break;
        // A group outside an object (or a comment) is skipped.
    }
    o.type = g.text;
    o.where = reader_.Where();
    while (reader_.Next(g)) {
        if (g.code == 0) {
            reader_.PushBack();
            return true;
        }
        if (g.code == 999)
            continue;
        if (g.malformed && !o.malformed) {
            o.malformed = g.malformed;
            o.malformedWhere = reader_.Where();
        }
        o.groups.push_back(std::move(g));
    }
    o.cut = true;
    return true;
}

void Decoder::Warn(std::string reason, std::size_t where)
{
    if (d_.warnings.size() >= CDxfDrawing::kMaxWarnings) {
        ++d_.warningsLeftOut;
        return;
    }
    d_.warnings.push_back(CDxfWarning{std::move(reason), where, reader_.IsBinary()});
}

bool Decoder::EndsSection(Object& o, std::string_view section)
{
    if (o.type == "ENDSEC") {
        for (const CDxfGroup& g : o.groups) {
            if (g.code == 2 && KnownSection(g.text)) {
                straySection_ = o;
                haveStraySection_ = true;
                break;
            }
        }
        return true;
    }
    if (o.type == "SECTION" || o.type == "EOF") {
        Warn("the " + std::string(section) + " section ends without ENDSEC", o.where);
        PutBack(std::move(o));
        return true;
    }
    return false;
}

void Decoder::SectionCut(std::string_view section)
{
    stopReported_ = true;
    if (reader_.Failed()) {
        Warn("reading stops inside the " + std::string(section) + " section: " + reader_.ErrorReason(),
             reader_.Where());
    } else {
        Warn("the file ends inside the " + std::string(section) + " section", reader_.Where());
    }
}

bool Decoder::LeftOut(const Object& o)
{
    // A blank type line still starts an entity; the warning names it as one without a type.
    const std::string what = o.type.empty() ? std::string("an entity without a type") : std::string(o.type);
    if (o.malformed) {
        Warn(what + " left out: a value " + o.malformed, o.malformedWhere);
        return true;
    }
    if (o.cut) {
        Warn(what + " left out: the file ends inside it", o.where);
        return true;
    }
    return false;
}

void Decoder::ReadHeader(const Object& section)
{
    std::string_view var;
    for (const CDxfGroup& g : section.groups) {
        if (g.code == 9) {
            var = g.text;
            if (var == "$EXTMIN")
                d_.hasExtMin = true;
            if (var == "$EXTMAX")
                d_.hasExtMax = true;
            continue;
        }
        if (g.malformed) {
            // The variable is left unset; unset extents come from the entities.
            Warn("header variable " + std::string(var) + " left out: a value " + g.malformed, 0);
            if (var == "$EXTMIN")
                d_.hasExtMin = false;
            if (var == "$EXTMAX")
                d_.hasExtMax = false;
            var = {};
            continue;
        }
        if (var == "$ACADVER" && g.code == 1) {
            d_.acadVersion = std::string(g.text);
            utf8_ = d_.acadVersion >= "AC1021";
        } else if (var == "$EXTMIN" || var == "$EXTMAX") {
            DwgPoint3& p = var == "$EXTMIN" ? d_.extMin : d_.extMax;
            if (g.code == 10)
                p.x = g.real;
            if (g.code == 20)
                p.y = g.real;
            if (g.code == 30)
                p.z = g.real;
        } else if (var == "$ANGDIR" && g.code == 70) {
            d_.angDir = ClampInt16(g.integer);
        } else if (var == "$AUNITS" && g.code == 70) {
            d_.aUnits = ClampInt16(g.integer);
        } else if (var == "$ANGBASE" && g.code == 50) {
            d_.angBase = g.real * kDegree;
        }
    }
}

std::uint16_t Decoder::LayerIndex(std::string_view name)
{
    if (name.empty())
        name = "0";
    std::string key = UpperAscii(name);
    auto it = layerByName_.find(key);
    if (it != layerByName_.end())
        return it->second;
    // An entity on a layer the table lacks: the layer exists with the defaults.
    if (d_.layers.size() >= 65535)
        return 0;
    CDxfLayer layer;
    layer.name = Ansi(name);
    d_.layers.push_back(std::move(layer));
    auto index = static_cast<std::uint16_t>(d_.layers.size() - 1);
    layerByName_.emplace(std::move(key), index);
    return index;
}

std::int16_t Decoder::FindLayer(std::string_view name) const
{
    auto it = layerByName_.find(UpperAscii(name));
    return it == layerByName_.end() ? std::int16_t{-1} : static_cast<std::int16_t>(it->second);
}

std::int16_t Decoder::AppIndex(std::string_view name)
{
    std::string key = UpperAscii(name);
    auto it = appByName_.find(key);
    if (it != appByName_.end())
        return it->second;
    // Extended data of an application the table lacks register it.
    if (d_.appids.size() >= 32767)
        return -1;
    d_.appids.push_back(Ansi(name));
    auto id = static_cast<std::int16_t>(d_.appids.size() - 1);
    appByName_.emplace(std::move(key), id);
    return id;
}

void Decoder::ReadTables()
{
    Object o;
    std::string_view table;
    while (ReadObject(o)) {
        if (EndsSection(o, "TABLES"))
            return;
        if (o.type == "LAYER" && table == "LAYER" && o.malformed) {
            Warn("layer " + Ansi(TextOf(o, 2)) + " left out of the layer table: a value " + o.malformed,
                 o.malformedWhere);
            continue;
        }
        if (o.type == "TABLE") {
            table = TextOf(o, 2);
        } else if (o.type == "ENDTAB") {
            table = {};
        } else if (o.type == "LAYER" && table == "LAYER") {
            std::string_view name = TextOf(o, 2);
            std::string key = UpperAscii(name);
            if (layerByName_.count(key) || d_.layers.size() >= 65535)
                continue;
            CDxfLayer layer;
            layer.name = Ansi(name);
            for (const CDxfGroup& g : o.groups) {
                if (g.code == 1001)
                    break;
                if (g.code == 70)
                    layer.flags = static_cast<std::uint8_t>(g.integer & 0xFF);
                if (g.code == 62)
                    layer.color = ClampInt16(g.integer);
            }
            d_.layers.push_back(std::move(layer));
            layerByName_.emplace(std::move(key), static_cast<std::uint16_t>(d_.layers.size() - 1));
        } else if (o.type == "APPID" && table == "APPID") {
            std::string_view name = TextOf(o, 2);
            if (!name.empty())
                AppIndex(name);
        }
    }
    SectionCut("TABLES");
}

std::size_t Decoder::SkipSection(std::string_view section)
{
    Object o;
    std::size_t skipped = 0;
    while (ReadObject(o)) {
        if (EndsSection(o, section))
            return skipped;
        ++skipped;
    }
    SectionCut(section);
    return skipped;
}

void Decoder::ParseCommon(const Object& o, ParsedEntity& e, DwgPoint3& extrusion, bool& hasAlign,
                          std::size_t& xdataStart)
{
    xdataStart = o.groups.size();
    bool embedded = false;
    std::string_view layerName;
    for (std::size_t i = 0; i < o.groups.size(); ++i) {
        const CDxfGroup& g = o.groups[i];
        if (g.code == 1001) {
            xdataStart = i;
            break;
        }
        if (g.code == 101)
            embedded = true;  // an embedded object's groups follow
        if (embedded)
            continue;
        switch (g.code) {
        case 5: e.handle = ParseHandle(g.text); break;
        case 8: layerName = g.text; break;
        case 62: e.color = ClampInt16(g.integer); break;
        case 67:
            if (g.integer != 0)
                e.word |= 1;
            break;
        case 60:
            if (g.integer != 0)
                e.word |= 2;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            e.p[g.code - 10].x = g.real;
            if (g.code == 11)
                hasAlign = true;
            break;
        case 20:
        case 21:
        case 22:
        case 23: e.p[g.code - 20].y = g.real; break;
        case 30:
        case 31:
        case 32:
        case 33: e.p[g.code - 30].z = g.real; break;
        case 1: e.textS = Ansi(g.text); break;
        case 2: e.tagS = Ansi(g.text); break;
        case 3: e.promptS = Ansi(g.text); break;
        case 210: extrusion.x = g.real; break;
        case 220: extrusion.y = g.real; break;
        case 230: extrusion.z = g.real; break;
        default: ParseTypeGroup(g, e); break;
        }
    }
    e.layer = LayerIndex(layerName);
}

void Decoder::ParseTypeGroup(const CDxfGroup& g, CDxfEntity& e)
{
    auto byte = [](std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); };
    switch (e.type) {
    case DwgType::Circle:
    case DwgType::Arc:
        switch (g.code) {
        case 40: e.arc.radius = g.real; break;
        case 50: e.arc.startAngle = g.real * kDegree; break;
        case 51: e.arc.endAngle = g.real * kDegree; break;
        default: break;
        }
        break;
    case DwgType::Text:
    case DwgType::Attribute:
    case DwgType::AttributeDef:
        switch (g.code) {
        case 40: e.text.height = g.real; break;
        case 41: e.text.widthFactor = g.real; break;
        case 50: e.text.rotation = g.real * kDegree; break;
        case 70: e.flags = SaturateToInt32(g.integer); break;
        case 72: e.text.hjust = byte(g.integer); break;
        case 73:
            if (e.type == DwgType::Text)
                e.text.vjust = byte(g.integer);
            break;
        case 74:
            if (e.type != DwgType::Text)
                e.text.vjust = byte(g.integer);
            break;
        default: break;
        }
        break;
    case DwgType::Insert:
        switch (g.code) {
        case 41: e.insert.scaleX = g.real; break;
        case 42: e.insert.scaleY = g.real; break;
        case 43: e.insert.scaleZ = g.real; break;
        case 44: e.insert.columnSpacing = g.real; break;
        case 45: e.insert.rowSpacing = g.real; break;
        case 50: e.insert.rotation = g.real * kDegree; break;
        case 66: e.insert.attribsFollow = ClampInt16(g.integer); break;
        case 70: e.insert.columns = SaturateToInt32(g.integer); break;
        case 71: e.insert.rows = ClampInt16(g.integer); break;
        default: break;
        }
        break;
    case DwgType::Polyline:
        switch (g.code) {
        case 70: e.flags = SaturateToInt32(g.integer); break;
        case 71: e.polyline.meshM = ClampInt16(g.integer); break;
        case 72: e.polyline.meshN = ClampInt16(g.integer); break;
        default: break;
        }
        break;
    case DwgType::Vertex:
        switch (g.code) {
        case 40: e.vertex.startWidth = g.real; break;
        case 41: e.vertex.endWidth = g.real; break;
        case 42: e.vertex.bulge = g.real; break;
        case 70: e.flags = SaturateToInt32(g.integer); break;
        case 71:
        case 72:
        case 73:
        case 74: e.vertex.faces[g.code - 71] = ClampInt16(g.integer); break;
        default: break;
        }
        break;
    default:
        if (g.code == 70)
            e.flags = SaturateToInt32(g.integer);
        break;
    }
}

void Decoder::EncodeXdata(const Object& o, std::size_t start, CDxfEntity& e)
{
    if (start >= o.groups.size())
        return;
    std::vector<std::uint8_t>& out = xdata_;
    out.clear();
    auto put16 = [&](std::int64_t v) {
        auto u = static_cast<std::uint16_t>(ClampInt16(v));
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    auto put32 = [&](std::int64_t v) {
        auto u = static_cast<std::uint32_t>(SaturateToInt32(v));
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
    };
    auto putReal = [&](double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 8; ++k)
            out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
    };
    auto putBytes = [&](std::string_view s) {
        std::size_t n = std::min<std::size_t>(s.size(), 255);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    };

    bool inApp = false;
    for (std::size_t i = start; i < o.groups.size(); ++i) {
        const CDxfGroup& g = o.groups[i];
        std::size_t before = out.size();
        if (g.code == 1001) {
            std::int16_t id = AppIndex(g.text);
            inApp = id >= 0;
            if (inApp) {
                out.push_back(DwgEed::AppId);
                put16(id);
            }
        } else if (!inApp) {
            continue;
        } else if (g.code == 1000) {
            out.push_back(DwgEed::String);
            putBytes(Ansi(g.text));
        } else if (g.code == 1002) {
            if (g.text != "{" && g.text != "}")
                continue;
            out.push_back(DwgEed::Control);
            out.push_back(g.text == "{" ? 0 : 1);
        } else if (g.code == 1003) {
            out.push_back(DwgEed::Layer);
            put16(FindLayer(g.text));
        } else if (g.code == 1004) {
            out.push_back(DwgEed::Chunk);
            putBytes(g.bytes);
        } else if (g.code == 1005) {
            const std::uint64_t handle = ParseHandle(g.text);
            out.push_back(DwgEed::Handle);
            for (int k = 0; k < 8; ++k)
                out.push_back(static_cast<std::uint8_t>(handle >> (8 * k)));
        } else if (g.code >= 1010 && g.code <= 1013) {
            DwgPoint3 p{g.real, 0.0, 0.0};
            // The y and z groups follow the x group.
            for (std::size_t k = i + 1; k < o.groups.size() && k <= i + 2; ++k) {
                if (o.groups[k].code == g.code + 10)
                    p.y = o.groups[k].real;
                else if (o.groups[k].code == g.code + 20)
                    p.z = o.groups[k].real;
                else
                    break;
                i = k;
            }
            out.push_back(static_cast<std::uint8_t>(g.code - 1000));
            putReal(p.x);
            putReal(p.y);
            putReal(p.z);
        } else if (g.code >= 1040 && g.code <= 1042) {
            out.push_back(static_cast<std::uint8_t>(g.code - 1000));
            putReal(g.real);
        } else if (g.code == 1070) {
            out.push_back(DwgEed::Int16);
            put16(g.integer);
        } else if (g.code == 1071) {
            out.push_back(DwgEed::Int32);
            put32(g.integer);
        }
        if (out.size() > 65535) {  // the length field holds 16 bits
            out.resize(before);
            break;
        }
    }
    if (out.empty() || d_.eedPool.size() > UINT32_MAX - out.size())
        return;
    e.eedOffset = static_cast<std::uint32_t>(d_.eedPool.size());
    e.eedLength = static_cast<std::uint16_t>(out.size());
    d_.eedPool.insert(d_.eedPool.end(), out.begin(), out.end());
}

void Decoder::Append(Sequence& seq, ParsedEntity&& e)
{
    if (d_.entities.size() >= UINT32_MAX - 1)
        return;
    e.value = d_.PoolText(e.textS);
    e.tag = d_.PoolText(e.tagS);
    e.prompt = d_.PoolText(e.promptS);
    seq.indices->push_back(static_cast<std::uint32_t>(d_.entities.size()));
    d_.entities.push_back(std::move(static_cast<CDxfEntity&>(e)));
}

void Decoder::CloseOpen(Sequence& seq)
{
    if (seq.open == Sequence::None)
        return;
    ParsedEntity end;
    end.SetType(DwgType::SequenceEnd);
    end.layer = seq.layer;
    Append(seq, std::move(end));
    seq.open = Sequence::None;
}

// The entity types of the drawing database, by the names of their objects.
std::uint8_t EntityType(std::string_view name)
{
    static const std::unordered_map<std::string_view, std::uint8_t> kTypes = {{"LINE", DwgType::Line},
                                                                              {"POINT", DwgType::Point},
                                                                              {"CIRCLE", DwgType::Circle},
                                                                              {"TEXT", DwgType::Text},
                                                                              {"ARC", DwgType::Arc},
                                                                              {"TRACE", DwgType::Trace},
                                                                              {"SOLID", DwgType::Solid},
                                                                              {"INSERT", DwgType::Insert},
                                                                              {"ATTDEF", DwgType::AttributeDef},
                                                                              {"ATTRIB", DwgType::Attribute},
                                                                              {"SEQEND", DwgType::SequenceEnd},
                                                                              {"POLYLINE", DwgType::Polyline},
                                                                              {"VERTEX", DwgType::Vertex},
                                                                              {"3DFACE", DwgType::Face3D}};
    auto it = kTypes.find(name);
    return it == kTypes.end() ? std::uint8_t{0} : it->second;
}

void Decoder::AddEntity(Sequence& seq, const Object& o, bool modelSpace)
{
    if (LeftOut(o)) {
        LeaveOut(seq, o);
        return;
    }
    // Lightweight polylines and hatches are outside the entity table of the drawing
    // database, but the drawings of later releases and of GIS exports (GDAL writes
    // polygons as hatches) hold them: they are delivered in the form of a polyline.
    if (o.type == "LWPOLYLINE" || o.type == "HATCH") {
        if (modelSpace) {
            for (const CDxfGroup& g : o.groups) {
                if (g.code == 1001)
                    break;
                if (g.code == 67 && g.integer != 0)
                    return;
            }
        }
        CloseOpen(seq);
        if (o.type == "HATCH")
            AddHatch(seq, o);
        else
            AddLwPolyline(seq, o);
        return;
    }
    const std::uint8_t type = EntityType(o.type);
    if (!Admit(seq, type))
        return;

    ParsedEntity e;
    e.SetType(type);
    DwgPoint3 extrusion{0, 0, 1};
    bool hasAlign = false;
    std::size_t xdataStart = 0;
    ParseCommon(o, e, extrusion, hasAlign, xdataStart);
    if (modelSpace && (e.word & 1) != 0)
        return;  // paper space is not part of the map
    if (type == DwgType::Text || type == DwgType::Attribute || type == DwgType::AttributeDef) {
        if (!hasAlign)
            e.p[1] = e.p[0];
        e.textS = ExpandTextCodes(e.textS);
    }
    if (type == DwgType::Trace || type == DwgType::Solid || type == DwgType::Face3D) {
        bool hasFourth = false;
        for (std::size_t i = 0; i < xdataStart; ++i) {
            if (o.groups[i].code == 13)
                hasFourth = true;
        }
        if (!hasFourth)
            e.p[3] = e.p[2];  // three corners: the fourth repeats the third
    }
    ToWorld(seq, e, CDxfOcs::Of(extrusion));
    EncodeXdata(o, xdataStart, e);
    Deliver(seq, std::move(e));
}

void Decoder::LeaveOut(Sequence& seq, const Object& o)
{
    // A vertex or attribute left out leaves its run open; anything else ends it, so
    // that the vertices or attributes of an entity left out go with it.
    const bool inRun = (seq.open == Sequence::Vertices && o.type == "VERTEX") ||
                       (seq.open == Sequence::Attributes && o.type == "ATTRIB");
    if (!inRun)
        CloseOpen(seq);
}

bool Decoder::Admit(Sequence& seq, std::uint8_t type)
{
    // An open run ends at the first entity that does not belong to it; a sequence end
    // ends it and is delivered by CloseOpen.
    if ((seq.open == Sequence::Vertices && type != DwgType::Vertex) ||
        (seq.open == Sequence::Attributes && type != DwgType::Attribute)) {
        CloseOpen(seq);
        if (type == DwgType::SequenceEnd)
            return false;
    }
    if (type == 0)
        return false;
    // Vertices, attributes and sequence ends outside their runs are dropped.
    return !(seq.open == Sequence::None &&
             (type == DwgType::Vertex || type == DwgType::Attribute || type == DwgType::SequenceEnd));
}

void Decoder::ToWorld(Sequence& seq, ParsedEntity& e, const CDxfOcs& ocs)
{
    switch (e.type) {
    case DwgType::Circle: e.p[0] = ocs.ToWorld(e.p[0]); break;
    case DwgType::Arc: {
        e.p[0] = ocs.ToWorld(e.p[0]);
        double a0 = ocs.AngleToWorld(e.arc.startAngle), a1 = ocs.AngleToWorld(e.arc.endAngle);
        // Seen from the other side, the counterclockwise arc runs the other way.
        if (ocs.Mirrored())
            std::swap(a0, a1);
        e.arc.startAngle = a0;
        e.arc.endAngle = a1;
        break;
    }
    case DwgType::Text:
    case DwgType::Attribute:
    case DwgType::AttributeDef:
        e.p[0] = ocs.ToWorld(e.p[0]);
        e.p[1] = ocs.ToWorld(e.p[1]);
        e.text.rotation = ocs.AngleToWorld(e.text.rotation);
        if (ocs.Mirrored())
            UnmirrorText(e);
        break;
    case DwgType::Trace:
    case DwgType::Solid:
        for (DwgPoint3& p : e.p)
            p = ocs.ToWorld(p);
        break;
    case DwgType::Insert:
        e.p[0] = ocs.ToWorld(e.p[0]);
        if (!ocs.identity) {
            e.insert.rotation = ocs.AngleToWorld(e.insert.rotation);
            // Seen from the other side, the block's y axis (and the rows of an array
            // along it) turns the other way.
            if (ocs.Mirrored()) {
                e.insert.scaleY = -e.insert.scaleY;
                e.insert.rowSpacing = -e.insert.rowSpacing;
            }
        }
        break;
    // The vertices of a 2D polyline are in its object system; those of 3D polylines
    // and meshes (flags 8, 16, 64) in the world's.
    case DwgType::Polyline: seq.vertexOcs = (e.flags & (8 | 16 | 64)) != 0 ? CDxfOcs{} : ocs; break;
    case DwgType::Vertex:
        if ((e.flags & 128) == 0 || (e.flags & 64) != 0) {
            e.p[0] = seq.vertexOcs.ToWorld(e.p[0]);
            if (seq.vertexOcs.Mirrored())
                e.vertex.bulge = -e.vertex.bulge;
        }
        break;
    default: break;  // lines, points and 3D faces are in world coordinates
    }
}

// Seen from below, a text reads backwards (its glyphs mirrored), which the map does
// not draw. It becomes the readable text that fills the same box, as CAD programs
// mirror texts (with MIRRTEXT 0): one whose mirrored baseline runs from right to left
// turns half a turn and is anchored by its other end (left and right alignment
// swap); one whose baseline runs from left to right keeps its direction and hangs
// from the baseline (baseline and bottom alignment become top, top becomes bottom).
// Centred and middle texts keep their anchors; aligned and fitted ones run between
// their two points the other way.
void Decoder::UnmirrorText(CDxfEntity& e)
{
    CDxfTextFields& t = e.text;
    // The anchor of a left-aligned text on its baseline is its first point, of the
    // others the second.
    const bool firstAnchors = t.hjust == 0 && t.vjust == 0;
    if (std::cos(t.rotation) < 0) {
        t.rotation = t.rotation > 0 ? t.rotation - std::numbers::pi : t.rotation + std::numbers::pi;
        if (t.hjust == 3 || t.hjust == 5) {
            std::swap(e.p[0], e.p[1]);
        } else if (t.hjust == 0 || t.hjust == 2) {
            t.hjust = t.hjust == 0 ? 2 : 0;
            if (t.vjust == 0) {
                if (firstAnchors)
                    e.p[1] = e.p[0];
                else
                    e.p[0] = e.p[1];
            }
        }
        return;
    }
    if (t.vjust == 2 || t.hjust == 4)
        return;
    if ((t.hjust == 3 || t.hjust == 5) && t.vjust == 0) {
        // Anchored halfway between its points from now on, centred.
        e.p[1] = DwgPoint3{0.5 * (e.p[0].x + e.p[1].x), 0.5 * (e.p[0].y + e.p[1].y), 0.5 * (e.p[0].z + e.p[1].z)};
    } else if (firstAnchors) {
        e.p[1] = e.p[0];
    }
    t.vjust = t.vjust == 3 ? 1 : 3;
}

void Decoder::Deliver(Sequence& seq, ParsedEntity&& e)
{
    const std::uint8_t type = e.type;
    // A vertex takes its polyline's colour unless it has one of its own, as in the
    // drawing database (and as lightweight polylines deliver theirs).
    if (type == DwgType::Vertex && e.color == 256)
        e.color = seq.color;
    std::string blockName = type == DwgType::Insert ? e.tagS : std::string();
    if (type == DwgType::Insert)
        e.tagS.clear();
    const std::uint16_t layer = e.layer;
    const std::int16_t color = e.color;
    const bool opensVertices = type == DwgType::Polyline;
    const bool opensAttributes = type == DwgType::Insert && e.insert.attribsFollow != 0;
    Append(seq, std::move(e));
    if (type == DwgType::Insert) {
        insertBlockNames_.emplace_back(static_cast<std::uint32_t>(d_.entities.size() - 1), std::move(blockName));
    }
    if (opensVertices || opensAttributes) {
        seq.open = opensVertices ? Sequence::Vertices : Sequence::Attributes;
        seq.layer = layer;
        seq.color = color;
    }
}

// A lightweight polyline becomes a polyline, its vertices and a sequence end.
void Decoder::AddLwPolyline(Sequence& seq, const Object& o)
{
    ParsedEntity pl;
    pl.SetType(DwgType::Polyline);
    DwgPoint3 extrusion{0, 0, 1};
    bool hasAlign = false;
    std::size_t xdataStart = 0;
    ParseCommon(o, pl, extrusion, hasAlign, xdataStart);
    double elevation = 0.0;
    std::vector<LwVertex>& vertices = lwVertices_;
    vertices.clear();
    for (std::size_t i = 0; i < xdataStart; ++i) {
        const CDxfGroup& g = o.groups[i];
        switch (g.code) {
        case 38: elevation = g.real; break;
        case 10: vertices.push_back(LwVertex{g.real}); break;
        case 20:
            if (!vertices.empty())
                vertices.back().y = g.real;
            break;
        case 40:
            if (!vertices.empty())
                vertices.back().w0 = g.real;
            break;
        case 41:
            if (!vertices.empty())
                vertices.back().w1 = g.real;
            break;
        case 42:
            if (!vertices.empty())
                vertices.back().bulge = g.real;
            break;
        default: break;
        }
    }
    CDxfOcs ocs = CDxfOcs::Of(extrusion);
    pl.flags = (pl.flags & 1) ? 1 : 0;
    pl.p[0] = DwgPoint3{0, 0, elevation};
    pl.polyline = CDxfPolylineFields{};
    pl.textS.clear();
    pl.tagS.clear();
    pl.promptS.clear();
    EncodeXdata(o, xdataStart, pl);
    std::uint16_t layer = pl.layer;
    std::int16_t color = pl.color;
    std::uint16_t word = pl.word;
    Append(seq, std::move(pl));
    for (const LwVertex& v : vertices) {
        ParsedEntity ve;
        ve.SetType(DwgType::Vertex);
        ve.layer = layer;
        ve.color = color;
        ve.word = word;
        ve.p[0] = ocs.ToWorld(DwgPoint3{v.x, v.y, elevation});
        ve.vertex.startWidth = v.w0;
        ve.vertex.endWidth = v.w1;
        ve.vertex.bulge = ocs.Mirrored() ? -v.bulge : v.bulge;
        Append(seq, std::move(ve));
    }
    seq.open = Sequence::Vertices;
    seq.layer = layer;
    CloseOpen(seq);
}

// A hatch becomes a hatch record, the vertices of its boundary loops in world
// coordinates and a sequence end.
void Decoder::AddHatch(Sequence& seq, const Object& o)
{
    ParsedEntity h;
    h.SetType(DwgType::Hatch);
    DwgPoint3 extrusion{0, 0, 1};
    bool hasAlign = false;
    std::size_t xdataStart = 0;
    ParseCommon(o, h, extrusion, hasAlign, xdataStart);
    ReadHatchBoundary(o.groups, xdataStart, hatch_, curveBudget_);
    const CDxfOcs ocs = CDxfOcs::Of(extrusion);
    h.flags = hatch_.solid ? 1 : 0;
    h.p[0] = h.p[1] = h.p[2] = h.p[3] = DwgPoint3{};
    h.textS.clear();
    h.tagS.clear();
    h.promptS.clear();
    EncodeXdata(o, xdataStart, h);
    const std::uint16_t layer = h.layer;
    const std::int16_t color = h.color;
    const std::uint16_t word = h.word;
    Append(seq, std::move(h));
    for (const CDxfHatchPoint& p : hatch_.points) {
        ParsedEntity ve;
        ve.SetType(DwgType::Vertex);
        ve.layer = layer;
        ve.color = color;
        ve.word = word;
        ve.vertex.loop = p.loop;
        ve.p[0] = ocs.ToWorld(DwgPoint3{p.x, p.y, hatch_.elevation});
        Append(seq, std::move(ve));
    }
    seq.open = Sequence::Vertices;
    seq.layer = layer;
    CloseOpen(seq);
}

void Decoder::ReadBlocks()
{
    Object o;
    Sequence seq;
    bool open = false;
    bool skipping = false;  // inside a block left out
    auto endBlock = [&]() {
        if (!open)
            return;
        CloseOpen(seq);
        ParsedEntity end;
        end.SetType(DwgType::BlockEnd);
        end.layer = seq.layer;
        Append(seq, std::move(end));
        open = false;
    };
    while (ReadObject(o)) {
        if (EndsSection(o, "BLOCKS")) {
            endBlock();
            return;
        }
        if (o.type == "BLOCK") {
            endBlock();
            skipping = false;
            if (d_.blocks.size() >= INT32_MAX)
                continue;
            if (o.malformed) {
                // Its inserts are delivered without it.
                Warn("block " + Ansi(TextOf(o, 2)) + " left out: a value " + o.malformed, o.malformedWhere);
                skipping = true;
                continue;
            }
            ParsedEntity start;
            start.SetType(DwgType::BlockStart);
            DwgPoint3 extrusion{0, 0, 1};
            bool hasAlign = false;
            std::size_t xdataStart = 0;
            ParseCommon(o, start, extrusion, hasAlign, xdataStart);
            CDxfBlock block;
            block.name = start.tagS;
            if (block.name.empty())
                block.name = start.promptS;  // group 3 repeats the name
            block.base = start.p[0];
            // The block-start record: name, and as second text the external
            // reference path (group 1), else the description (group 4).
            start.promptS = start.textS.empty() ? Ansi(TextOf(o, 4)) : start.textS;
            start.tagS = block.name;
            start.textS.clear();
            EncodeXdata(o, xdataStart, start);
            d_.blocks.push_back(std::move(block));
            seq = Sequence{};
            seq.indices = &d_.blocks.back().sequence;
            seq.layer = start.layer;
            Append(seq, std::move(start));
            open = true;
        } else if (o.type == "ENDBLK") {
            endBlock();
            skipping = false;
        } else if (open && !skipping) {
            AddEntity(seq, o, false);
        }
    }
    endBlock();
    SectionCut("BLOCKS");
}

void Decoder::ReadEntities()
{
    Object o;
    Sequence seq;
    seq.indices = &d_.modelSpace;
    while (ReadObject(o)) {
        if (EndsSection(o, "ENTITIES")) {
            CloseOpen(seq);
            return;
        }
        AddEntity(seq, o, true);
    }
    CloseOpen(seq);
    SectionCut("ENTITIES");
}

// Inserts find their blocks by name. An insert that would close a cycle of blocks,
// nest deeper than kDxfMaxBlockDepth, make its block stand for more than
// kDxfMaxBlockExpansion entities or the drawing for more than it may place (by its
// size, at most kDxfMaxDrawingExpansion) loses its block (index -1), with a warning.
void Decoder::ResolveBlocks()
{
    std::unordered_map<std::string, std::int32_t> byName;
    for (std::size_t k = 0; k < d_.blocks.size(); ++k) {
        byName.emplace(UpperAscii(d_.blocks[k].name), static_cast<std::int32_t>(k));
    }
    for (const auto& [index, name] : insertBlockNames_) {
        if (index >= d_.entities.size() || d_.entities[index].type != DwgType::Insert)
            continue;
        auto it = byName.find(UpperAscii(name));
        d_.entities[index].insert.block = it == byName.end() ? -1 : it->second;
    }

    // Depth-first walk without recursion over the blocks an insert refers to.
    const std::size_t n = d_.blocks.size();
    enum : std::uint8_t { White, Grey, Black };
    std::vector<std::uint8_t> colour(n, White);
    std::vector<int> depth(n, 1);
    std::vector<std::uint64_t> size(n, 0);
    struct Frame {
        std::size_t block;
        std::size_t next;
    };
    std::vector<Frame> stack;
    std::size_t cycles = 0, tooLarge = 0, overBudget = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (colour[root] != White)
            continue;
        colour[root] = Grey;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            const std::vector<std::uint32_t>& seqIdx = d_.blocks[f.block].sequence;
            if (f.next < seqIdx.size()) {
                CDxfEntity& e = d_.entities[seqIdx[f.next++]];
                if (e.type != DwgType::Insert || e.insert.block < 0)
                    continue;
                auto child = static_cast<std::size_t>(e.insert.block);
                if (colour[child] == Grey) {
                    e.insert.block = -1;  // a cycle
                    ++cycles;
                } else if (colour[child] == White) {
                    --f.next;  // visit the child, then look at this insert again
                    colour[child] = Grey;
                    stack.push_back({child, 0});
                } else if (depth[child] + 1 > kDxfMaxBlockDepth ||
                           size[child] * e.insert.Cells() > kDxfMaxBlockExpansion - size[f.block]) {
                    e.insert.block = -1;  // too deep or too large
                    ++tooLarge;
                } else {
                    depth[f.block] = std::max(depth[f.block], depth[child] + 1);
                    size[f.block] += size[child] * e.insert.Cells();
                }
                continue;
            }
            // All inserts seen: count the block's own entities.
            std::uint64_t own = seqIdx.size();
            size[f.block] = std::min<std::uint64_t>(size[f.block] + own, kDxfMaxBlockExpansion);
            colour[f.block] = Black;
            stack.pop_back();
        }
    }

    // The drawing as a whole: once its inserts stand for more entities than it may
    // place, the further ones lose their blocks.
    const std::uint64_t budget =
        std::min<std::uint64_t>(kDxfMaxDrawingExpansion, kDxfPlacedPerByte * static_cast<std::uint64_t>(dataSize_));
    std::uint64_t total = 0;
    for (std::uint32_t idx : d_.modelSpace) {
        CDxfEntity& e = d_.entities[idx];
        if (e.type != DwgType::Insert || e.insert.block < 0)
            continue;
        const std::uint64_t cost = size[static_cast<std::size_t>(e.insert.block)] * e.insert.Cells();
        if (cost > budget - std::min(budget, total)) {
            e.insert.block = -1;
            ++overBudget;
            continue;
        }
        total += cost;
    }
    if (cycles != 0)
        Warn(std::to_string(cycles) + " inserts placed without their blocks: they would hold their own block", 0);
    if (tooLarge != 0)
        Warn(std::to_string(tooLarge) + " inserts placed without their blocks: nested deeper than " +
                 std::to_string(kDxfMaxBlockDepth) + " or standing for more than " +
                 std::to_string(kDxfMaxBlockExpansion) + " entities",
             0);
    if (overBudget != 0)
        Warn(std::to_string(overBudget) + " inserts placed without their blocks: the drawing would place more than " +
                 std::to_string(budget) + " entities",
             0);
}

struct Box {
    bool empty = true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    void Add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (empty) {
            minX = maxX = x;
            minY = maxY = y;
            empty = false;
            return;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
};

void AddEntityBox(const CDxfEntity& e, const std::vector<Box>& blockBoxes, const std::vector<CDxfBlock>& blocks,
                  Box& box)
{
    switch (e.type) {
    case DwgType::Line:
        box.Add(e.p[0].x, e.p[0].y);
        box.Add(e.p[1].x, e.p[1].y);
        break;
    case DwgType::Point:
    case DwgType::Vertex:
        if (e.type == DwgType::Vertex && (e.flags & 128) != 0 && (e.flags & 64) == 0)
            break;
        box.Add(e.p[0].x, e.p[0].y);
        break;
    case DwgType::Circle: {
        double r = std::fabs(e.arc.radius);
        box.Add(e.p[0].x - r, e.p[0].y - r);
        box.Add(e.p[0].x + r, e.p[0].y + r);
        break;
    }
    case DwgType::Arc: {
        // The ends, and the axis points that the counterclockwise sweep passes.
        const double r = std::fabs(e.arc.radius), twoPi = 2.0 * std::numbers::pi;
        const double a0 = e.arc.startAngle, a1 = e.arc.endAngle;
        if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(r))
            break;
        box.Add(e.p[0].x + r * std::cos(a0), e.p[0].y + r * std::sin(a0));
        box.Add(e.p[0].x + r * std::cos(a1), e.p[0].y + r * std::sin(a1));
        double start = std::fmod(a0, twoPi);
        if (start < 0)
            start += twoPi;
        double sweep = std::fmod(a1 - a0, twoPi);
        if (sweep <= 0)
            sweep += twoPi;
        for (int k = 0; k < 8; ++k) {
            const double axis = k * std::numbers::pi / 2;
            if (axis > start && axis < start + sweep)
                box.Add(e.p[0].x + r * std::cos(axis), e.p[0].y + r * std::sin(axis));
        }
        break;
    }
    case DwgType::Text:
    case DwgType::Attribute:
    case DwgType::AttributeDef:
        box.Add(e.p[0].x, e.p[0].y);
        if (e.text.hjust != 0 || e.text.vjust != 0)
            box.Add(e.p[1].x, e.p[1].y);
        break;
    case DwgType::Trace:
    case DwgType::Solid:
    case DwgType::Face3D:
        for (const DwgPoint3& p : e.p)
            box.Add(p.x, p.y);
        break;
    case DwgType::Insert: {
        if (e.insert.block < 0 || static_cast<std::size_t>(e.insert.block) >= blockBoxes.size() ||
            blockBoxes[static_cast<std::size_t>(e.insert.block)].empty) {
            box.Add(e.p[0].x, e.p[0].y);
            break;
        }
        const Box& b = blockBoxes[static_cast<std::size_t>(e.insert.block)];
        const DwgPoint3& base = blocks[static_cast<std::size_t>(e.insert.block)].base;
        double c = std::cos(e.insert.rotation), s = std::sin(e.insert.rotation);
        const double xs[2] = {b.minX - base.x, b.maxX - base.x};
        const double ys[2] = {b.minY - base.y, b.maxY - base.y};
        // The cells at the corners of an array: the others lie between them.
        const double cols[2] = {0.0, (e.insert.Columns() - 1) * e.insert.columnSpacing};
        const double rows[2] = {0.0, (e.insert.Rows() - 1) * e.insert.rowSpacing};
        for (double ox : cols) {
            for (double oy : rows) {
                for (double x : xs) {
                    for (double y : ys) {
                        double sx = x * e.insert.scaleX + ox, sy = y * e.insert.scaleY + oy;
                        box.Add(e.p[0].x + sx * c - sy * s, e.p[0].y + sx * s + sy * c);
                    }
                }
            }
        }
        break;
    }
    default: break;
    }
}

void Decoder::ComputeExtents()
{
    // Block extents, children first: a block's inserts refer only to blocks whose
    // extents are known once the walk below has handled them (cycles were cut).
    const std::size_t n = d_.blocks.size();
    std::vector<Box> boxes(n);
    std::vector<std::uint8_t> done(n, 0);
    struct Frame {
        std::size_t block;
        std::size_t next;
    };
    std::vector<Frame> stack;
    for (std::size_t root = 0; root < n; ++root) {
        if (done[root])
            continue;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            const std::vector<std::uint32_t>& seqIdx = d_.blocks[f.block].sequence;
            if (f.next < seqIdx.size()) {
                const CDxfEntity& e = d_.entities[seqIdx[f.next++]];
                if (e.type == DwgType::Insert && e.insert.block >= 0 &&
                    !done[static_cast<std::size_t>(e.insert.block)] && stack.size() <= n) {
                    stack.push_back({static_cast<std::size_t>(e.insert.block), 0});
                }
                continue;
            }
            std::size_t k = f.block;
            stack.pop_back();
            if (done[k])
                continue;
            for (std::uint32_t idx : seqIdx) {
                const CDxfEntity& e = d_.entities[idx];
                if (e.type == DwgType::BlockStart)
                    continue;
                AddEntityBox(e, boxes, d_.blocks, boxes[k]);
            }
            done[k] = 1;
        }
    }

    Box model;
    for (std::uint32_t idx : d_.modelSpace)
        AddEntityBox(d_.entities[idx], boxes, d_.blocks, model);

    auto valid = [](const DwgPoint3& p) { return Finite(p) && std::fabs(p.x) < 1e20 && std::fabs(p.y) < 1e20; };
    bool headerSet = d_.hasExtMin && d_.hasExtMax && valid(d_.extMin) && valid(d_.extMax) &&
                     d_.extMin.x <= d_.extMax.x && d_.extMin.y <= d_.extMax.y;
    if (headerSet) {
        d_.extentsMin = d_.extMin;
        d_.extentsMax = d_.extMax;
        // Extents saved before the last edit may miss entities: grow them.
        if (!model.empty) {
            d_.extentsMin.x = std::min(d_.extentsMin.x, model.minX);
            d_.extentsMin.y = std::min(d_.extentsMin.y, model.minY);
            d_.extentsMax.x = std::max(d_.extentsMax.x, model.maxX);
            d_.extentsMax.y = std::max(d_.extentsMax.y, model.maxY);
        }
    } else if (!model.empty) {
        d_.extentsMin = DwgPoint3{model.minX, model.minY, 0.0};
        d_.extentsMax = DwgPoint3{model.maxX, model.maxY, 0.0};
    }
}

bool Decoder::Run(std::string& error)
{
    Object o;
    bool sawSection = false;
    bool outside = false;  // within a run of objects outside any section
    while (true) {
        std::string_view name;
        if (haveStraySection_) {
            o = std::move(straySection_);
            haveStraySection_ = false;
            for (const CDxfGroup& g : o.groups) {
                if (g.code == 2) {
                    name = g.text;
                    break;
                }
            }
            Warn("the " + std::string(name) + " section has no \"0 SECTION\" before it", o.where);
        } else {
            if (!ReadObject(o)) {
                // A drawing ends with EOF: without it, the file may have been cut short
                // between two sections.
                if (sawSection && !reader_.Failed() && !stopReported_)
                    Warn("the file ends without EOF", reader_.Where());
                break;
            }
            if (o.type == "EOF")
                break;
            if (o.type != "SECTION") {
                if (!sawSection) {
                    error = "not a DXF drawing";
                    return false;
                }
                if (!outside)
                    Warn(std::string(o.type) +
                             " outside any section left out (and what follows it up to the next section)",
                         o.where);
                outside = true;
                continue;
            }
            name = TextOf(o, 2);
        }
        sawSection = true;
        outside = false;
        if (name == "HEADER") {
            ReadHeader(o);
            SkipSection(name);
        } else if (name == "TABLES") {
            ReadTables();
        } else if (name == "BLOCKS") {
            ReadBlocks();
        } else if (name == "ENTITIES") {
            ReadEntities();
        } else if (KnownSection(name)) {
            SkipSection(name);
        } else {
            const std::size_t where = o.where;
            const std::size_t skipped = SkipSection(name.empty() ? std::string_view("unnamed") : name);
            if (!name.empty())
                Warn("unknown section " + Ansi(name) + " left out", where);
            else if (skipped > 0)
                Warn("section without a name left out", where);
        }
    }
    if (!sawSection) {
        error = "not a DXF drawing";
        return false;
    }
    if (reader_.Failed() && !stopReported_)
        Warn("reading stops: " + reader_.ErrorReason(), reader_.Where());
    if (d_.layers.empty())
        LayerIndex("0");
    ResolveBlocks();
    ComputeExtents();
    return true;
}

}  // namespace

bool LooksLikeDwg(std::string_view data)
{
    if (data.size() < 6)
        return false;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (data.substr(0, 2) == "AC") {
        // "AC1015" and the other release marks, and the early "AC1.50", "AC2.10".
        std::string_view rest = data.substr(2, 4);
        return std::all_of(rest.begin(), rest.end(), [&](char c) { return digit(c) || c == '.'; });
    }
    return data.substr(0, 5) == "MC0.0";
}

bool DecodeDxf(std::string_view data, CDxfDrawing& drawing, std::string& error)
{
    drawing = CDxfDrawing{};
    if (LooksLikeDwg(data)) {
        error = "is a DWG drawing";
        return false;
    }
    Decoder decoder(data, drawing);
    if (!decoder.Run(error)) {
        drawing = CDxfDrawing{};
        return false;
    }
    return true;
}
