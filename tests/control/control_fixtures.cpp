/*
 * Puts a control into a headless site, fills its current source with box-shaped regions without
 * loading a file, and counts the records a paint left behind. CountDeep follows the records of
 * copied sources recursively, and CountAreas is built on it.
 */
#include "control_fixtures.h"

#include "model/map_object.h"

ControlInSite::ControlInSite()
{
    control.SetClientSite(&site);
    control.OnResetState();
    site.ClearRecords();
}

void OpenSynthetic(CTesselCtrl& control, const std::vector<SyntheticFeature>& features, RECT extent,
                   const std::string& layerName)
{
    CSpatialDataSource& source = control.CurrentSource();
    source.Close();
    CMapLayer layer(layerName);
    RECT grown = kEmptyRect;
    for (const SyntheticFeature& f : features) {
        auto region = std::make_unique<CMapRegion>();
        const RECT& b = f.box;
        region->AssignPoints(
            {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}}, {5});
        region->ComputeBounds();
        GrowRect(grown, b);
        layer.AddFeature(std::move(region), f.name);
    }
    source.AddLayer(std::move(layer));
    // A given extent wins even where boxes reach past it. With none given, boxes {0, 0, 100, 100}
    // and {100, 0, 200, 100} yield {0, 0, 200, 100}.
    source.extent = IsEmptyRect(extent) ? grown : extent;
    source.MarkOpen();
}

std::size_t CountDeep(const GdiRecordList& records, GdiOp op)
{
    std::size_t n = 0;
    for (const GdiRecord& r : records) {
        if (r.op == op)
            ++n;
        if (r.sourceRecords)
            n += CountDeep(*r.sourceRecords, op);
    }
    return n;
}

std::size_t CountAreas(const GdiRecordList& records)
{
    return CountDeep(records, GdiOp::Polygon) + CountDeep(records, GdiOp::PolyPolygon);
}

std::string SourceDir()
{
    return TINTARA_SOURCE_DIR;
}
