// Helpers of the control tests: a control in a headless site, synthetic data put
// straight into its current source, and counts of the drawing calls a paint made.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control/tessel_ctrl.h"
#include "model/data_source.h"
#include "platform/gdi/metafile_dc.h"
#include "platform/olectl/headless_site.h"

struct SyntheticFeature {
    std::string name;
    RECT box;  // data units: minX, minY, maxX, maxY
};

// A control in its own headless site, reset to its defaults and with the records of
// the reset cleared.
struct ControlInSite {
    ControlInSite();
    CHeadlessSite site;
    CTesselCtrl control;
};

// Opens synthetic data in the control's current source: one layer of square regions
// and the given extent (the union of the boxes when extent is empty).
void OpenSynthetic(CTesselCtrl& control, const std::vector<SyntheticFeature>& features, RECT extent = kEmptyRect,
                   const std::string& layerName = "Areas");

// The number of records of op in records, counting the records of BitBlt sources too.
std::size_t CountDeep(const GdiRecordList& records, GdiOp op);
// Polygons and poly-polygons, however deep.
std::size_t CountAreas(const GdiRecordList& records);

// The control's message of a put that fails; empty when nothing was raised.
template <class F>
std::string ErrorOf(F&& put, SCODE* scode = nullptr)
{
    try {
        put();
    } catch (const CDispatchException& e) {
        if (scode)
            *scode = e.Scode();
        return e.Description();
    }
    return {};
}

std::string SourceDir();
