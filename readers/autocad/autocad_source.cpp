// The AutoCAD drawing source: layers and their styles, the scale and coordinate rule,
// entity conversion by type, polylines (regions, runs and bulge arcs, polyface
// outlines from model/polyface_outline), the merge of named regions, and block
// definitions.
#include "readers/autocad/autocad_source.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>

#include "model/file_moniker.h"
#include "model/nocase.h"
#include "model/polyface_outline.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The AutoCAD colour index palette, RRGGBB, as the program has always shown it.
constexpr std::uint32_t kAciRgb[256] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0xFF8080, 0xA60000, 0xA65252, 0x800000, 0x804040,  // 0
    0x4A0000, 0x4A2424, 0x240000, 0x241212, 0xFF4000, 0xFF9E80, 0xA62900, 0xA66652,
    0x801F00, 0x805040, 0x4A1200, 0x4A2E24, 0x244C00, 0x241712, 0xFF8000, 0xFFBF80,  // 16
    0xA65200, 0xA67A52, 0x804000, 0x805E40, 0x4A2400, 0x4A3824, 0x241200, 0x241C12,
    0xFFBF00, 0xFFDE80, 0xA67A00, 0xA68F52, 0x805E00, 0x806E40, 0x4A3800, 0x4A4224,  // 32
    0x241C00, 0x242112, 0xFFFF00, 0xFFFF80, 0xA6A600, 0xA6A652, 0x808000, 0x808040,
    0x4A4A00, 0x4A4A24, 0x242400, 0x242412, 0xBFFF00, 0xDEFF80, 0x7AA600, 0x8FA652,  // 48
    0x5E8000, 0x708040, 0x384A00, 0x424A24, 0x1C2400, 0x212412, 0x80FF00, 0xBFFF80,
    0x52A600, 0x7AA652, 0x408000, 0x5E8040, 0x244A00, 0x384A24, 0x122400, 0x1C2412,  // 64
    0x40FFFF, 0x9EFF80, 0x29A600, 0x66A652, 0x1F8000, 0x4F8040, 0x124A00, 0x2E4A24,
    0x082400, 0x172412, 0x00FF00, 0x80FF80, 0x00A600, 0x52A652, 0x008000, 0x408040,  // 80
    0x004A00, 0x244A24, 0x002400, 0x122412, 0x00FF40, 0x80FF9E, 0x00A629, 0x52A666,
    0x00801F, 0x40804F, 0x004A12, 0x244A2E, 0x002408, 0x122417, 0x00FF80, 0x80FFBF,  // 96
    0x00A652, 0x52A67A, 0x008040, 0x40805E, 0x004A24, 0x244A38, 0x002412, 0x12241C,
    0x00FFBF, 0x80FFDE, 0x00A67A, 0x52A68F, 0x00805E, 0x40806E, 0x004A38, 0x244A42,  // 112
    0x00241C, 0x122421, 0x00FFFF, 0x80FFFF, 0x00A6A6, 0x52A6A6, 0x008080, 0x408080,
    0x004A4A, 0x244A4A, 0x002424, 0x122424, 0x00BFFF, 0x80DEFF, 0x007AA6, 0x528FA6,  // 128
    0x005E80, 0x406E80, 0x00384A, 0x24424A, 0x001C24, 0x122124, 0x0080FF, 0x80BFFF,
    0x0052A6, 0x527AA6, 0x004080, 0x405E80, 0x00244A, 0x24384A, 0x001224, 0x121C24,  // 144
    0x0040FF, 0x809EFF, 0x0029A6, 0x5266A6, 0x001F80, 0x404F80, 0x00124A, 0x242E4A,
    0x000824, 0x121724, 0x0000FF, 0x8080FF, 0x0000A6, 0x5252A6, 0x000080, 0x404080,  // 160
    0x00004A, 0x24244A, 0x000024, 0x121224, 0x4000FF, 0x9E80FF, 0x2900A6, 0x6652A6,
    0x1F0080, 0x4F4080, 0x12004A, 0x2E244A, 0x080024, 0x171224, 0x8000FF, 0xBF80FF,  // 176
    0x5200A6, 0x7A52A6, 0x400080, 0x5E4080, 0x24004A, 0x38244A, 0x120024, 0x1C1224,
    0xBF00FF, 0xDE80FF, 0x7A00A6, 0x8F52A6, 0x5E0080, 0x6E4080, 0x38004A, 0x42244A,  // 192
    0x1C0024, 0x211224, 0xFF00FF, 0xFF80FF, 0xA600A6, 0xA652A6, 0x800080, 0x804080,
    0x4A004A, 0x4A244A, 0x240024, 0x241224, 0xFF00BF, 0xFF80DE, 0xA6007A, 0xA6528F,  // 208
    0x80005E, 0x80406E, 0x4A0038, 0x4A2442, 0x24001C, 0x241221, 0xFF0080, 0xFF80BF,
    0xA60052, 0xA6527A, 0x800040, 0x80405E, 0x4A0024, 0x4A2438, 0x240012, 0x24121C,  // 224
    0xFF0040, 0xFF809E, 0xA60029, 0xA65266, 0x80001F, 0x80404F, 0x4A0012, 0x4A242E,
    0x240008, 0x241217, 0x545454, 0x757575, 0x969696, 0xBABABA, 0xDBDBDB, 0xFFFFFF,  // 240
};

std::uint16_t Abs16(std::int16_t v)
{
    return static_cast<std::uint16_t>(v < 0 ? -static_cast<int>(v) : v);
}

// Reads the records of one entity sequence with one record of look-ahead; records the
// library does not deliver are skipped.
class RecordWalk {
public:
    RecordWalk(DwgHandle d, int block) : drawing_(d), block_(block) {}

    bool Next(DwgEntityRecord& r)
    {
        if (pushed_) {
            pushed_ = false;
            r = back_;
            return true;
        }
        while (true) {
            DwgEntity e = started_ ? dwgEntNext(drawing_) : dwgEntFirst(drawing_, block_);
            started_ = true;
            if (e == 0)
                return false;
            if (dwgEntGet(drawing_, e, &r) == 0)
                return true;
        }
    }
    void PushBack(const DwgEntityRecord& r)
    {
        back_ = r;
        pushed_ = true;
    }

private:
    DwgHandle drawing_;
    int block_;
    bool started_ = false;
    bool pushed_ = false;
    DwgEntityRecord back_;
};

std::uint8_t TypeOf(const DwgEntityRecord& r)
{
    return r.Get<std::uint8_t>(DwgField::Type);
}

bool IsVertexType(std::uint8_t t)
{
    return t == DwgType::Vertex || t == DwgType::PolyfaceVertex;
}

bool IsCountedType(std::uint8_t t)
{
    switch (t) {
    case DwgType::Line:
    case DwgType::Point:
    case DwgType::Circle:
    case DwgType::Text:
    case DwgType::Arc:
    case DwgType::Trace:
    case DwgType::Solid:
    case DwgType::Insert:
    case DwgType::Polyline:
    case DwgType::Face3D:
    case DwgType::Hatch: return true;
    default: return false;
    }
}

// Attribute flags: 1 invisible, 2 constant. AutoCAD shows an insert's attributes
// unless they are invisible; of a block's attribute definitions it shows only the
// constant ones (no attribute carries their value), since the values of the others
// come with each insert's own attributes.
bool ShownAttribute(std::uint8_t flags)
{
    return (flags & 1) == 0;
}
bool ShownDefinition(std::uint8_t flags)
{
    return (flags & 1) == 0 && (flags & 2) != 0;
}

// Field offsets of the three text-bearing records.
struct TextFields {
    DwgRecordField<double> height;
    DwgTextField value;
    DwgRecordField<double> rotation;
    DwgRecordField<std::uint8_t> hjust, vjust;
    DwgRecordField<DwgPoint3> align;
};
constexpr TextFields kTextFields{DwgField::TextHeight, DwgField::TextValue, DwgField::TextRotation,
                                 DwgField::TextHJust,  DwgField::TextVJust, DwgField::TextAlign};
constexpr TextFields kAttribFields{DwgField::AttribHeight, DwgField::AttribValue, DwgField::AttribRotation,
                                   DwgField::AttribHJust,  DwgField::AttribVJust, DwgField::AttribAlign};
constexpr TextFields kAttdefFields{DwgField::AttdefHeight, DwgField::AttdefDefault, DwgField::AttdefRotation,
                                   DwgField::AttdefHJust,  DwgField::AttdefVJust,   DwgField::AttdefAlign};

}  // namespace

std::uint32_t DwgColorRgb(int c)
{
    if (c < 0 || c > 255)
        return 0;
    std::uint32_t rgb = kAciRgb[c];
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::int32_t DwgStyleColor(int c)
{
    return c == 7 ? kForegroundColor : static_cast<std::int32_t>(DwgColorRgb(c));
}

std::int32_t DwgRound(double v)
{
    if (std::isnan(v))
        return 0;
    return TruncToInt32(v < 0 ? v - 0.5 : v + 0.5);
}

double DwgScaleForExtents(const double min[3], const double max[3])
{
    double m = 0.0;
    for (double v : {min[0], min[1], max[0], max[1], max[0] - min[0], max[1] - min[1]})
        m = std::max(m, std::fabs(v));
    double scale = 1.0;
    if (!std::isfinite(m) || m <= 0.0)
        return scale;
    // The bound on scale keeps denormal extents from running it to infinity.
    while (m < 100000000.0 && scale * m < 100000000.0 && scale < 1e300)
        scale *= 10.0;
    return scale;
}

std::string DwgNameFromString(std::string_view s)
{
    std::size_t eq = s.find('=');
    if (eq != std::string_view::npos)
        s.remove_prefix(eq + 1);
    auto skipBlanks = [](std::string_view& t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
            t.remove_prefix(1);
    };
    auto findQuote = [](std::string_view t) {
        for (char q : {'\'', '`', '"'}) {
            std::size_t at = t.find(q);
            if (at != std::string_view::npos)
                return at;
        }
        return std::string_view::npos;
    };
    std::size_t first = findQuote(s);
    if (first == std::string_view::npos) {
        skipBlanks(s);
        return std::string(s);
    }
    std::string name;
    while (!s.empty()) {
        std::size_t at = findQuote(s);
        if (at == std::string_view::npos)
            break;
        char quote = s[at];
        s.remove_prefix(at + 1);
        skipBlanks(s);
        std::size_t close = s.find(quote);
        std::size_t n = close == std::string_view::npos ? s.size() : close;
        name.append(s.substr(0, n));
        s.remove_prefix(n);
        if (!s.empty())
            s.remove_prefix(1);  // the closing quote
        if (!s.empty() && s.front() == ',')
            s.remove_prefix(1);
    }
    return name;
}

std::string DwgEntityName(DwgNameRule rule, const DwgEntityRecord& r, std::string_view eed, std::int16_t appId,
                          std::string_view layerName)
{
    switch (rule) {
    case DwgNameRule::Layer: return std::string(layerName);
    case DwgNameRule::Handle: {
        std::uint64_t handle = r.Get<std::uint64_t>(DwgField::Handle);
        std::string digits;
        for (; handle != 0; handle >>= 4)
            digits.insert(digits.begin(), "0123456789ABCDEF"[handle & 0xF]);
        return digits;
    }
    case DwgNameRule::ExtendedData:
    case DwgNameRule::ExtendedDataOrAttribute: break;
    }
    return appId >= 0 ? DwgFeatureName(eed, appId) : std::string();
}

std::string DwgFeatureName(std::string_view eed, std::int16_t appId)
{
    std::size_t i = 0;
    int depth = 0;
    bool inApp = false;
    auto have = [&](std::size_t n) { return eed.size() - i >= n; };
    while (i < eed.size()) {
        auto code = static_cast<std::uint8_t>(eed[i++]);
        switch (code) {
        case DwgEed::String: {
            if (!have(1))
                return {};
            std::size_t n = static_cast<std::uint8_t>(eed[i++]);
            if (!have(n))
                return {};
            if (inApp && depth == 0)
                return DwgNameFromString(eed.substr(i, n));
            i += n;
            break;
        }
        case DwgEed::AppId: {
            if (!have(2))
                return {};
            std::int16_t id = 0;
            std::memcpy(&id, eed.data() + i, 2);
            i += 2;
            if (inApp && id != appId)
                return {};  // the naming application's data end without a string
            inApp = id == appId;
            depth = 0;
            break;
        }
        case DwgEed::Control:
            if (!have(1))
                return {};
            if (eed[i++] == 0)
                ++depth;
            else if (depth > 0)
                --depth;
            break;
        case DwgEed::Layer:
            if (!have(2))
                return {};
            i += 2;
            break;
        case DwgEed::Chunk: {
            if (!have(1))
                return {};
            std::size_t n = static_cast<std::uint8_t>(eed[i++]);
            if (!have(n))
                return {};
            i += n;
            break;
        }
        case DwgEed::Handle:
            if (!have(8))
                return {};
            i += 8;
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            if (!have(24))
                return {};
            i += 24;
            break;
        case 40:
        case 41:
        case 42:
            if (!have(8))
                return {};
            i += 8;
            break;
        case DwgEed::Int16:
            if (!have(2))
                return {};
            i += 2;
            break;
        case DwgEed::Int32:
            if (!have(4))
                return {};
            i += 4;
            break;
        default: return {};  // any other code ends the data
        }
    }
    return {};
}

// Turns records into map objects for one sequence: the drawing (base point 0) or a
// block definition (its base point, "by block" meaning the block's colour).
class CAutoCadSource::Converter {
public:
    Converter(CAutoCadSource& src, RecordWalk& walk, const CDwgBlock* block, const DwgPoint3& base)
        : src_(src),
          walk_(walk),
          block_(block),
          base_(base)
    {}

    // The object of record r (consuming the vertices or attributes that follow it), or
    // null when the record gives none. isRegion tells whether a polyline became a region.
    std::unique_ptr<CMapObject> Convert(const DwgEntityRecord& r, const std::string& name, bool& isRegion);

    // The value of the NAME attribute of the last insert converted (the first such
    // attribute); empty when it had none.
    const std::string& AttributeName() const { return attributeName_; }

    // Work areas reserved for the longest vertex sequence.
    void Reserve(std::size_t vertices)
    {
        plain_.reserve(vertices);
        faces_.reserve(vertices);
    }

private:
    struct Vertex {
        DwgPoint3 p;
        double bulge = 0.0;
        std::int16_t color = 256;
    };

    POINT Pt(double x, double y) const
    {
        return {DwgRound(src_.scale * (x - base_.x)), DwgRound(src_.scale * (y - base_.y))};
    }
    POINT Pt(const DwgPoint3& p) const { return Pt(p.x, p.y); }
    std::int32_t Len(double v) const { return DwgRound(src_.scale * v); }

    int ResolveColor(const DwgEntityRecord& r) const;
    static CAttrList PenFill(int c, bool fill);

    std::unique_ptr<CMapObject> Text(const DwgEntityRecord& r, const TextFields& f, int color, bool tagged) const;
    std::unique_ptr<CMapObject> Corners(const DwgEntityRecord& r, int color, std::uint8_t type) const;
    std::unique_ptr<CMapObject> Arc(const DwgEntityRecord& r, int color) const;
    std::unique_ptr<CMapObject> Insert(const DwgEntityRecord& r, int color);
    std::unique_ptr<CMapObject> Polyline(const DwgEntityRecord& r, int color, const std::string& name, bool& isRegion);
    std::unique_ptr<CMapObject> Hatch(const DwgEntityRecord& r, int color, const std::string& name, bool& isRegion);
    std::unique_ptr<CMapObject> BulgeArc(const Vertex& a, const Vertex& b) const;
    std::unique_ptr<CMapObject> Runs(const CAttrList& style);
    std::unique_ptr<CMapObject> PolyfaceOutline(const CAttrList& style);

    CAutoCadSource& src_;
    RecordWalk& walk_;
    const CDwgBlock* block_;
    DwgPoint3 base_;
    std::vector<Vertex> plain_;
    std::vector<CPolyfaceFace> faces_;
    std::string attributeName_;
};

int CAutoCadSource::Converter::ResolveColor(const DwgEntityRecord& r) const
{
    int c = r.Get<std::int16_t>(DwgField::Color);
    std::size_t layer = r.Get<std::uint16_t>(DwgField::Layer);
    if (block_ && c == 0) {
        c = block_->color;
        layer = block_->layer;
    }
    if (c == 256 && layer < src_.layerRecords.size())
        c = Abs16(src_.layerRecords[layer].Get<std::int16_t>(DwgLayerField::Color));
    return c;
}

CAttrList CAutoCadSource::Converter::PenFill(int c, bool fill)
{
    CAttrList a;
    if (c < 0 || c > 255)
        return a;
    const std::int32_t rgb = DwgStyleColor(c);
    a.SetColor(AttrKey::PenColor, rgb);
    if (fill)
        a.SetColor(AttrKey::FillColor, rgb);
    return a;
}

std::unique_ptr<CMapObject> CAutoCadSource::Converter::Text(const DwgEntityRecord& r, const TextFields& f, int color,
                                                            bool tagged) const
{
    const double h = r.Get<double>(f.height);
    const double rot = r.Get<double>(f.rotation);
    const int hj = r.Get<std::uint8_t>(f.hjust);
    const int vj = r.Get<std::uint8_t>(f.vjust);
    DwgPoint3 anchor = r.GetPoint(DwgField::Point);
    if ((hj == 3 || hj == 5) && vj == 0) {
        // Aligned and fitted texts run along the baseline from the insertion point to
        // the alignment point: centred, they are anchored halfway between the two.
        const DwgPoint3 end = r.GetPoint(f.align);
        anchor.x = 0.5 * (anchor.x + end.x);
        anchor.y = 0.5 * (anchor.y + end.y);
    } else if (hj != 0 || vj != 0) {
        anchor = r.GetPoint(f.align);
        if (hj == 4 || vj == 2) {
            // The middle of the text: move down to its baseline.
            anchor.x += 0.5 * h * std::sin(rot);
            anchor.y -= 0.5 * h * std::cos(rot);
        }
    }
    std::unique_ptr<CMapText> t;
    if (tagged)
        t = std::make_unique<CMapTaggedText>();
    else
        t = std::make_unique<CMapText>();
    const POINT p = Pt(anchor);
    t->x = p.x;
    t->y = p.y;
    t->text = r.GetText(f.value);
    CFontSpec& font = t->font;
    font.height = 0;
    static constexpr std::int16_t kVAlign[4] = {vaBaseline, vaBottom, vaBaseline, vaTop};
    static constexpr std::int16_t kHAlign[6] = {haLeft, haCenter, haRight, haCenter, haCenter, haCenter};
    font.vAlign = vj < 4 ? kVAlign[vj] : std::int16_t{vaBaseline};
    font.hAlign = hj < 6 ? kHAlign[hj] : std::int16_t{haLeft};
    if (hj == 4)
        font.vAlign = vaBaseline;
    font.angle = TruncToInt32(rot / kPi * 1800.0);
    font.color = color == 7 ? static_cast<std::uint32_t>(kForegroundColor) : DwgColorRgb(color) | 0x02000000u;
    font.faceName.clear();
    t->height = DwgRound(src_.scale * h * 1.33);
    t->ComputeBounds();
    return t;
}

// SOLID and TRACE are outlined through corners 1, 2, 4, 3 (the order in which AutoCAD
// fills them); 3DFACE through 1, 2, 3, 4. Corner 1 is left out when it equals corner 2,
// corner 4 when it equals corner 3, and the outline closes unless it already ends
// where it starts.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Corners(const DwgEntityRecord& r, int color,
                                                               std::uint8_t type) const
{
    const POINT c1 = Pt(r.GetPoint(DwgField::Corner1));
    const POINT c2 = Pt(r.GetPoint(DwgField::Corner2));
    const POINT c3 = Pt(r.GetPoint(DwgField::Corner3));
    const POINT c4 = Pt(r.GetPoint(DwgField::Corner4));
    auto same = [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; };
    std::vector<POINT> pts;
    pts.reserve(5);
    const bool keep1 = !same(c1, c2);
    const bool keep4 = !same(c4, c3);
    if (keep1)
        pts.push_back(c1);
    pts.push_back(c2);
    if (type == DwgType::Face3D) {
        pts.push_back(c3);
        if (keep4)
            pts.push_back(c4);
    } else {
        if (keep4)
            pts.push_back(c4);
        pts.push_back(c3);
    }
    if (!same(pts.front(), pts.back()))
        pts.push_back(pts.front());
    if (type == DwgType::Trace) {
        auto line = std::make_unique<CMapPolyline>();
        line->points = std::move(pts);
        line->SetAttrs(PenFill(color, false));
        line->ComputeBounds();
        return line;
    }
    auto region = std::make_unique<CMapRegion>();
    region->points = std::move(pts);
    region->SetAttrs(PenFill(color, true));
    region->ComputeBounds();
    return region;
}

// Arc angles are stored counterclockwise whatever $ANGDIR says ($ANGDIR governs only how
// angles are entered and shown), so they are taken as they stand.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Arc(const DwgEntityRecord& r, int color) const
{
    const DwgPoint3 c = r.GetPoint(DwgField::Point);
    const double radius = r.Get<double>(DwgField::Radius);
    const double a0 = r.Get<double>(DwgField::ArcStart);
    const double a1 = r.Get<double>(DwgField::ArcEnd);
    auto arc = std::make_unique<CMapArc>();
    const POINT s = Pt(c.x + radius * std::cos(a0), c.y + radius * std::sin(a0));
    const POINT e = Pt(c.x + radius * std::cos(a1), c.y + radius * std::sin(a1));
    const POINT cp = Pt(c);
    arc->startX = s.x, arc->startY = s.y;
    arc->endX = e.x, arc->endY = e.y;
    arc->centerX = cp.x, arc->centerY = cp.y;
    arc->radius = Len(radius);
    arc->startAngle = a0;
    arc->endAngle = a1;
    arc->SetAttrs(PenFill(color, false));
    arc->ComputeBounds();
    return arc;
}

std::unique_ptr<CMapObject> CAutoCadSource::Converter::Insert(const DwgEntityRecord& r, int color)
{
    auto ref = std::make_unique<CMapBlockRef>();
    const std::int32_t index = r.Get<std::int32_t>(DwgField::InsertBlock);
    if (index >= 0 && static_cast<std::size_t>(index) < src_.blocks.size())
        ref->SetBlock(src_.blocks[static_cast<std::size_t>(index)].get());
    ref->SetInsertionPoint(Pt(r.GetPoint(DwgField::Point)));
    ref->SetScaleRotation(r.Get<double>(DwgField::InsertScaleX), r.Get<double>(DwgField::InsertScaleY),
                          r.Get<double>(DwgField::InsertRotation));
    ref->SetArray(r.Get<std::int16_t>(DwgField::InsertColumns), r.Get<std::int16_t>(DwgField::InsertRows),
                  src_.scale * r.Get<double>(DwgField::InsertColumnSpacing),
                  src_.scale * r.Get<double>(DwgField::InsertRowSpacing));
    ref->SetAttrs(PenFill(color, true));
    if (r.Get<std::int16_t>(DwgField::InsertAttribs) != 0) {
        DwgEntityRecord a;
        while (walk_.Next(a)) {
            const std::uint8_t t = TypeOf(a);
            if (t == DwgType::SequenceEnd)
                break;
            if (t != DwgType::Attribute) {
                walk_.PushBack(a);
                break;
            }
            // The NAME attribute names the insert, shown or not: it is data.
            if (attributeName_.empty() && EqualNoCase(a.GetText(DwgField::AttribTag), "NAME"))
                attributeName_ = a.GetText(DwgField::AttribValue);
            if (!ShownAttribute(a.Get<std::uint8_t>(DwgField::AttribFlags)))
                continue;
            ref->AddChild(Text(a, kAttribFields, ResolveColor(a), true));
            auto* tagged = static_cast<CMapTaggedText*>(ref->children.back().get());
            tagged->tagText = a.GetText(DwgField::AttribTag);
            tagged->tagWord = a.Get<std::uint8_t>(DwgField::AttribFlags);
        }
    }
    ref->ComputeBounds();
    return ref;
}

std::unique_ptr<CMapObject> CAutoCadSource::Converter::BulgeArc(const Vertex& a, const Vertex& b) const
{
    const double bulge = a.bulge;
    DwgPoint3 p0 = a.p, p1 = b.p;
    if (bulge < 0)
        std::swap(p0, p1);
    const double theta = 4.0 * std::atan(std::fabs(bulge));
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double half = std::sin(theta / 2.0);
    const double r = half != 0.0 ? (d / 2.0) / half : 0.0;
    const double phi = std::atan2(dy, dx) + (kPi - theta) / 2.0;
    const double cx = p0.x + r * std::cos(phi), cy = p0.y + r * std::sin(phi);
    auto arc = std::make_unique<CMapArc>();
    const POINT s = Pt(p0), e = Pt(p1), c = Pt(cx, cy);
    arc->startX = s.x, arc->startY = s.y;
    arc->endX = e.x, arc->endY = e.y;
    arc->centerX = c.x, arc->centerY = c.y;
    arc->radius = Len(r);
    arc->startAngle = std::atan2(p0.y - cy, p0.x - cx);
    double end = arc->startAngle + theta;
    for (int k = 0; k < 4 && end >= 2.0 * kPi; ++k)
        end -= 2.0 * kPi;
    arc->endAngle = end;
    arc->ComputeBounds();
    return arc;
}

// An open (or unnamed closed) polyline: straight runs as one polyline of parts, each
// bulged segment as an arc.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Runs(const CAttrList& style)
{
    auto line = std::make_unique<CMapPolyline>();
    line->points.reserve(plain_.size());
    std::vector<std::unique_ptr<CMapObject>> arcs;
    std::size_t runStart = 0;
    auto endRun = [&]() {
        const std::size_t len = line->points.size() - runStart;
        if (len == 1)
            line->points.pop_back();
        else if (len >= 2)
            line->partCounts.push_back(static_cast<std::int32_t>(len));
        runStart = line->points.size();
    };
    const std::size_t n = plain_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& v = plain_[i];
        if (!(line->points.empty() && v.bulge != 0.0))
            line->points.push_back(Pt(v.p));
        if (v.bulge != 0.0 && i + 1 < n) {
            endRun();
            arcs.push_back(BulgeArc(v, plain_[i + 1]));
        }
    }
    endRun();
    if (line->partCounts.size() <= 1)
        line->partCounts.clear();
    if (line->points.size() < 2)
        line.reset();
    if (line) {
        if (!style.IsEmpty())
            line->SetAttrs(style);
        line->ComputeBounds();
    }
    if (arcs.empty())
        return line;
    auto group = std::make_unique<CMapGroup>();
    for (auto& a : arcs) {
        if (!style.IsEmpty())
            a->SetAttrs(style);
        group->AddChild(std::move(a));
    }
    if (line)
        group->AddChild(std::move(line));
    if (group->children.size() == 1)
        return std::move(group->children.front());
    if (!style.IsEmpty())
        group->SetAttrs(style);
    return group;
}

// The outline of a polyface mesh (PolyfaceOutline), as one polyline of parts.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::PolyfaceOutline(const CAttrList& style)
{
    std::vector<CPointD> vertices;
    vertices.reserve(plain_.size());
    for (const Vertex& v : plain_)
        vertices.push_back({v.p.x, v.p.y});
    const std::vector<std::vector<std::int32_t>> parts = ::PolyfaceOutline(vertices, faces_);
    auto line = std::make_unique<CMapPolyline>();
    for (const std::vector<std::int32_t>& part : parts) {
        for (std::int32_t v : part)
            line->points.push_back(Pt(plain_[static_cast<std::size_t>(v - 1)].p));
        line->partCounts.push_back(static_cast<std::int32_t>(part.size()));
    }
    if (line->points.empty())
        return nullptr;
    if (line->partCounts.size() == 1)
        line->partCounts.clear();
    if (!style.IsEmpty())
        line->SetAttrs(style);
    line->ComputeBounds();
    return line;
}

std::unique_ptr<CMapObject> CAutoCadSource::Converter::Polyline(const DwgEntityRecord& r, int color,
                                                                const std::string& name, bool& isRegion)
{
    const std::int16_t flags = r.Get<std::int16_t>(DwgField::PolylineFlags);
    plain_.clear();
    faces_.clear();
    DwgEntityRecord v;
    while (walk_.Next(v)) {
        const std::uint8_t t = TypeOf(v);
        if (t == DwgType::SequenceEnd)
            break;
        if (!IsVertexType(t)) {
            walk_.PushBack(v);
            break;
        }
        const std::uint8_t vf = v.Get<std::uint8_t>(DwgField::VertexFlags);
        if ((vf & 128) != 0 && (vf & 64) == 0) {
            faces_.push_back(
                {{v.Get<std::int16_t>(DwgField::VertexFace1), v.Get<std::int16_t>(DwgField::VertexFace2),
                  v.Get<std::int16_t>(DwgField::VertexFace3), v.Get<std::int16_t>(DwgField::VertexFace4)}});
            continue;
        }
        plain_.push_back(
            {v.GetPoint(DwgField::Point), v.Get<double>(DwgField::VertexBulge), v.Get<std::int16_t>(DwgField::Color)});
    }

    // The first vertex's own colour styles the polyline; inside a block definition its
    // "by block" is the block's colour, as for every other entity there.
    CAttrList style;
    int vertexColor = plain_.empty() ? 256 : plain_.front().color;
    if (block_ && vertexColor == 0)
        vertexColor = block_->color;
    if (static_cast<std::int16_t>(color) < 256 && vertexColor >= 0 && vertexColor <= 255)
        style.SetColor(AttrKey::PenColor, DwgStyleColor(vertexColor));

    if (!faces_.empty())
        return PolyfaceOutline(style);

    const bool closed = (flags & 1) != 0 || (flags & 64) != 0;
    if (closed && !name.empty()) {
        if (plain_.empty())
            return nullptr;
        auto region = std::make_unique<CMapRegion>();
        region->points.reserve(plain_.size() + 1);
        for (const Vertex& p : plain_)
            region->points.push_back(Pt(p.p));
        region->points.push_back(region->points.front());
        if (!style.IsEmpty()) {
            style.SetColor(AttrKey::FillColor, -1);
            region->SetAttrs(style);
        }
        region->ComputeBounds();
        isRegion = true;
        return region;
    }
    return Runs(style);
}

// A hatch is a region of one part per boundary loop: the loops inside others are its
// holes and islands, as the alternate fill rule draws them. A solid hatch is filled
// in its colour; a pattern hatch is drawn as its outline (the model has no pattern of
// lines to fill it with), so that a shade still fills it. Named, it joins the areas
// of the same name as a named closed polyline does.
std::unique_ptr<CMapObject> CAutoCadSource::Converter::Hatch(const DwgEntityRecord& r, int color,
                                                             const std::string& name, bool& isRegion)
{
    auto region = std::make_unique<CMapRegion>();
    std::uint16_t loop = 0;
    std::size_t partStart = 0;
    auto closePart = [&]() {
        if (region->points.size() == partStart)
            return;
        region->points.push_back(region->points[partStart]);
        region->partCounts.push_back(static_cast<std::int32_t>(region->points.size() - partStart));
    };
    DwgEntityRecord v;
    while (walk_.Next(v)) {
        const std::uint8_t t = TypeOf(v);
        if (t == DwgType::SequenceEnd)
            break;
        if (t != DwgType::Vertex) {
            walk_.PushBack(v);
            break;
        }
        const std::uint16_t vertexLoop = v.Get<std::uint16_t>(DwgField::VertexLoop);
        if (vertexLoop != loop) {
            closePart();
            partStart = region->points.size();
            loop = vertexLoop;
        }
        region->points.push_back(Pt(v.GetPoint(DwgField::Point)));
    }
    closePart();
    if (region->points.empty())
        return nullptr;
    if (region->partCounts.size() == 1)
        region->partCounts.clear();
    CAttrList style = PenFill(color, true);
    if ((r.Get<std::int16_t>(DwgField::HatchFlags) & 1) == 0 && !style.IsEmpty())
        style.SetColor(AttrKey::FillColor, -1);
    region->SetAttrs(style);
    region->ComputeBounds();
    isRegion = !name.empty();
    return region;
}

std::unique_ptr<CMapObject> CAutoCadSource::Converter::Convert(const DwgEntityRecord& r, const std::string& name,
                                                               bool& isRegion)
{
    isRegion = false;
    attributeName_.clear();
    const std::uint8_t type = TypeOf(r);
    const int color = ResolveColor(r);
    switch (type) {
    case DwgType::Line: {
        auto line = std::make_unique<CMapPolyline>();
        line->points = {Pt(r.GetPoint(DwgField::Point)), Pt(r.GetPoint(DwgField::LineEnd))};
        line->SetAttrs(PenFill(color, false));
        line->ComputeBounds();
        return line;
    }
    case DwgType::Point: return std::make_unique<CMapPoint>(Pt(r.GetPoint(DwgField::Point)));
    case DwgType::Circle: {
        auto circle = std::make_unique<CMapEllipse>();
        const POINT c = Pt(r.GetPoint(DwgField::Point));
        circle->centerX = c.x;
        circle->centerY = c.y;
        circle->radiusX = circle->radiusY = Len(r.Get<double>(DwgField::Radius));
        circle->SetAttrs(PenFill(color, false));
        circle->ComputeBounds();
        return circle;
    }
    case DwgType::Text: return Text(r, kTextFields, color, false);
    case DwgType::Arc: return Arc(r, color);
    case DwgType::Trace:
    case DwgType::Solid:
    case DwgType::Face3D: return Corners(r, color, type);
    case DwgType::Insert: return Insert(r, color);
    case DwgType::Attribute: {
        if (!ShownAttribute(r.Get<std::uint8_t>(DwgField::AttribFlags)))
            return nullptr;
        auto t = Text(r, kAttribFields, color, true);
        auto* tagged = static_cast<CMapTaggedText*>(t.get());
        tagged->tagText = r.GetText(DwgField::AttribTag);
        tagged->tagWord = r.Get<std::uint8_t>(DwgField::AttribFlags);
        return t;
    }
    case DwgType::AttributeDef: {
        if (!block_ || !ShownDefinition(r.Get<std::uint8_t>(DwgField::AttdefFlags)))
            return nullptr;
        auto t = Text(r, kAttdefFields, color, true);
        auto* tagged = static_cast<CMapTaggedText*>(t.get());
        tagged->tagText = r.GetText(DwgField::AttdefTag);
        tagged->tagWord = r.Get<std::uint8_t>(DwgField::AttdefFlags);
        return t;
    }
    case DwgType::Polyline: return Polyline(r, color, name, isRegion);
    case DwgType::Hatch: return Hatch(r, color, name, isRegion);
    default: return nullptr;
    }
}

CAutoCadSource::~CAutoCadSource()
{
    Close();
}

bool CAutoCadSource::Open(const std::string& spatialDataName)
{
    // The blocks of an open drawing are what its inserts point at: a second drawing
    // replaces the first rather than joining it.
    if (drawing || IsOpen())
        Close();
    failureReason.clear();
    // A drawing is one path; a pair of double quotes around it (the form the other
    // sources take their names in) is not part of it.
    std::string path = spatialDataName;
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    if (path.empty()) {
        failureReason = "no drawing named";
        return false;
    }
    dwgInit();
    std::string resolved;
    if (FAILED(ResolveFilePath(path, resolved))) {
        failureReason = path + " is not a file path";
        return false;
    }
    drawing = dwgLoad(resolved.c_str(), 0, &failureReason);
    if (!drawing)
        return false;
    dwgSetLayerFilter(drawing, 3);
    // What the drawing could not be read of. The library keeps the first ones and counts
    // the rest; the count is passed on as the source counts its own beyond its limit.
    std::size_t leftOut = 0;
    for (const DwgWarning& w : dwgWarnings(drawing, &leftOut)) {
        CReadWarning warning{w.reason, path, -1, -1};
        if (w.where != 0)
            (w.byteOffset ? warning.offset : warning.line) = static_cast<std::int64_t>(w.where);
        AddWarning(std::move(warning));
    }
    for (std::size_t i = 0; i < leftOut && Warnings().size() >= kMaxWarnings; ++i)
        AddWarning(CReadWarning{"", path, -1, -1});

    double mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    dwgGetExtents(drawing, 0, mn, mx);
    scale = DwgScaleForExtents(mn, mx);
    extent = {DwgRound(scale * mn[0]), DwgRound(scale * mn[1]), DwgRound(scale * mx[0]), DwgRound(scale * mx[1])};

    DwgHeaderBuffer buf;
    if (dwgGetHeaderVar(drawing, "$ANGDIR", &buf) == 0)
        angleClockwise = buf.Get<std::int16_t>(0);
    buf = DwgHeaderBuffer{};
    if (dwgGetHeaderVar(drawing, "$ANGBASE", &buf) == 0)
        angleBase = buf.Get<double>(0);
    buf = DwgHeaderBuffer{};
    if (dwgGetHeaderVar(drawing, "$AUNITS", &buf) == 0)
        angleUnits = buf.Get<std::int16_t>(0);

    const int layerCount = std::max(0, dwgLayerCount(drawing));
    layerRecords.assign(static_cast<std::size_t>(layerCount), DwgLayerRecord{});
    ReserveLayers(Layers().size() + static_cast<std::size_t>(layerCount));
    for (int i = 0; i < layerCount; ++i) {
        DwgLayerRecord& rec = layerRecords[static_cast<std::size_t>(i)];
        dwgLayerGet(drawing, i, &rec);
        CMapLayer layer(rec.GetText(DwgLayerField::Name));
        const std::int16_t c = rec.Get<std::int16_t>(DwgLayerField::Color);
        const std::int32_t rgb = DwgStyleColor(Abs16(c));
        layer.style.SetColor(AttrKey::PenColor, rgb);
        layer.style.SetColor(AttrKey::FillColor, rgb);
        // Frozen (1) and off layers are not drawn. Layers frozen only in new viewports
        // (2) or locked (4) are still drawn in model space, as AutoCAD shows them.
        const std::uint8_t flags = rec.Get<std::uint8_t>(DwgLayerField::Flags);
        if ((flags & 1) != 0 || c < 0)
            layer.visible = FALSE;
        AddLayer(std::move(layer));
    }

    nameAppId = -1;
    if (dwgAppidCount(drawing) != 0) {
        std::int16_t id = -1;
        if (dwgAppidFind(drawing, "ADE", &id) == 0 || dwgAppidFind(drawing, "ACAD", &id) == 0)
            nameAppId = id;
    }

    ReadEntities();
    MarkOpen();
    return true;
}

void CAutoCadSource::ReadEntities()
{
    // First pass: features per layer and the longest vertex sequence.
    std::vector<std::size_t> perLayer(Layers().size(), 0);
    std::size_t counted = 0, longest = 0, vertices = 0, faceVertices = 0;
    {
        RecordWalk walk(drawing, -1);
        DwgEntityRecord r;
        while (walk.Next(r)) {
            const std::uint8_t t = TypeOf(r);
            if (IsCountedType(t)) {
                const std::size_t layer = r.Get<std::uint16_t>(DwgField::Layer);
                if (layer < perLayer.size()) {
                    ++perLayer[layer];
                    ++counted;
                }
            } else if (t == DwgType::Vertex) {
                ++vertices;
            } else if (t == DwgType::PolyfaceVertex) {
                ++faceVertices;
            } else if (t == DwgType::SequenceEnd) {
                longest = std::max({longest, vertices, faceVertices});
                vertices = faceVertices = 0;
            }
        }
        longest = std::max({longest, vertices, faceVertices});
    }
    for (std::size_t i = 0; i < Layers().size(); ++i)
        EditLayer(i).features.reserve(perLayer[i]);

    // Block definitions: all exist before any is filled, so that inserts inside blocks
    // find theirs.
    const int blockCount = std::max(0, dwgBlockCount(drawing));
    blocks.clear();
    blocks.reserve(static_cast<std::size_t>(blockCount));
    for (int k = 0; k < blockCount; ++k)
        blocks.push_back(std::make_unique<CDwgBlock>());
    for (int k = 0; k < blockCount; ++k) {
        CDwgBlock& block = *blocks[static_cast<std::size_t>(k)];
        block.content = std::make_unique<CMapGroup>();
        RecordWalk walk(drawing, k);
        DwgEntityRecord r;
        DwgPoint3 base;
        std::unique_ptr<Converter> conv;
        while (walk.Next(r)) {
            const std::uint8_t t = TypeOf(r);
            if (t == DwgType::BlockStart && !conv) {
                base = r.GetPoint(DwgField::Point);
                block.layer = r.Get<std::uint16_t>(DwgField::Layer);
                block.color = r.Get<std::int16_t>(DwgField::Color);
                block.word = r.Get<std::uint16_t>(DwgField::Word);
                block.name = r.GetText(DwgField::BlockName);
                block.text = r.GetText(DwgField::BlockText);
                conv = std::make_unique<Converter>(*this, walk, &block, base);
                conv->Reserve(longest);
                continue;
            }
            if (!conv)
                continue;  // no block start: nothing to anchor the entities
            bool isRegion = false;
            if (auto obj = conv->Convert(r, std::string(), isRegion))
                block.content->AddChild(std::move(obj));
        }
    }
    if (counted == 0)
        return;

    // Second pass: convert, name and merge.
    dwgSetEEDFilter(drawing, 1);
    RECT running = kEmptyRect;
    RecordWalk walk(drawing, -1);
    Converter conv(*this, walk, nullptr, DwgPoint3{});
    conv.Reserve(longest);
    // Per layer: the features holding areas, by exact name.
    std::vector<std::unordered_map<std::string, std::vector<std::size_t>>> areas(Layers().size());
    DwgEntityRecord r;
    while (walk.Next(r)) {
        const std::size_t layerIndex = r.Get<std::uint16_t>(DwgField::Layer);
        std::string name = DwgEntityName(nameRule, r, DwgEedData(drawing, r), nameAppId,
                                         layerIndex < Layers().size() ? Layers()[layerIndex].name : std::string());
        bool isRegion = false;
        std::unique_ptr<CMapObject> obj = conv.Convert(r, name, isRegion);
        dwgEntFree(&r);
        if (name.empty() && nameRule == DwgNameRule::ExtendedDataOrAttribute)
            name = conv.AttributeName();
        if (!obj || layerIndex >= Layers().size())
            continue;
        CMapLayer& layer = EditLayer(layerIndex);
        GrowRect(running, obj->GetBounds());
        if (isRegion) {
            auto found = areas[layerIndex].find(name);
            if (found != areas[layerIndex].end() && !found->second.empty()) {
                const auto& region = static_cast<const CMapRegion&>(*obj);
                for (std::size_t at : found->second)
                    static_cast<CMapRegion&>(*layer.features[at].object).AppendRegion(region);
                continue;
            }
        }
        if (obj->IsArea())
            areas[layerIndex][name].push_back(layer.features.size());
        layer.AddFeature(std::move(obj), std::move(name));
    }
    extent = running;
}

void CAutoCadSource::Close()
{
    CSpatialDataSource::Close();
    blocks.clear();
    layerRecords.clear();
    if (drawing) {
        dwgFree(drawing);
        drawing = nullptr;
        dwgTerm();
    }
}
