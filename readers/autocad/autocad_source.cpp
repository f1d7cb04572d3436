// The AutoCAD drawing source: opening a drawing, its layers and their styles, the
// scale and coordinate rule, block definitions, and the reading of model space with
// the merge of named regions. Entities become map objects in autocad_convert.cpp,
// names come from autocad_names.cpp.
#include "readers/autocad/autocad_source.h"

#include <cmath>
#include <unordered_map>

#include "model/file_moniker.h"
#include "model/vertex_store.h"
#include "readers/autocad/autocad_source_priv.h"

using autocad_priv::Abs16;
using autocad_priv::RecordWalk;
using autocad_priv::TypeOf;

namespace {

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

// Types that count as features of their own. CountEntities reserves space by them, and
// ReadEntities skips model space when it finds none, so a type that Convert learns to draw belongs
// here too; otherwise a drawing holding nothing else would come out empty.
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

}  // namespace

// Gives the colour with red in the low byte, as Windows stores it: an entry of 0xFF4000 becomes
// 0x0040FF. An index outside 0 to 255 gives 0.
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

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. NaN is caught first because it has no
// integer value.
std::int32_t DwgRound(double v)
{
    if (std::isnan(v))
        return 0;
    return TruncToInt32(v < 0 ? v - 0.5 : v + 0.5);
}

// Finds the power of ten that brings the largest extent to 100000000 or just beyond, below
// 1000000000, so that 32-bit coordinates keep as many decimals as they can. An extent of 5000
// gives 100000, since 5000 times 10000 is still under the bound. Extents that are zero, infinite
// or already that large give 1.
double DwgScaleForExtents(const double min[3], const double max[3])
{
    double m = 0.0;
    // Width and height count as well: a drawing from -6 to 6 spans 12, though no coordinate goes
    // beyond 6.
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

CAutoCadSource::~CAutoCadSource()
{
    // Gives the library's drawing back here, while this class's members still exist.
    Close();
}

// Loads the drawing and then fills the source in a fixed order: scale, layers, naming application,
// entities. A false return leaves the cause in failureReason.
bool CAutoCadSource::Open(const std::string& spatialDataName)
{
    // The drawing's objects (block contents too), their vertices and the feature names
    // go into shared blocks.
    CVertexArena vertices;
    CVertexArena::Scope storing(vertices);
    // The blocks of an open drawing are what its inserts point at: a second drawing
    // replaces the first rather than joining it.
    if (drawing || IsOpen())
        Close();
    failureReason.clear();
    // A drawing is one path; a pair of double quotes around it (the form the other
    // sources take their names in) is not part of it.
    std::string path = spatialDataName;
    // The length test keeps a lone quote from serving as both ends. A pair with nothing between
    // leaves an empty path, which is refused below.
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
        // A position of 0 means that none is known, so line and offset keep their -1. Otherwise
        // the warning's kind decides which of the two is set.
        if (w.where != 0)
            (w.byteOffset ? warning.offset : warning.line) = static_cast<std::int64_t>(w.where);
        AddWarning(std::move(warning));
    }
    // These warnings are blank, so they are added just while the list is full, where they raise
    // the count without showing up as entries.
    for (std::size_t i = 0; i < leftOut && Warnings().size() >= kMaxWarnings; ++i)
        AddWarning(CReadWarning{"", path, -1, -1});

    double mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    dwgGetExtents(drawing, 0, mn, mx);
    // The scale must be set before an entity is read, because conversion uses it. Extents that the
    // library does not fill in stay zero and give a scale of 1.
    scale = DwgScaleForExtents(mn, mx);
    // A first value, which ReadModelSpace replaces with the bounds of the objects it converts. It
    // stays when model space has no features to read.
    extent = {DwgRound(scale * mn[0]), DwgRound(scale * mn[1]), DwgRound(scale * mx[0]), DwgRound(scale * mx[1])};

    DwgHeaderBuffer buf;
    if (dwgGetHeaderVar(drawing, "$ANGDIR", &buf) == 0)
        angleClockwise = buf.Get<std::int16_t>(0);
    // A fresh buffer keeps bytes of the previous variable from being read as part of this one. A
    // variable that is not found leaves its member as it was.
    buf = DwgHeaderBuffer{};
    if (dwgGetHeaderVar(drawing, "$ANGBASE", &buf) == 0)
        angleBase = buf.Get<double>(0);
    buf = DwgHeaderBuffer{};
    if (dwgGetHeaderVar(drawing, "$AUNITS", &buf) == 0)
        angleUnits = buf.Get<std::int16_t>(0);

    const int layerCount = std::max(0, dwgLayerCount(drawing));
    // Entities name their layer by index, so these records and the layers added below must both
    // keep the library's order.
    layerRecords.assign(static_cast<std::size_t>(layerCount), DwgLayerRecord{});
    ReserveLayers(Layers().size() + static_cast<std::size_t>(layerCount));
    for (int i = 0; i < layerCount; ++i) {
        DwgLayerRecord& rec = layerRecords[static_cast<std::size_t>(i)];
        dwgLayerGet(drawing, i, &rec);
        CMapLayer layer(rec.GetText(DwgLayerField::Name));
        const std::int16_t c = rec.Get<std::int16_t>(DwgLayerField::Color);
        // The sign merely tells whether the layer is on, so the colour is taken from the absolute
        // value.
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

    // ADE is preferred and ACAD is tried next. With neither, the -1 makes DwgEntityName return
    // empty names under the rules that use extended data.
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
    // Counting comes first, because its results size the lists used by the other two passes.
    // Blocks are read before model space, so inserts there refer to blocks that are already
    // filled.
    const EntityCounts counts = CountEntities();
    ReadBlocks(counts.longestSequence);
    if (counts.features != 0)
        ReadModelSpace(counts.longestSequence);
}

// A first pass over model space that converts nothing. It finds how many features each layer will
// need at most from the counted types, and a length for the vertex lists. Runs of 4 and then 7
// vertices, each with its sequence end, give a longest of 7.
CAutoCadSource::EntityCounts CAutoCadSource::CountEntities()
{
    std::vector<std::size_t> perLayer(Layers().size(), 0);
    std::size_t counted = 0, longest = 0, vertices = 0, faceVertices = 0;
    RecordWalk walk(drawing, -1);
    DwgEntityRecord r;
    while (walk.Next(r)) {
        const std::uint8_t t = TypeOf(r);
        if (IsCountedType(t)) {
            const std::size_t layer = r.Get<std::uint16_t>(DwgField::Layer);
            // Entities on a layer outside the table are not counted, as ReadModelSpace leaves them
            // out too.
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
    // Vertices without a sequence end behind them are still in the counters here.
    longest = std::max({longest, vertices, faceVertices});
    for (std::size_t i = 0; i < Layers().size(); ++i)
        EditLayer(i).features.reserve(perLayer[i]);
    return {counted, longest};
}

void CAutoCadSource::ReadBlocks(std::size_t longest)
{
    // All block definitions exist before any is filled, so that inserts inside blocks
    // find theirs.
    const int blockCount = std::max(0, dwgBlockCount(drawing));
    blocks.clear();
    blocks.reserve(static_cast<std::size_t>(blockCount));
    // Blocks are held by pointer, so the addresses that inserts keep do not depend on where the
    // list stores its elements.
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
                // The block's colour and layer are filled in before the first conversion, because
                // ResolveColor reads them for entities of colour 0. The base point has to be known
                // by then as well, so the converter is made here and not earlier.
                conv = std::make_unique<Converter>(*this, walk, &block, base);
                conv->Reserve(longest);
                continue;
            }
            if (!conv)
                continue;  // no block start: nothing to anchor the entities
            bool isRegion = false;
            // The empty name keeps a closed polyline from becoming a region and a hatch from
            // asking for a merge, so areas inside a block stay separate and isRegion needs no
            // test.
            if (auto obj = conv->Convert(r, std::string(), isRegion))
                block.content->AddChild(std::move(obj));
        }
    }
}

// Converts model space into features. For each entity it takes the name, converts, frees the
// record, and then either appends a named region to the earlier areas of that name on the layer or
// adds a new feature.
void CAutoCadSource::ReadModelSpace(std::size_t longest)
{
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
        // The name must be known before the conversion, since it decides whether a closed polyline
        // becomes a region. The record's extended data are read here too, before dwgEntFree.
        std::string name = DwgEntityName(nameRule, r, DwgEedData(drawing, r), nameAppId,
                                         layerIndex < Layers().size() ? Layers()[layerIndex].name : std::string());
        bool isRegion = false;
        std::unique_ptr<CMapObject> obj = conv.Convert(r, name, isRegion);
        dwgEntFree(&r);
        // A NAME attribute is known just after Convert has read the insert's attributes. It cannot
        // affect the choice of a region, which has been made by then.
        if (name.empty() && nameRule == DwgNameRule::ExtendedDataOrAttribute)
            name = conv.AttributeName();
        if (!obj || layerIndex >= Layers().size())
            continue;
        CMapLayer& layer = EditLayer(layerIndex);
        // Grown before the merge, so that areas appended to earlier features count towards the
        // extent too.
        GrowRect(running, obj->GetBounds());
        if (isRegion) {
            auto found = areas[layerIndex].find(name);
            if (found != areas[layerIndex].end() && !found->second.empty()) {
                const auto& region = static_cast<const CMapRegion&>(*obj);
                // The region goes to every earlier feature listed under the name. If two features
                // on the layer hold areas named P1, a hatch named P1 is appended to both and adds
                // no feature of its own.
                for (std::size_t at : found->second)
                    static_cast<CMapRegion&>(*layer.features[at].object).AppendRegion(region);
                continue;
            }
        }
        // Positions are stored instead of pointers, because the feature list may move when it
        // grows. The present size is the place the new feature will get, so this must come before
        // AddFeature, which also takes the name away.
        if (obj->IsArea())
            areas[layerIndex][name].push_back(layer.features.size());
        layer.AddFeature(std::move(obj), std::move(name));
    }
    extent = running;
}

// The base class goes first, so the layers' inserts are dropped before the blocks they point at.
// The test on drawing lets Close run twice: the second call finds a null pointer and leaves the
// library alone.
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
