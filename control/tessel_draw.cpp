// Drawing of the control: the cached bitmap, the map, the letterbox, the palette.
#include "control/tessel_ctrl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "model/data_source.h"
#include "model/parallel.h"

namespace {

// Bands are at least this many pixels high.
constexpr int kMinBandHeight = 16;
// Features listed into bands by one task.
constexpr std::size_t kBandChunk = 65536;

// floor(v) when the fraction is at most one half, else ceil(v).
double RoundHalfDown(double v)
{
    const double f = std::floor(v);
    return f + 0.5 >= v ? f : std::ceil(v);
}

// The data's width and height for the aspect ratio. Data units need not be square:
// with unequal scales of the coordinate system (units per real unit along x and y) the
// extent is measured in real units. False when the aspect is undefined (no width or no
// height).
bool DataSpans(const CSpatialDataSource& source, double& w, double& h)
{
    const RECT& e = source.extent;
    w = static_cast<double>(e.right) - static_cast<double>(e.left);
    h = static_cast<double>(e.bottom) - static_cast<double>(e.top);
    if (!(w > 0.0) || !(h > 0.0))
        return false;
    const double xs = source.coordSys.xScale;
    const double ys = source.coordSys.yScale;
    if (std::isfinite(xs) && std::isfinite(ys) && xs > 0.0 && ys > 0.0 && xs != ys) {
        w /= xs;
        h /= ys;
    }
    return std::isfinite(w / h) && std::isfinite(h / w) && w / h > 0.0 && h / w > 0.0;
}

}  // namespace

RECT CTesselCtrl::MapDeviceRect(const RECT& bounds) const
{
    if (!keepAspect)
        return bounds;
    double dataW = 0.0;
    double dataH = 0.0;
    // Data without width or height have no aspect to keep: the map fills the bounds
    // and the surface scales both axes alike.
    if (!DataSpans(*currentSource, dataW, dataH))
        return bounds;

    const int cx = static_cast<int>((static_cast<std::int64_t>(bounds.left) + bounds.right) / 2);
    const int cy = static_cast<int>((static_cast<std::int64_t>(bounds.top) + bounds.bottom) / 2);
    const double boundsW = static_cast<double>(bounds.right) - bounds.left;
    const double boundsH = static_cast<double>(bounds.bottom) - bounds.top;
    double w = 0.0;
    double h = 0.0;
    if (boundsH < boundsW) {
        w = dataW / dataH * boundsH;
        h = (dataH / dataW) * w;
        if (w > boundsW) {
            h = (dataH / dataW) * boundsW;
            w = boundsW;
        }
    } else {
        h = dataH / dataW * boundsW;
        w = (dataW / dataH) * h;
        if (boundsH < h) {
            w = (dataW / dataH) * boundsH;
            h = boundsH;
        }
    }
    int halfW = static_cast<int>(RoundHalfDown(w)) / 2;
    int halfH = static_cast<int>(RoundHalfDown(h)) / 2;
    // A sliver thinner than two pixels would leave the mapping without a scale.
    if (halfW == 0 && boundsW >= 2)
        halfW = 1;
    if (halfH == 0 && boundsH >= 2)
        halfH = 1;
    return RECT{cx - halfW, cy - halfH, cx + halfW, cy + halfH};
}

void CTesselCtrl::DrawMap(CDC* dc, const RECT& bounds, const RECT& clip, const HBITMAP* target)
{
    if (dc == nullptr)
        return;
    CWaitCursorScope wait(*this);
    dc->FillRect(bounds, CreateSolidBrush(TranslateColor(GetBackColor(), palette.get())));
    if (!currentSource->IsOpen())
        return;
    if (thematic.ShadingStale())
        thematic.ApplyShading();

    dc->SelectPalette(palette, TRUE);
    dc->RealizePalette();
    const RECT r = NormalizedRect(MapDeviceRect(bounds));
    MapView(surface, dc, r);
    if (target != nullptr && *target && DrawLayersInBands(dc, *target, clip, r))
        return;
    DrawLayersMapped(clip);
}

unsigned CTesselCtrl::DrawThreads() const
{
    return drawThreads != 0 ? drawThreads : WorkerCount();
}

void CTesselCtrl::MapView(CGdiDrawSurface& s, CDC* dc, const RECT& mapRect) const
{
    s.Begin(dc);
    s.SetBackground(TranslateColor(GetBackColor(), palette.get()));
    s.SetMapping(currentSource->extent, mapRect);
    s.Pan(panOffset);
    s.Zoom(DrawingScale());
}

bool CTesselCtrl::DrawLayersInBands(CDC* dc, const HBITMAP& target, const RECT& clip, const RECT& mapRect)
{
    const std::vector<CMapLayer>& layers = currentSource->Layers();
    std::size_t featureCount = 0;
    for (const CMapLayer& layer : layers)
        featureCount += layer.features.size();
    const RECT device = NormalizedRect(clip);
    const unsigned threads = DrawThreads();
    const int height = device.bottom - device.top;
    if (threads < 2 || featureCount < bandedDrawMinFeatures || height < 2 * kMinBandHeight)
        return false;

    // Bands of the bitmap on several threads: each draws through its own context on the
    // same pixels, clipped to its band, so every pixel gets what one drawing of the whole
    // would give it (a line is cut by the clip, not by the edge of a smaller device).
    const int bands = std::min(static_cast<int>(threads) * 2, height / kMinBandHeight);
    auto bandTop = [&](int b) { return device.top + height * b / bands; };
    std::vector<std::unique_ptr<CDC>> contexts;
    for (int b = 0; b < bands; ++b) {
        std::unique_ptr<CDC> band = dc->CreateCompatibleDC();
        if (!band)
            return false;
        band->SelectObject(target);
        band->IntersectClipRect(device.left, bandTop(b), device.right, bandTop(b + 1));
        band->SelectPalette(palette, TRUE);
        band->RealizePalette();
        contexts.push_back(std::move(band));
    }
    RECT dataClip = device;
    surface.DeviceToDataRect(dataClip);
    std::vector<std::int32_t> bandTops;
    for (int b = 0; b <= bands; ++b)
        bandTops.push_back(bandTop(b));
    ResolveShades();

    // The features of each band, listed by chunks of each layer on the threads, then
    // drawn band by band in layer and feature order.
    struct Chunk {
        std::size_t layer, from, to;
        std::vector<std::vector<std::uint32_t>> perBand;
    };
    std::vector<Chunk> chunks;
    for (std::size_t i = 0; i < layers.size(); ++i)
        for (std::size_t from = 0; from < layers[i].features.size(); from += kBandChunk)
            chunks.push_back({i, from, std::min(from + kBandChunk, layers[i].features.size()), {}});
    ParallelFor(chunks.size(), threads, [&](std::size_t k) {
        Chunk& c = chunks[k];
        layers[c.layer].SortIntoBands(surface, dataClip, bandTops, c.from, c.to, c.perBand);
    });
    ParallelFor(contexts.size(), threads, [&](std::size_t b) {
        CGdiDrawSurface bandSurface;
        MapView(bandSurface, contexts[b].get(), mapRect);
        std::size_t layer = layers.size();
        for (const Chunk& c : chunks) {
            if (c.layer != layer) {
                layer = c.layer;
                bandSurface.SetDefaultStyle(layers[layer].style);
                bandSurface.SetDefaultLabelStyle(layers[layer].labelStyle);
            }
            layers[layer].DrawListed(bandSurface, c.perBand[b], resolvedShades.perLayer[layer]);
        }
        bandSurface.Begin(nullptr);
    });
    surface.Begin(nullptr);
    return true;
}

void CTesselCtrl::DrawGridRect(CDC* dc, const RECT& bounds, CPointD origin, double unitsPerPixel, POINT gridOffset,
                               double unitsPerPixelY)
{
    if (dc == nullptr || !(unitsPerPixel > 0.0) || !std::isfinite(unitsPerPixel))
        return;
    PrepareGridDrawing();
    DrawGridRect(surface, gridHits, dc, bounds, origin, unitsPerPixel, gridOffset, unitsPerPixelY);
    // The control's own view is mapped again by the next paint.
    needsRedraw = true;
}

void CTesselCtrl::PrepareGridDrawing()
{
    if (!currentSource->IsOpen())
        return;
    if (thematic.ShadingStale())
        thematic.ApplyShading();
    ResolveShades();
    IndexFeatureBounds();
}

bool CTesselCtrl::DrawGridRect(CGdiDrawSurface& s, std::vector<std::uint32_t>& hits, CDC* dc, const RECT& bounds,
                               CPointD origin, double unitsPerPixel, POINT gridOffset, double unitsPerPixelY) const
{
    if (dc == nullptr || !(unitsPerPixel > 0.0) || !std::isfinite(unitsPerPixel))
        return true;
    const COLORREF back = TranslateColor(GetBackColor(), palette.get());
    dc->FillRect(bounds, CreateSolidBrush(back));
    if (!currentSource->IsOpen())
        return true;
    if (thematic.ShadingStale() || !ShadesResolved() || !FeatureBoundsIndexed())
        return false;

    dc->SelectPalette(palette, TRUE);
    dc->RealizePalette();
    s.Begin(dc);
    s.SetBackground(back);
    const RECT r = NormalizedRect(bounds);
    s.SetGridMapping(origin, unitsPerPixel, gridOffset, r, unitsPerPixelY);
    // Features are skipped by a clip a little larger than the rectangle, so that one
    // whose bounds round to just outside it still draws the pixels it reaches.
    RECT dataClip{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    s.DeviceToDataRect(dataClip);
    // As DrawResolved: a visible layer's features whose bounds meet the clip, found
    // through featureBounds (the same features, in the same order).
    const std::vector<CMapLayer>& layers = currentSource->Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        s.SetDefaultStyle(layers[i].style);
        s.SetDefaultLabelStyle(layers[i].labelStyle);
        if (!layers[i].visible)
            continue;
        hits.clear();
        const std::vector<RECT>& featureRects = featureBounds.perLayer[i];
        for (std::size_t f = 0; f < featureRects.size(); ++f)
            if (RectsMeet(featureRects[f], dataClip))
                hits.push_back(static_cast<std::uint32_t>(f));
        layers[i].DrawListed(s, hits, resolvedShades.perLayer[i]);
    }
    // The context lives for this drawing only; the surface must not keep it.
    s.Begin(nullptr);
    return true;
}

void CTesselCtrl::DrawLayersMapped(const RECT& clip)
{
    RECT dataClip = NormalizedRect(clip);
    surface.DeviceToDataRect(dataClip);
    ResolveShades();
    const std::vector<CMapLayer>& layers = currentSource->Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        surface.SetDefaultStyle(layers[i].style);
        surface.SetDefaultLabelStyle(layers[i].labelStyle);
        layers[i].DrawResolved(surface, dataClip, resolvedShades.perLayer[i]);
    }
    // The context lives for this drawing only; the surface must not keep it.
    surface.Begin(nullptr);
}

bool CTesselCtrl::FeatureBoundsIndexed() const
{
    const std::vector<CMapLayer>& layers = currentSource->Layers();
    const CFeatureBounds& b = featureBounds;
    bool fresh = b.source == currentSource && b.sourceGeneration == currentSource->Generation() &&
                 b.perLayer.size() == layers.size();
    for (std::size_t i = 0; fresh && i < layers.size(); ++i)
        fresh = b.perLayer[i].size() == layers[i].features.size();
    return fresh;
}

void CTesselCtrl::IndexFeatureBounds()
{
    if (FeatureBoundsIndexed())
        return;
    const std::vector<CMapLayer>& layers = currentSource->Layers();
    CFeatureBounds& b = featureBounds;
    b.perLayer.resize(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        std::vector<RECT>& out = b.perLayer[i];
        out.clear();
        out.reserve(layers[i].features.size());
        for (const CFeatureEntry& feature : layers[i].features) {
            // A feature without an object is given bounds that meet no clip (and
            // DrawListed passes it over).
            constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
            constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
            out.push_back(feature.object ? feature.object->GetBounds() : RECT{kMax, kMax, kMin, kMin});
        }
    }
    b.source = currentSource;
    b.sourceGeneration = currentSource->Generation();
}

bool CTesselCtrl::ShadesResolved() const
{
    const std::vector<CMapLayer>& layers = currentSource->Layers();
    const CResolvedShades& r = resolvedShades;
    bool fresh = r.source == currentSource && r.mapVersion == thematic.StyleMap().Version() &&
                 r.sourceGeneration == currentSource->Generation() && r.perLayer.size() == layers.size();
    for (std::size_t i = 0; fresh && i < layers.size(); ++i)
        fresh = r.perLayer[i].size() == layers[i].features.size();
    return fresh;
}

void CTesselCtrl::ResolveShades()
{
    if (ShadesResolved())
        return;
    const std::vector<CMapLayer>& layers = currentSource->Layers();
    CResolvedShades& r = resolvedShades;
    const CStyleMap& map = thematic.StyleMap();
    std::size_t featureCount = 0;
    for (const CMapLayer& layer : layers)
        featureCount += layer.features.size();
    const bool large = featureCount >= bandedDrawMinFeatures;
    const unsigned threads = large ? DrawThreads() : 1;
    // Entry indices must fit the stored form; a map beyond that is searched every time.
    const bool indexable = map.Size() < CResolvedShades::kNoEntry;

    // The entries found for this source before still hold when the new map has exactly
    // the names of the old one (a recomputation that changed the lists only).
    bool sameEntries = indexable && r.source == currentSource && r.sourceGeneration == currentSource->Generation() &&
                       r.entries.size() == layers.size() && r.namesKept && r.nameEnds.size() == map.Size();
    for (std::size_t i = 0; sameEntries && i < layers.size(); ++i)
        sameEntries = r.entries[i].size() == layers[i].features.size();
    if (sameEntries) {
        std::atomic<bool> differ{false};
        const std::size_t n = map.Size();
        const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / kBandChunk + 1));
        ParallelFor(parts, threads, [&](std::size_t part) {
            for (std::size_t e = n * part / parts; e < n * (part + 1) / parts && !differ.load(); ++e) {
                const std::size_t from = e == 0 ? 0 : r.nameEnds[e - 1];
                if (map.NameAt(e) != std::string_view(r.names).substr(from, r.nameEnds[e] - from))
                    differ = true;
            }
        });
        sameEntries = !differ.load();
    }
    // The next resolve against a map of the same names can take the entries found now:
    // kept for a large source once it is shaded a second time (a single drawing, as
    // `render` makes, keeps no copy of the names).
    const bool keepNames = indexable && large && !sameEntries && r.source == currentSource &&
                           r.sourceGeneration == currentSource->Generation() && r.entries.size() == layers.size();

    r.perLayer.resize(layers.size());
    r.entries.resize(layers.size());
    struct Range {
        std::size_t layer, from, to;
    };
    std::vector<Range> ranges;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        r.perLayer[i].assign(layers[i].features.size(), nullptr);
        if (!sameEntries)
            r.entries[i].assign(indexable ? layers[i].features.size() : 0, CResolvedShades::kNoEntry);
        if (map.IsEmpty())
            continue;
        for (std::size_t from = 0; from < layers[i].features.size(); from += kBandChunk)
            ranges.push_back({i, from, std::min(from + kBandChunk, layers[i].features.size())});
    }
    // Chunks of the layers' features on the worker threads when the map is large.
    ParallelFor(ranges.size(), threads, [&](std::size_t k) {
        const Range& range = ranges[k];
        const std::vector<CFeatureEntry>& features = layers[range.layer].features;
        std::vector<const CAttrList*>& shades = r.perLayer[range.layer];
        std::vector<std::uint32_t>& entries = r.entries[range.layer];
        if (!indexable) {
            for (std::size_t f = range.from; f < range.to; ++f)
                if (features[f].object)
                    shades[f] = map.Find(features[f].name);
            return;
        }
        if (!sameEntries) {
            // The names of the chunk's features searched together (the map fetches
            // the slots of several at once).
            std::vector<std::string_view> names;
            std::vector<std::size_t> at;
            for (std::size_t f = range.from; f < range.to; ++f) {
                if (features[f].object) {
                    names.push_back(features[f].name);
                    at.push_back(f);
                }
            }
            std::vector<std::size_t> found(names.size());
            map.FindIndices(names, found);
            for (std::size_t j = 0; j < found.size(); ++j)
                entries[at[j]] =
                    found[j] < map.Size() ? static_cast<std::uint32_t>(found[j]) : CResolvedShades::kNoEntry;
        }
        for (std::size_t f = range.from; f < range.to; ++f)
            if (features[f].object && entries[f] != CResolvedShades::kNoEntry)
                shades[f] = &map.ListAt(entries[f]);
    });
    if (!sameEntries) {
        r.names.clear();
        r.nameEnds.clear();
        r.namesKept = keepNames;
        if (keepNames) {
            r.nameEnds.reserve(map.Size());
            for (std::size_t e = 0; e < map.Size(); ++e) {
                r.names.append(map.NameAt(e));
                r.nameEnds.push_back(r.names.size());
            }
        }
    }
    r.source = currentSource;
    r.mapVersion = thematic.StyleMap().Version();
    r.sourceGeneration = currentSource->Generation();
}

void CTesselCtrl::OnDraw(CDC* dc, const RECT& bounds, const RECT& invalid)
{
    if (dc == nullptr)
        return;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    std::unique_ptr<CDC> memory = width > 0 && height > 0 ? dc->CreateCompatibleDC() : nullptr;

    if (width != bitmapSize.cx || height != bitmapSize.cy)
        needsRedraw = true;
    // A bitmap drawn through a recording context holds records, not pixels: a device of
    // another kind needs the picture drawn for it.
    const int technology = dc->GetDeviceCaps(TECHNOLOGY);
    if (technology != bitmapTechnology)
        needsRedraw = true;
    // The bitmap lives on while its size fits: a rebuild paints every pixel of it.
    const bool sizeFits = offscreenBitmap && offscreenBitmap->Width() == width && offscreenBitmap->Height() == height;
    if (memory && needsRedraw && !sizeFits) {
        offscreenBitmap = dc->CreateCompatibleBitmap(width, height);
        bitmapSize = offscreenBitmap ? SIZE{width, height} : SIZE{0, 0};
    }
    if (memory == nullptr || offscreenBitmap == nullptr) {
        // No bitmap for this device (or no area): draw straight onto it and keep the
        // picture stale, so that a later paint that can cache does so.
        offscreenBitmap = nullptr;
        bitmapSize = SIZE{0, 0};
        bitmapTechnology = -1;
        if (width > 0 && height > 0)
            DrawMap(dc, bounds, invalid);
    } else {
        HBITMAP previous = memory->SelectObject(offscreenBitmap);
        if (needsRedraw) {
            const RECT r0{0, 0, width, height};
            DrawMap(memory.get(), r0, r0, &offscreenBitmap);
            needsRedraw = false;
            bitmapTechnology = technology;
        }
        dc->SelectPalette(palette, TRUE);
        dc->RealizePalette();
        dc->BitBlt(bounds.left, bounds.top, width, height, memory.get(), 0, 0, SRCCOPY);
        if (previous)
            memory->SelectObject(previous);
    }
    if (pendingChange != ceNone) {
        const short reason = pendingChange;
        pendingChange = ceNone;
        FireEvent(eventidChange, {VARIANT::I2(reason)});
    }
    if (saved > 0)
        dc->RestoreDC(saved);
}

void CTesselCtrl::OnDrawMetafile(CDC* dc, const RECT& bounds)
{
    DrawMap(dc, bounds, bounds);
}

bool CTesselCtrl::OnQueryNewPalette(CDC* clientDc)
{
    if (clientDc == nullptr)
        return false;
    HPALETTE previous = clientDc->SelectPalette(palette, FALSE);
    const UINT changed = clientDc->RealizePalette();
    if (previous)
        clientDc->SelectPalette(previous, FALSE);
    if (changed > 0)
        InvalidateControl();
    return changed > 0;
}

void CTesselCtrl::OnPaletteChanged(CDC* clientDc, bool changedBySelf)
{
    if (changedBySelf || clientDc == nullptr)
        return;
    HPALETTE previous = clientDc->SelectPalette(palette, TRUE);
    const UINT changed = clientDc->RealizePalette();
    if (previous)
        clientDc->SelectPalette(previous, TRUE);
    if (changed > 0)
        InvalidateControl();
}
