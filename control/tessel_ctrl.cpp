/*
 * Keeps the view, the spatial data and the thematic settings of the control consistent while a
 * host changes them. Puts that can receive a bad value check it before storing, so an exception
 * leaves the state as it was. View changes do not draw: they mark the cached picture stale, ask
 * for a repaint and record the reason the next paint reports. Bin and colour settings go to the
 * thematic state, which reaches the control again through the IThematicSite callbacks. A new data
 * name or type resets the view, closes the current source and opens the one the type selects.
 */
#include "control/tessel_ctrl.h"

#include <cmath>
#include <utility>

#include "control/spatial_sources.h"
#include "control/tessel_drop_target.h"
#include "resources/string_table.h"

namespace {

constexpr const char kInvalidValueText[] = "Invalid property value";

bool IsFinite(double v)
{
    return std::isfinite(v);
}

}  // namespace

// The initialisers run in the order the members are declared in the class, so sources must stay
// declared before currentSource, which points into it.
CTesselCtrl::CTesselCtrl()
    : palette(CreatePalette(DisplayLogPalette())),
      sources(std::make_unique<CSpatialSources>()),
      currentSource(&sources->mapInfo),
      dropTarget(std::make_unique<CTesselDropTarget>(*this))
{
    SetInitialSize(150, 100);
    thematic.SetSite(this);
    bindingHooks = MakeBindingHooks(*this);
    SyncBinSerials(true);
}

CTesselCtrl::~CTesselCtrl()
{
    // The clipboard keeps what it holds of this control, rendered while it can still draw.
    ReleaseDataSource();
    // The sink is unadvised while the hooks still exist. Detaching them afterwards covers a
    // container that still holds a reference, and clearing the site stops the thematic state from
    // calling a control that is going away.
    ReleaseCursor();
    columnList.clear();
    DetachBindingHooks();
    thematic.SetSite(nullptr);
}

// --- general properties ------------------------------------------------------------

void CTesselCtrl::StoreScaleFactor(double value)
{
    scaleFactor = value;
    if (value > 0.0)
        lastUsableScale = value;
}

// After puts of 2.0 and then -1.0, GetScaleFactor returns -1.0 while drawing continues at 2.0.
double CTesselCtrl::DrawingScale() const
{
    return scaleFactor > 0.0 ? scaleFactor : lastUsableScale;
}

void CTesselCtrl::SetScaleFactor(double value)
{
    // This test comes before the comparison below because NaN is unequal to everything and would
    // otherwise be stored.
    if (!IsFinite(value))
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, kInvalidValueText);
    if (value == scaleFactor)
        return;
    StoreScaleFactor(value);
    needsRedraw = true;
    SetModifiedFlag();
    InvalidateControl();
    pendingChange = ceScale;
    BoundPropertyChanged(dispidScaleFactor);
}

void CTesselCtrl::SetZoomAmount(double value)
{
    // The negated comparison also catches NaN, so only positive infinity is left for the finite
    // test below.
    if (!(value >= 1.0))
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, LoadResString(IDS_ZOOM_AMOUNT_RANGE));
    if (!IsFinite(value))
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, kInvalidValueText);
    zoomAmount = value;
    SetModifiedFlag();
    BoundPropertyChanged(dispidZoomAmount);
}

void CTesselCtrl::SetKeepAspect(bool value)
{
    if (value == keepAspect)
        return;
    keepAspect = value;
    SetModifiedFlag();
    needsRedraw = true;
    InvalidateControl();
    BoundPropertyChanged(dispidKeepAspect);
}

void CTesselCtrl::SetEnableContextMenu(bool value)
{
    enableContextMenu = value;
    SetModifiedFlag();
}

void CTesselCtrl::OnBackColorChanged()
{
    // The flag is set before the base class runs, so a repaint it triggers cannot reuse the
    // picture in the old colour.
    needsRedraw = true;
    COleControl::OnBackColorChanged();
}

void CTesselCtrl::AboutBox()
{
    if (IControlSite* site = GetClientSite())
        site->ShowAboutBox();
}

// --- spatial data and view ---------------------------------------------------------

void CTesselCtrl::SetSpatialDataName(const std::string& value)
{
    if (value == spatialDataName)
        return;
    spatialDataName = value;
    SpatialDataChanged(dispidSpatialDataName);
}

void CTesselCtrl::SetSpatialDataType(const std::string& value)
{
    if (value == spatialDataType)
        return;
    spatialDataType = value;
    SpatialDataChanged(dispidSpatialDataType);
}

// The container is told of the property last, when the new data have been loaded and a handler can
// read them.
void CTesselCtrl::SpatialDataChanged(DISPID dispid)
{
    RestoreDefaultView();
    LoadSpatialData();
    needsRedraw = true;
    SetModifiedFlag();
    InvalidateControl();
    pendingChange = ceCenterAndScale;
    BoundPropertyChanged(dispid);
}

void CTesselCtrl::LoadSpatialData()
{
    CWaitCursorScope wait(*this);
    // Closing must precede the choice below: after a type change, currentSource still points to
    // the source that holds the old data.
    currentSource->Close();
    // The picked entries belonged to the closed data.
    pickedFeatures.clear();
    // With no name, currentSource stays on the source just closed, so it is still valid to
    // dereference.
    if (spatialDataName.empty())
        return;
    currentSource = &sources->ForType(spatialDataType);
    currentSource->Open(spatialDataName);
}

void CTesselCtrl::RestoreDefaultView()
{
    surface.ResetView();
    // StoreScaleFactor is used rather than SetScaleFactor, which would return early at a scale of
    // 1.0 and would record ceScale as the reason.
    StoreScaleFactor(1.0);
    panOffset = CPointD{0.0, 0.0};
    ViewChanged(ceCenterAndScale);
    BoundPropertyChanged(dispidScaleFactor);
}

// Only one reason is held: SetCenter followed by SetScaleFactor before a paint leaves ceScale
// pending.
void CTesselCtrl::ViewChanged(short reason)
{
    needsRedraw = true;
    SetModifiedFlag();
    InvalidateControl();
    pendingChange = reason;
}

CPointD CTesselCtrl::GetCenter() const
{
    CPointD c;
    surface.GetCenter(c);
    return c;
}

void CTesselCtrl::SetCenter(CPointD point)
{
    if (!IsFinite(point.x) || !IsFinite(point.y))
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, kInvalidValueText);
    surface.SetCenter(panOffset, point);
    ViewChanged(ceCenter);
}

CDataRect CTesselCtrl::GetRegionOfInterest() const
{
    // The conversion happens in place in an integer RECT, so the bounds returned are whole data
    // units.
    RECT r;
    surface.GetDeviceRect(&r);
    surface.DeviceToDataRect(r);
    return CDataRect{static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right),
                     static_cast<double>(r.bottom)};
}

void CTesselCtrl::SetRegionOfInterest(const CDataRect& rect)
{
    if (!IsFinite(rect.minX) || !IsFinite(rect.minY) || !IsFinite(rect.maxX) || !IsFinite(rect.maxY))
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, kInvalidValueText);
    // Finite bounds can still have an infinite difference, for example -1.7e308 and 1.7e308, so
    // the sides are checked too, before the view is touched.
    const double w = rect.maxX - rect.minX;
    const double h = rect.maxY - rect.minY;
    if (!IsFinite(w) || !IsFinite(h))
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, kInvalidValueText);
    const CPointD centre{rect.minX + w * 0.5, rect.minY + h * 0.5};
    surface.SetCenter(panOffset, centre);

    // The empty extent (no data open) has no spans to scale to.
    const RECT& e = currentSource->extent;
    const bool hasExtent = e.left <= e.right && e.top <= e.bottom;
    // Both edges become double before the subtraction, because a span from -2000000000 to
    // 2000000000 does not fit in a 32-bit integer.
    const double extentW = hasExtent ? static_cast<double>(e.right) - static_cast<double>(e.left) : 0.0;
    const double extentH = hasExtent ? static_cast<double>(e.bottom) - static_cast<double>(e.top) : 0.0;
    // The longer side decides; a side of zero cannot, so the other one does, and a
    // rectangle without area (or data without extent) leaves the scale as it is.
    double scale = 0.0;
    // With an extent of 1000 by 500, a rectangle of 200 by 100 gives 1000 / 200 = 5, and one of
    // 100 by 200 gives 500 / 200 = 2.5.
    if (w > h && w != 0.0)
        scale = std::fabs(extentW / w);
    else if (h != 0.0)
        scale = std::fabs(extentH / h);
    else if (w != 0.0)
        scale = std::fabs(extentW / w);
    // Zero means that no side or extent could decide, and a tiny side can make the quotient
    // infinite; in both cases the old scale stays while the centre still moves.
    if (IsFinite(scale) && scale > 0.0)
        StoreScaleFactor(scale);

    ViewChanged(ceCenterAndScale);
    BoundPropertyChanged(dispidScaleFactor);
}

CDataRect CTesselCtrl::GetTotalDataExtent() const
{
    const RECT& e = currentSource->extent;
    return CDataRect{static_cast<double>(e.left), static_cast<double>(e.top), static_cast<double>(e.right),
                     static_cast<double>(e.bottom)};
}

bool CTesselCtrl::OnGetPredefinedStrings(DISPID dispid, std::vector<std::string>& strings, std::vector<DWORD>& cookies)
{
    if (dispid == dispidNameField || dispid == dispidDataField) {
        // When the columns cannot be read, the list from the last successful read is offered
        // instead.
        LoadColumns();
        strings.clear();
        cookies.clear();
        for (std::size_t i = 0; i < columnList.size(); ++i) {
            strings.push_back(columnList[i].name);
            cookies.push_back(static_cast<DWORD>(i));
        }
        return true;
    }
    if (dispid != dispidSpatialDataType)
        return false;
    // The order must match kIds in OnGetPredefinedValue, which turns these cookies back into
    // strings.
    strings = {LoadResString(IDS_MAPINFO), LoadResString(IDS_ATLASGIS), LoadResString(IDS_AUTOCAD)};
    cookies = {0, 1, 2};
    return true;
}

bool CTesselCtrl::OnGetPredefinedValue(DISPID dispid, DWORD cookie, VARIANT& value) const
{
    if (dispid == dispidNameField || dispid == dispidDataField) {
        // The cookie is a position in the current column list, which may have been reloaded and
        // shortened since it was handed out, hence the range check.
        value = VARIANT(cookie < columnList.size() ? columnList[cookie].name : std::string());
        return true;
    }
    if (dispid != dispidSpatialDataType)
        return false;
    static constexpr unsigned kIds[] = {IDS_MAPINFO, IDS_ATLASGIS, IDS_AUTOCAD};
    value = VARIANT(std::string(cookie < 3 ? LoadResString(kIds[cookie]) : ""));
    return true;
}

// --- thematic properties -----------------------------------------------------------

void CTesselCtrl::SetReverseColorOrder(bool value)
{
    thematic.reverseColorOrder = value;
    thematic.RecomputeBins();
}

void CTesselCtrl::SetBinAlgorithm(short value)
{
    if (value < baDefault || value > baManualExactMatch)
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, LoadResString(IDS_BIN_ALGORITHM_RANGE));
    thematic.binAlgorithm = value;
    thematic.RecomputeBins();
    BoundPropertyChanged(dispidBinAlgorithm);
}

void CTesselCtrl::SetColorAlgorithm(short value)
{
    if (value < caReds || value > caManual)
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, LoadResString(IDS_COLOR_ALGORITHM_RANGE));
    thematic.colorAlgorithm = value;
    thematic.RecomputeBins();
    BoundPropertyChanged(dispidColorAlgorithm);
}

void CTesselCtrl::SetBinCount(std::int32_t value)
{
    if (value < kMinBinCount || value > kMaxBinCount)
        ThrowError(CTL_E_INVALIDPROPERTYVALUE, LoadResString(IDS_BIN_COUNT_RANGE));
    // The bins are resized first because the serials follow the new count. Going from 5 bins to 3
    // and back to 5 gives the bins at indexes 3 and 4 new serials, so objects made for the old
    // records can tell they are gone.
    thematic.ResizeBins(value);
    SyncBinSerials(false);
    thematic.RecomputeBins();
    BoundPropertyChanged(dispidBinCount);
}

void CTesselCtrl::FlushUserData()
{
    thematic.FlushUserData();
}

// pendingChange is left alone here: a recompute alone reports no reason, and callers such as
// PasteUserData set one themselves.
void CTesselCtrl::OnBinsRecomputed()
{
    needsRedraw = true;
    SetModifiedFlag();
    InvalidateControl();
}

COLORREF CTesselCtrl::TranslateBinColor(OLE_COLOR color)
{
    return TranslateColor(color, palette.get());
}

// --- clipboard ---------------------------------------------------------------------

void CTesselCtrl::SetUserData(CUserDataTable table)
{
    thematic.SetUserData(std::move(table));
    thematic.RecomputeBins();
}

void CTesselCtrl::UpdateShading()
{
    if (thematic.ShadingStale())
        thematic.ApplyShading();
}

// --- frame -------------------------------------------------------------------------

DWORD CTesselCtrl::GetControlFlags() const
{
    DWORD flags = COleControl::GetControlFlags();
    // Without clipPaintDC the context is not clipped to the control, so drawing code must itself
    // stay within its bounds. With canOptimizeDraw, as in MFC, drawing may leave its GDI objects
    // selected when the container allows it.
    flags &= ~static_cast<DWORD>(clipPaintDC);
    flags |= noFlickerActivate | windowlessActivate | canOptimizeDraw;
    return flags;
}

bool CTesselCtrl::OnGetColorSet(LOGPALETTE& colorSet) const
{
    // The container receives the same 256 entries from which the constructor builds the display
    // palette, so both work with the same colours.
    colorSet = DisplayLogPalette();
    return true;
}
