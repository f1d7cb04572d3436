/*
 * Loads an AtlasGIS file set into memory and turns its records into map layers. Open reads the
 * geographic file, its header, coordinate system and layer table, then the index file beside it;
 * only when all of that succeeds does the state become kOpened, which ReadLayers requires.
 * ReadLayers makes one map layer per usable table entry, then walks the index records and adds
 * each live one to its entry's layer, taking names and vertices from the geographic bytes. Short
 * files are read as far as they go and noted in warnings, while an error leaves its reason in
 * failure.
 */
#include "readers/atlasgis/atlas_file.h"

#include <algorithm>
#include <limits>

#include "model/file_moniker.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "readers/atlasgis/atlas_fields.h"
#include "readers/atlasgis/atlas_geometry.h"
#include "readers/common/byte_cursor.h"
#include "readers/common/data_file.h"
#include "readers/common/file_paths.h"

namespace {

// Header fields of the geographic file (absolute offsets). The header block is the
// 140 bytes from 0x74; the magic number before it is read on its own.
constexpr std::size_t kMagicOffset = 0x72;
constexpr std::size_t kHeaderOffset = 0x74;
// The block ends at 0x74 + 0x8C = 0x100. The last field read from it starts at 0xE2 and takes four
// bytes, so once the whole block is known to be present no header read can run out of data.
constexpr std::size_t kHeaderSize = 140;
constexpr std::size_t kLayerCountOffset = 0xA0;
constexpr std::size_t kExtentOffset = 0xA2;
constexpr std::size_t kRecordCountOffset = 0xB2;
constexpr std::size_t kDeletedCountOffset = 0xB6;
constexpr std::size_t kLayerTableOffset = 0xC4;
constexpr std::size_t kCoordSysOffset = 0xCA;
constexpr std::size_t kFixupOffset = 0xE2;

// The path of the file beside `path` with `extension`: the extension of the file name
// is replaced when its last '.' lies within its last four characters. A file that does
// not exist under that exact name is looked up without regard to case.
std::string SiblingPath(const std::string& path, const char* extension)
{
    const std::size_t slash = path.find_last_of("\\/:");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string base = path;
    const std::size_t dot = base.rfind('.');
    // The test against nameStart keeps a dot in a directory name: in "maps.v/a" the dot at 4
    // passes 4 + 4 >= 8 but lies before the name at 7, so the result is "maps.v/a.aif". "town.agf"
    // becomes "town.aif", while "town.data" (4 + 4 < 9) becomes "town.data.aif".
    if (dot != std::string::npos && dot >= nameStart && dot + 4 >= base.size())
        base.erase(dot);
    return FindFileNoCase(base + extension);
}

// Reads the whole file the moniker names; false when it is missing, unreadable or
// beyond the size limit of data files.
bool LoadMoniker(IBindCtx* bindContext, IMoniker& moniker, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    return LoadDataFile(bindContext, moniker, kMaxDataFileBytes, bytes, reason);
}

// Reads the whole file at `path` in the same way.
bool LoadPath(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::string reason;
    return LoadDataFile(path, kMaxDataFileBytes, bytes, reason);
}

bool HasMagic(const std::vector<std::uint8_t>& bytes, std::uint16_t magic)
{
    CByteCursor cursor(bytes);
    cursor.Seek(kMagicOffset);
    const std::uint16_t value = cursor.ReadU16();
    // A file too short to hold the two bytes leaves the cursor in error, so it counts as having
    // the wrong magic number rather than being compared with a value that was never read.
    return cursor.Ok() && value == magic;
}

// The point-symbol label style of a new point layer: character 0x22 of "Carta S".
CMapSymbolText DefaultPointStyle()
{
    CMapSymbolText symbol;
    symbol.text = std::string(1, '\x22');
    symbol.pointSize = 12;
    symbol.font.height = 0;
    symbol.font.angle = 0;
    symbol.font.vAlign = vaMiddle;
    symbol.font.hAlign = haCenter;
    symbol.font.color = 0xFF0000;
    symbol.font.faceName = "Carta S";
    return symbol;
}

// A new map layer for a layer table entry of known kind, with its default style.
CMapLayer MakeLayer(const CAtlasLayerEntry& entry)
{
    // The default branch takes whatever is neither region nor line, so callers must check
    // HasKnownKind first; otherwise an unknown kind would become a point layer.
    CMapLayer layer(entry.name);
    switch (entry.kind) {
    case akRegion:
        layer.layerType = kAtlasRegionLayer;
        layer.style.SetColor(AttrKey::PenColor, 0x000000);
        layer.style.SetColor(AttrKey::FillColor, -1);
        break;
    case akLine: {
        layer.layerType = kAtlasLineLayer;
        CPenRecord pen;
        pen.style = psSolid;
        pen.color = 0x000080;
        pen.background = -1;
        pen.reserved = 0;
        pen.width = 2;
        layer.style.Set(AttrKey::Pen, CAttrValue::MakePen(pen));
        break;
    }
    default:
        layer.layerType = kAtlasPointLayer;
        layer.labelStyle = DefaultPointStyle();
        break;
    }
    return layer;
}

}  // namespace

CAtlasFile::CAtlasFile() = default;

CAtlasFile::~CAtlasFile() = default;

// Wraps the path in a file moniker and hands over to the other overload, which does the loading,
// so both ways of opening follow the same checks.
bool CAtlasFile::Open(const std::string& path)
{
    Close();
    const std::wstring wide = AnsiToWide(path);
    ComPtr<IMoniker> moniker;
    ComPtr<IBindCtx> bindContext;
    if (path.empty() || FAILED(MakeFileMoniker(nullptr, wide.c_str(), moniker.ReleaseAndGetAddressOf())) ||
        FAILED(CreateBindCtx(0, bindContext.ReleaseAndGetAddressOf())))
        return Fail("not a file name");
    return Open(bindContext.Get(), moniker.Get());
}

bool CAtlasFile::Open(IBindCtx* bindContext, IMoniker* moniker)
{
    Close();
    // Every file set starts from the default record: a projection name that matches
    // nothing must not inherit the record of the set opened before.
    coordSys = CCoordSys{};
    keywords = &CAtlasKeywords::Get();
    DWORD kind = MKSYS_NONE;
    OLECHAR* name = nullptr;
    if (bindContext == nullptr || moniker == nullptr || moniker->IsSystemMoniker(&kind) != S_OK ||
        kind != MKSYS_FILEMONIKER || FAILED(moniker->GetDisplayName(bindContext, nullptr, &name)) || name == nullptr) {
        // Set directly rather than through Fail, since Close has already run and nothing has been
        // loaded yet.
        failure = "not a file name";
        return false;
    }
    geographicPath = WideToAnsi(name);
    // The display name was allocated for the caller, who must release it; geographicPath holds its
    // own converted copy by now.
    CoTaskMemFree(name);

    if (std::string reason; !LoadMoniker(bindContext, *moniker, geographic, reason)) {
        if (reason == kNotARegularFile)
            return Fail(kNotARegularFile);
        // Data made on Windows may name the file in another letter case.
        const std::string found = FindFileNoCase(geographicPath);
        // An unchanged path means the lookup found no other spelling, so a second load would only
        // repeat the first.
        if (found == geographicPath || !LoadPath(found, geographic))
            return Fail("no such file");
        // The index and settings paths are derived from geographicPath, and the field values
        // reopen it later, so it must be the spelling that really loaded.
        geographicPath = found;
    }
    if (!HasMagic(geographic, kGeographicMagic))
        return Fail("not an AtlasGIS geographic file");

    CByteCursor bytes(geographic);
    // The cursor is relative to the block, hence the subtraction of kHeaderOffset in each Seek:
    // the layer count at 0xA0 is at 0x2C here.
    CByteCursor h = bytes.Sub(kHeaderOffset, kHeaderSize);
    if (h.HasError())
        return Fail("its header is cut short");
    // The header fields, read in file order.
    h.Seek(kLayerCountOffset - kHeaderOffset);
    entryCount = h.ReadI16();
    // No Seek is needed: the 16-bit count at 0xA0 ends at 0xA2, where the four extent values
    // begin.
    const std::int32_t minX = h.ReadI32();
    const std::int32_t minY = h.ReadI32();
    const std::int32_t maxX = h.ReadI32();
    const std::int32_t maxY = h.ReadI32();
    extent = RECT{minX, minY, maxX, maxY};
    h.Seek(kRecordCountOffset - kHeaderOffset);
    recordCount = h.ReadI32();
    deletedCount = h.ReadI32();
    h.Seek(kLayerTableOffset - kHeaderOffset);
    const std::int32_t tableOffset = h.ReadI32();
    h.Seek(kCoordSysOffset - kHeaderOffset);
    const std::int32_t coordSysOffset = h.ReadI32();
    h.Seek(kFixupOffset - kHeaderOffset);
    const bool kindDigitFixup = h.ReadI32() != 0;

    // The coordinate-system block must lie wholly inside the file.
    const CByteCursor coordSysBlock =
        coordSysOffset < 0 ? CByteCursor::WithError()
                           : bytes.Sub(static_cast<std::size_t>(coordSysOffset), CCoordSys::kAtlasBlockSize);
    if (coordSysBlock.HasError() || !coordSys.FromAtlasBlock(coordSysBlock.Bytes()))
        return Fail("its coordinate-system block lies outside the file");

    // The layer table: the entries of the stated count that the file holds. A table
    // that should hold entries but starts outside the file rejects the file.
    const std::size_t wanted = entryCount > 0 ? static_cast<std::size_t>(entryCount) : 0;
    // A table offset equal to the file size passes: no entry fits, so the table stays empty and a
    // warning is added instead of an error.
    if (wanted > 0 && (tableOffset < 0 || static_cast<std::size_t>(tableOffset) > geographic.size()))
        return Fail("its layer table lies outside the file");
    if (wanted > 0) {
        const std::size_t start = static_cast<std::size_t>(tableOffset);
        // The division drops a partial entry at the end. With room for three and a half entries
        // and a count of 5, three are read and the warning points just behind the third.
        const std::size_t held = (geographic.size() - start) / CAtlasLayerEntry::kSize;
        const std::size_t entries = std::min(held, wanted);
        if (entries < wanted)
            warnings.push_back({"the layer table holds " + std::to_string(entries) + " of the " +
                                    std::to_string(wanted) + " entries its header counts (the file is cut short)",
                                geographicPath, static_cast<std::int64_t>(start + entries * CAtlasLayerEntry::kSize),
                                -1});
        // The block is sized in whole entries that are known to fit, so each ReadSpan below yields
        // the full kSize bytes that first<kSize>() requires.
        CByteCursor table = bytes.Sub(start, entries * CAtlasLayerEntry::kSize);
        layerTable.reserve(entries);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::span<const std::uint8_t> entry = table.ReadSpan(CAtlasLayerEntry::kSize);
            layerTable.push_back(CAtlasLayerEntry::Parse(entry.first<CAtlasLayerEntry::kSize>(), kindDigitFixup));
        }
    }

    // The index file beside it.
    indexPath = SiblingPath(geographicPath, ".aif");
    if (!LoadPath(indexPath, index)) {
        Fail("its index file (.aif) is missing");
        // Must follow Fail, whose Close puts the state back to kNotOpened. This state tells a
        // caller that the geographic file was accepted and only its index was at fault, though the
        // loaded data is gone by then.
        state = kIndexMissing;
        return false;
    }
    if (!HasMagic(index, kIndexMagic)) {
        Fail("its index file (.aif) is not an AtlasGIS index file");
        state = kIndexMissing;
        return false;
    }
    state = kOpened;
    return true;
}

// Returns false so that callers can end with "return Fail(...)". The reason is stored after Close,
// because Close clears failure; everything loaded so far, including warnings, is dropped.
bool CAtlasFile::Fail(const char* why)
{
    Close();
    failure = why;
    return false;
}

// Returns the object to its unopened condition and may be called repeatedly. The shrink_to_fit
// calls ask for the memory of the file images to be given back, which clear alone would not do.
// The coordinate-system record is not reset here but at the start of Open.
void CAtlasFile::Close()
{
    failure.clear();
    geographic.clear();
    geographic.shrink_to_fit();
    index.clear();
    index.shrink_to_fit();
    layerTable.clear();
    layerTable.shrink_to_fit();
    geographicPath.clear();
    indexPath.clear();
    warnings.clear();
    extent = kEmptyRect;
    recordCount = 0;
    deletedCount = 0;
    entryCount = 0;
    firstLayer = 0;
    state = kNotOpened;
}

// Counts the whole records that can be read: the smaller of what the index file has room for and
// what the header states. A header count of 10 with room for 7 gives 7, and a count of zero or
// less gives 0.
std::size_t CAtlasFile::HeldRecords() const
{
    // Guards the unsigned subtraction below, which would wrap to a huge count for an index shorter
    // than its own header.
    if (index.size() <= CAtlasRecord::kFirstOffset)
        return 0;
    const std::size_t held = (index.size() - CAtlasRecord::kFirstOffset) / CAtlasRecord::kSize;
    return recordCount > 0 ? std::min<std::size_t>(held, static_cast<std::size_t>(recordCount)) : 0;
}

bool CAtlasFile::RecordAt(std::size_t i, CAtlasRecord& record) const
{
    // This bound ensures that the record lies wholly inside the index, as the fixed-size
    // first<kSize>() needs. On false, record is left untouched.
    if (i >= HeldRecords())
        return false;
    CByteCursor bytes =
        CByteCursor(index).Sub(CAtlasRecord::kFirstOffset + i * CAtlasRecord::kSize, CAtlasRecord::kSize);
    record = CAtlasRecord::Parse(bytes.ReadSpan(CAtlasRecord::kSize).first<CAtlasRecord::kSize>());
    return true;
}

// Appends to layers and leaves those already there in place. The map layers are made before the
// records are walked, so a record finds its target through layerOfEntry.
bool CAtlasFile::ReadLayers(std::vector<CMapLayer>& layers)
{
    if (state != kOpened) {
        // Leaves the state and any loaded data alone, unlike Fail, which would close the file.
        failure = "not open";
        return false;
    }
    // Widened to 64 bits because both counts come straight from the file and their difference may
    // not fit in 32. With no live records there is nothing to add, which counts as success.
    if (static_cast<std::int64_t>(recordCount) - deletedCount <= 0)
        return true;

    // Marks where this file's layers begin. It is the point to cut back to on failure, and the
    // offset between an index in layers and one in fieldValues.
    const std::size_t first = layers.size();
    firstLayer = static_cast<std::int32_t>(std::min<std::size_t>(first, std::numeric_limits<std::int32_t>::max()));

    // Room for features is reserved by the live records that name each entry, never
    // by the counts of the table.
    const std::size_t records = HeldRecords();
    std::vector<std::size_t> recordsOfEntry(layerTable.size(), 0);
    CAtlasRecord record;
    for (std::size_t i = 0; i < records; ++i) {
        if (RecordAt(i, record) && !record.IsDeleted() && record.layerIndex < layerTable.size())
            ++recordsOfEntry[record.layerIndex];
    }

    // The map layer made from each table entry, or -1.
    std::vector<std::ptrdiff_t> layerOfEntry(layerTable.size(), -1);
    for (std::size_t e = 0; e < layerTable.size(); ++e) {
        const CAtlasLayerEntry& entry = layerTable[e];
        if (entry.LiveCount() == 0 || !entry.HasKnownKind())
            continue;
        CMapLayer layer = MakeLayer(entry);
        layer.features.reserve(recordsOfEntry[e]);
        layerOfEntry[e] = static_cast<std::ptrdiff_t>(layers.size());
        layers.push_back(std::move(layer));
    }
    // Where each feature's stored text lies, per layer made.
    std::vector<std::shared_ptr<CAtlasFieldValues>> fieldValues;
    // The path and size are handed over so that a later ReadColumn can reload the file and notice
    // a change in its size. Ownership is shared because the layer keeps the reader.
    for (std::size_t i = first; i < layers.size(); ++i)
        fieldValues.push_back(std::make_shared<CAtlasFieldValues>(geographicPath, geographic.size()));

    std::vector<std::uint8_t> settings;
    // The settings file is optional, so a failed load is passed over. It is applied before any
    // feature is made, because point features copy their layer's label style as it stands at that
    // moment.
    if (LoadPath(SiblingPath(geographicPath, ".lay"), settings)) {
        CTextReader in(std::string_view(reinterpret_cast<const char*>(settings.data()), settings.size()));
        ReadLayerSettings(in, layers, first);
    }

    if (recordCount > 0 && records < static_cast<std::size_t>(recordCount))
        warnings.push_back({"the index file holds " + std::to_string(records) + " of the " +
                                std::to_string(recordCount) + " records its header counts (it is cut short)",
                            indexPath,
                            static_cast<std::int64_t>(CAtlasRecord::kFirstOffset + records * CAtlasRecord::kSize), -1});
    // Records whose name or geometry runs past the end of the geographic file.
    std::size_t cutNames = 0, cutGeometry = 0;
    // The sum is taken in 64 bits, since two large 32-bit values could overflow. In a file of 1000
    // bytes, offset 900 with size 200 ends at 1100 and counts as cut.
    auto beyond = [this](std::int64_t offset, std::int64_t size) {
        return offset > 0 && size > 0 && offset + size > static_cast<std::int64_t>(geographic.size());
    };
    for (std::size_t i = 0; i < records; ++i) {
        if (!RecordAt(i, record) || record.IsDeleted())
            continue;
        if (beyond(record.nameOffset, record.nameLength))
            ++cutNames;
        // Points and two-point lines take their coordinates from the index record itself, so the
        // geometry range is not checked for them.
        if (record.layerIndex < layerTable.size() && layerTable[record.layerIndex].kind != akPoint &&
            !(layerTable[record.layerIndex].kind == akLine && (record.flags & arTwoPoint)) &&
            beyond(record.geometryOffset, record.geometrySize))
            ++cutGeometry;
        // A record that names no entry of the table has no layer to go to.
        if (record.layerIndex >= layerTable.size())
            continue;
        const CAtlasLayerEntry& entry = layerTable[record.layerIndex];
        // A single live record of an unknown kind fails the whole read, whereas a table entry of
        // unknown kind that no live record names is merely skipped.
        if (!entry.HasKnownKind()) {
            // The file cannot be read whole: take back what it added, so that no
            // half-read file is shown outside the source's extent.
            layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(first), layers.end());
            failure = "a record names a layer of unknown kind " + std::to_string(entry.kind);
            return false;
        }
        const std::ptrdiff_t target = layerOfEntry[record.layerIndex];
        // The kind is known here, so -1 means that the table gave the entry a live count of zero
        // and no layer was made for it.
        if (target < 0)
            continue;
        // The reference stays valid because layers does not grow during this loop.
        CMapLayer& layer = layers[static_cast<std::size_t>(target)];
        std::unique_ptr<CMapObject> object;
        switch (entry.kind) {
        case akRegion: object = ReadAtlasRegion(record); break;
        case akLine: object = ReadAtlasPolyline(record); break;
        default: {
            auto symbol = std::make_unique<CMapSymbolText>(layer.labelStyle);
            symbol->font.faceName.clear();  // drawn with the layer's face
            symbol->x = record.pointX;
            symbol->y = record.pointY;
            symbol->ComputeBounds();
            object = std::move(symbol);
            break;
        }
        }
        // This call and the next must stay paired: ReadColumn returns values in the order of its
        // own AddFeature calls and refuses when the feature count differs.
        layer.AddFeature(std::move(object), ReadFeatureName(record.nameOffset, record.nameLength));
        fieldValues[static_cast<std::size_t>(target) - first]->AddFeature(record.nameOffset, record.nameLength);
    }
    for (std::size_t i = first; i < layers.size(); ++i) {
        CMapLayer& layer = layers[i];
        std::shared_ptr<CAtlasFieldValues>& values = fieldValues[i - first];
        // Done after all records, since the column widths are the longest texts of the whole
        // layer. Fields must be called before values is moved from below.
        layer.fields = values->Fields(geographic);
        layer.nameField = CAtlasFieldValues::kNameField;
        layer.fieldValues = std::move(values);
    }
    if (cutGeometry > 0)
        warnings.push_back(
            {"the geometry of " + std::to_string(cutGeometry) +
                 " features runs past the end of the file (it is cut short); they keep the vertices present",
             geographicPath, static_cast<std::int64_t>(geographic.size()), -1});
    if (cutNames > 0)
        warnings.push_back({"the names of " + std::to_string(cutNames) +
                                " features run past the end of the file (it is cut short); they are cut or empty",
                            geographicPath, static_cast<std::int64_t>(geographic.size()), -1});
    return true;
}

std::string CAtlasFile::ReadFeatureName(std::int32_t offset, std::int16_t length) const
{
    return DecodeAtlasName(AtlasStoredText(geographic, offset, length));
}

// Cuts the record's geometry range to what the file holds, so a truncated file yields a shorter
// block: 1000 bytes with offset 900 and size 200 give 100. A negative offset, a size of zero or
// less, or an offset at or past the end gives an empty span.
std::span<const std::uint8_t> CAtlasFile::GeometryBlock(const CAtlasRecord& record) const
{
    if (record.geometryOffset < 0 || record.geometrySize <= 0 ||
        static_cast<std::size_t>(record.geometryOffset) >= geographic.size())
        return {};
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(record.geometrySize),
                              geographic.size() - static_cast<std::size_t>(record.geometryOffset));
    return CByteCursor(geographic).Sub(static_cast<std::size_t>(record.geometryOffset), count).Bytes();
}

std::unique_ptr<CMapRegion> CAtlasFile::ReadAtlasRegion(const CAtlasRecord& record) const
{
    auto region = std::make_unique<CMapRegion>();
    std::vector<POINT> points;
    std::vector<std::int32_t> parts;
    // The true argument marks a region; ReadAtlasPolyline passes false for the same kind of block.
    DecodeAtlasBlock(GeometryBlock(record), true, points, parts);
    region->AssignPoints(std::move(points), std::move(parts));
    region->ComputeBounds();
    return region;
}

std::unique_ptr<CMapPolyline> CAtlasFile::ReadAtlasPolyline(const CAtlasRecord& record) const
{
    auto line = std::make_unique<CMapPolyline>();
    std::vector<POINT> points;
    std::vector<std::int32_t> parts;
    // Such a line is a diagonal of the record's bounding box, and the flags pick the corner it
    // starts from. With minimum (10, 20) and maximum (30, 50), no flags give (10, 20) to (30, 50),
    // while arSwapX alone gives (30, 20) to (10, 50). Both flags together keep the first diagonal
    // but reverse its direction. parts stays empty in this branch.
    if (record.flags & arTwoPoint) {
        const bool swapX = (record.flags & arSwapX) != 0;
        const bool swapY = (record.flags & arSwapY) != 0;
        points.push_back({swapX ? record.maxX : record.minX, swapY ? record.maxY : record.minY});
        points.push_back({swapX ? record.minX : record.maxX, swapY ? record.minY : record.maxY});
    } else {
        DecodeAtlasBlock(GeometryBlock(record), false, points, parts);
    }
    line->AssignPoints(std::move(points), std::move(parts));
    line->ComputeBounds();
    return line;
}
