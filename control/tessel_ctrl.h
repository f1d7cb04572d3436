// CTesselCtrl: the map control. It owns the three spatial data sources, the drawing
// surface, the display palette and the thematic state; it draws the map into a cached
// bitmap, fires Change after the paint that follows a change of the view or the data,
// and saves and loads its properties through one exchange routine.
//
// Hosts drive it through the C++ members below, named after the automation interface
// (GetScaleFactor/SetScaleFactor for ScaleFactor, ...). Puts validate as automation does
// and raise CDispatchException with the control's own message on a bad value; a put
// that fails changes nothing. A new control receives its defaults from OnResetState (or
// its stored state from LoadProperties*): the host calls one of them after construction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/gdi_draw_surface.h"
#include "model/transform.h"
#include "platform/dbcursor/cursor.h"
#include "platform/olectl/cursor.h"
#include "platform/olectl/ole_control.h"
#include "thematic/cursor_fetch.h"
#include "thematic/thematic_state.h"

class CFeatureEntry;
class CMapLayer;
class CSpatialDataSource;
class CTesselDropTarget;
struct CSpatialSources;

// DISPIDs of the control's automation interface.
enum TesselDispid : DISPID {
    dispidNameField = 1,
    dispidDataField = 2,
    dispidReverseColorOrder = 3,
    dispidScaleFactor = 4,
    dispidCurDataX = 5,
    dispidCurDataY = 6,
    dispidDataSource = 7,
    dispidBins = 8,
    dispidBinAlgorithm = 9,
    dispidColorAlgorithm = 10,
    dispidBinCount = 11,
    dispidLayers = 12,
    dispidPickedFeatures = 13,
    dispidZoomAmount = 14,
    dispidCenter = 15,
    dispidRegionOfInterest = 16,
    dispidTotalDataExtent = 17,
    dispidSpatialDataName = 18,
    dispidSpatialDataType = 19,
    dispidDataFieldType = 20,
    dispidEnableContextMenu = 21,
    dispidCopy = 22,
    dispidPaste = 23,
    dispidFlushUserData = 24,
    dispidReloadUserData = 25,
    dispidKeepAspect = 26,
};

// DISPID of the Change event.
inline constexpr DISPID eventidChange = 1;

// ChangeEventConstants: the reason that Change reports.
enum ChangeEventConstants : short {
    ceNone = 0,
    ceCenter = 1,
    ceScale = 2,
    ceCenterAndScale = 3,
    ceThematicData = 4,
};

// A rectangle in data units as the view properties exchange it (OleRectangle).
struct CDataRect {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    friend bool operator==(const CDataRect&, const CDataRect&) = default;
};

// One entry of PickedFeatures: a feature of the open data that the last pick hit.
struct CPickedFeature {
    std::string layerName;                   // a copy of the layer's name
    const CFeatureEntry* feature = nullptr;  // an entry of that layer of the current source
};

// Half the side of the square a click picks under, device units.
inline constexpr int kPickHalfSize = 3;

// The rows the drop and set-data paths make room for before reading text.
inline constexpr std::size_t kDroppedRowsReserve = 512;

// The flags of a layer that the automation objects set.
enum class LayerFlag { Visible, Shadable, Pickable };

// The version of the persisted state (major 1, minor 1).
inline constexpr std::uint32_t kTesselPersistVersion = 0x00010001;

class CTesselCtrl : public COleControl, private IThematicSite {
public:
    CTesselCtrl();
    ~CTesselCtrl() override;

    // --- general properties ----------------------------------------------------
    double GetScaleFactor() const { return scaleFactor; }
    // Any finite value, zero and negative ones included, is stored; a put of the current
    // value changes nothing. Infinity and NaN raise CTL_E_INVALIDPROPERTYVALUE.
    void SetScaleFactor(double value);
    double GetZoomAmount() const { return zoomAmount; }
    // At least 1.0 and finite, else "Number must be greater than or equal to 1.0!".
    void SetZoomAmount(double value);
    bool GetKeepAspect() const { return keepAspect; }
    void SetKeepAspect(bool value);
    bool GetEnableContextMenu() const { return enableContextMenu; }
    void SetEnableContextMenu(bool value);
    // BackColor, Refresh: COleControl::GetBackColor, SetBackColor, Refresh.
    // AboutBox: the container shows the About window and this returns when it has
    // closed. A container that cannot show one, or shows one already, shows nothing;
    // that is no error, and nothing of the control changes.
    void AboutBox();

    // --- spatial data and view -------------------------------------------------
    const std::string& GetSpatialDataName() const { return spatialDataName; }
    // A new name or type closes the data, resets the view and opens the data again.
    void SetSpatialDataName(const std::string& value);
    const std::string& GetSpatialDataType() const { return spatialDataType; }
    void SetSpatialDataType(const std::string& value);
    // The view centre in data units.
    CPointD GetCenter() const;
    // Makes point the view centre (Change reason 1). Non-finite coordinates raise
    // CTL_E_INVALIDPROPERTYVALUE.
    void SetCenter(CPointD point);
    // The rectangle last drawn, in data units.
    CDataRect GetRegionOfInterest() const;
    // Centres the view on the rectangle and scales it to fit along its longer side
    // (Change reason 3). A side of zero takes the scale from the other side; a
    // rectangle without area, or no data open, keeps the scale factor. Non-finite bounds raise
    // CTL_E_INVALIDPROPERTYVALUE.
    void SetRegionOfInterest(const CDataRect& rect);
    // The open data's extent (the empty extent when none is open).
    CDataRect GetTotalDataExtent() const;
    // Closes the current source and opens spatialDataName with the source that
    // spatialDataType chooses; no repaint, no Change reason.
    void LoadSpatialData();
    // Scale 1, no pan, the whole extent (Change reason 3).
    void RestoreDefaultView();
    // The strings a property browser offers for dispid (SpatialDataType: "MapInfo",
    // "AtlasGIS", "AutoCAD" with cookies 0, 1, 2; NameField and DataField: the bindable
    // columns of the bound cursor, read again by LoadColumns, with their positions as
    // cookies). False when it offers none.
    bool OnGetPredefinedStrings(DISPID dispid, std::vector<std::string>& strings, std::vector<DWORD>& cookies);
    // The value of a cookie of OnGetPredefinedStrings (an empty string for an unknown one).
    bool OnGetPredefinedValue(DISPID dispid, DWORD cookie, VARIANT& value) const;

    // --- thematic properties ---------------------------------------------------
    bool GetReverseColorOrder() const { return thematic.reverseColorOrder; }
    void SetReverseColorOrder(bool value);
    short GetBinAlgorithm() const { return thematic.binAlgorithm; }
    // 0..5, else "Value must be between 0 and 5!".
    void SetBinAlgorithm(short value);
    short GetColorAlgorithm() const { return thematic.colorAlgorithm; }
    // 0..7, else "Value must be between 0 and 7!".
    void SetColorAlgorithm(short value);
    std::int32_t GetBinCount() const { return static_cast<std::int32_t>(thematic.Bins().size()); }
    // 1..16, else "Value must be between 1 and 16!".
    void SetBinCount(std::int32_t value);
    short GetDataFieldType() const { return thematic.DataFieldType(); }
    void FlushUserData();

    // --- data binding ----------------------------------------------------------
    const std::string& GetNameField() const { return nameField; }
    // Stores the column name and marks the control modified; in user mode then
    // LoadColumns and FetchUserData. Design mode stores the name only.
    void SetNameField(const std::string& value);
    const std::string& GetDataField() const { return dataField; }
    void SetDataField(const std::string& value);
    // DataSource reads back null, bound or not; a put only marks the control modified
    // (the cursor arrives through the container's binding, BoundObject()).
    ICursor* GetDataSource() const { return nullptr; }
    void SetDataSource(ICursor* value);
    // False in design mode and when LoadColumns fails (the user data stay as they were);
    // otherwise the result of FetchUserData.
    bool ReloadUserData();
    // Reads the bindable columns of the cursor the container's IBoundObjectSite offers
    // for DataSource into the column list. False, keeping the list, when the site offers
    // no such site or cursor, or the cursor's columns cannot be read.
    bool LoadColumns();
    // Replaces the user data with the rows of the bound cursor's NameField and DataField
    // columns (looked up without regard to case in the column list) and runs
    // RecomputeBins. False when no cursor is bound or reading fails (the table is left
    // empty); true with an empty table when a field names no bindable column.
    bool FetchUserData();
    // The control's IBoundObject: the container calls OnSourceChanged on it when it binds
    // or unbinds DataSource. Its INotifyDBEvents sink is advised on the bound cursor.
    IBoundObject* BoundObject() const { return bindingHooks.Get(); }
    const CBoundColumnList& ColumnList() const { return columnList; }
    bool IsBound() const { return static_cast<bool>(cursor); }
    bool IsAdvised() const { return advised; }

    // --- clipboard -------------------------------------------------------------
    // Puts the control's data object on the container's clipboard. Nothing is rendered
    // yet: each format is rendered from the control's state when a reader asks (the
    // map as CF_BITMAP at the control's size, CF_PALETTE, the metafile picture, the
    // user data as CF_TEXT, the persistent properties).
    void Copy();
    // Replaces the user data with the text on the container's clipboard and recomputes
    // the bins; the next paint fires Change with reason 4. False, changing nothing, when
    // the clipboard holds no text or cannot be opened.
    bool Paste();
    // The container sets CF_TEXT (global memory) into the control's data object: the text
    // replaces the user data, the bins are recomputed, Change fires with reason 4 at once,
    // and the control is left unmodified. Other formats go to the base.
    bool OnSetData(const FORMATETC& format, STGMEDIUM& medium, bool release) override;

    // --- mouse, keyboard and context menu --------------------------------------
    // Left button: exactly left + Ctrl starts a pan, left + Shift a zoom-in band, left +
    // Ctrl + Shift a zoom-out band; any other combination picks at the point. Moves track
    // the drag (the cached picture follows a pan; a band is drawn as a focus rectangle)
    // and set CurDataX/CurDataY; the release applies the drag (Change 1 for a pan, 3 for
    // a band). Escape drops a drag without changing the view.
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags) override;
    // Shows menu 204 at screenPoint (at the control's centre when opened from the
    // keyboard), unless EnableContextMenu is false; the chosen command then runs with
    // the menu's point as its point.
    void OnContextMenu(POINT screenPoint) override;
    // Recenter, Reset, Zoom In, Zoom Out, Copy and Paste of the context menu.
    bool OnCommand(UINT id) override;
    // The enabling rule of a menu command: Paste when the clipboard holds text, the
    // others when spatial data are open.
    bool IsCommandEnabled(UINT id) const;
    // The data coordinates under the last mouse move (whole numbers; the device
    // coordinates unconverted before the first drawing or without data).
    double GetCurDataX() const;
    double GetCurDataY() const;
    // The features under the last pick, in drawing order.
    const std::vector<CPickedFeature>& PickedFeatures() const { return pickedFeatures; }
    void SetPickedFeatures(std::vector<CPickedFeature> picked) { pickedFeatures = std::move(picked); }
    // Picks at a client point (as a plain click does): every feature of every pickable
    // layer under a square of 3 pixels around it.
    void PickAt(POINT point);
    // Picks as PickAt does, in data units: every feature of every pickable layer that
    // r (y up, left <= right, top <= bottom, edges included) meets.
    void PickDataRect(const RECT& r);
    bool IsPanning() const { return panning; }
    bool IsZoomInBand() const { return zoomInBand; }
    bool IsZoomOutBand() const { return zoomOutBand; }
    POINT AnchorPoint() const { return anchorPoint; }
    RECT BandRect() const { return bandRect; }
    POINT LastMousePoint() const { return lastMousePoint; }

    // --- drop target -----------------------------------------------------------
    IDropTarget* GetWindowlessDropTarget() override;

    // --- drawing ---------------------------------------------------------------
    // Paints through the cached bitmap: the map is redrawn only when stale, otherwise
    // the bitmap is copied. Fires Change at the end when a reason is pending.
    void OnDraw(CDC* dc, const RECT& bounds, const RECT& invalid) override;
    void OnDraw(CDC* dc, const RECT& bounds) { OnDraw(dc, bounds, bounds); }
    // Draws straight into dc (vector output): no bitmap, no Change event.
    void OnDrawMetafile(CDC* dc, const RECT& bounds) override;
    // The whole map within bounds; features wholly outside clip (device units) are skipped.
    // target: the bitmap selected into dc, when there is one; a large map is then drawn
    // into it in bands on several threads.
    void DrawMap(CDC* dc, const RECT& bounds, const RECT& clip, const HBITMAP* target = nullptr);
    // Begins s on dc with the control's view of the map in mapRect.
    void MapView(CGdiDrawSurface& s, CDC* dc, const RECT& mapRect) const;
    // The layers drawn in bands of target on several threads, as DrawLayersMapped would
    // draw them; false, drawing nothing, when the map is too small or one thread is all.
    bool DrawLayersInBands(CDC* dc, const HBITMAP& target, const RECT& clip, const RECT& mapRect);
    // The threads a large redraw uses (see SetParallelDrawing).
    unsigned DrawThreads() const;
    // Draws the map into bounds with the view set to one rectangle of a fixed grid of
    // square pixels (CGdiDrawSurface::SetGridMapping: grid pixel (0, 0) at origin, in data
    // units, y up; bounds shows the grid from pixel gridOffset on). Hosts cut a map into
    // tiles with it: a tile drawn alone has exactly the pixels of the same rectangle in a
    // picture of the whole grid. Straight into dc, like OnDrawMetafile: no bitmap, no
    // Change event; the next paint maps the control's own view again.
    // unitsPerPixelY, when positive, is the pixels' height in data units (data whose
    // units are not square, such as longitude and latitude of unequal scales).
    void DrawGridRect(CDC* dc, const RECT& bounds, CPointD origin, double unitsPerPixel, POINT gridOffset,
                      double unitsPerPixelY = 0.0);
    // Makes ready what a grid drawing reads: the shading applied, and the shade lists and
    // feature bounds of the current source.
    void PrepareGridDrawing();
    // DrawGridRect through a surface of the caller's (s, with hits as its scratch list of
    // features): it reads the control and changes nothing in it, so that after
    // PrepareGridDrawing, and while nothing changes the control, several threads can
    // draw rectangles of one read of the data at once, each through its own surface and
    // context. False, with only the background drawn, when the control is not prepared
    // (it changed since PrepareGridDrawing).
    bool DrawGridRect(CGdiDrawSurface& s, std::vector<std::uint32_t>& hits, CDC* dc, const RECT& bounds, CPointD origin,
                      double unitsPerPixel, POINT gridOffset, double unitsPerPixelY = 0.0) const;
    // The layers drawn through the surface as mapped (the context begun), clipped to clip
    // (device units); ends the surface's use of the context.
    void DrawLayersMapped(const RECT& clip);
    // The device rectangle the map occupies within bounds (the KeepAspect letterbox).
    RECT MapDeviceRect(const RECT& bounds) const;
    // Palette messages, with a context on the control. True when entries changed.
    bool OnQueryNewPalette(CDC* clientDc);
    // changedBySelf: the window that changed the palette is the control or a child.
    void OnPaletteChanged(CDC* clientDc, bool changedBySelf);

    // --- frame -----------------------------------------------------------------
    DWORD GetControlFlags() const override;
    bool OnGetColorSet(LOGPALETTE& colorSet) const override;
    void DoPropExchange(CPropExchange* px) override;

    // The fixed logical palette of 256 entries behind the display palette.
    static const LOGPALETTE& DisplayLogPalette();
    const HPALETTE& Palette() const { return palette; }

    // --- the automation objects ---------------------------------------------------
    // Lives exactly as long as the control: automation objects keep a weak reference
    // and answer the stale-object error once it has expired, without touching the
    // control.
    std::weak_ptr<const void> LifeToken() const { return lifeToken; }
    // The identity of the bin record at index: it changes when the record is removed
    // (BinCount shrank below it, or loaded properties replaced the bins), so that an
    // object made for the record knows it is gone. 0 for an index beyond the bins.
    std::uint64_t BinSerial(std::size_t index) const;
    // The bin at index (which must be below GetBinCount()).
    const VARIANT& GetBinValue(std::size_t index) const;
    OLE_COLOR GetBinColor(std::size_t index) const;
    // Copies value into the bin and runs RecomputeBins; only under baManualRange and
    // baManualExactMatch, else dispatch exception 124 "Can only set value when
    // BinAlgorithm is baManual" (changing nothing).
    void SetBinValue(std::size_t index, const VARIANT& value);
    // Stores the colour and runs RecomputeBins; only under caManual, else dispatch
    // exception 125 "Can only set color when ColorAlgorithm is caManual".
    void SetBinColor(std::size_t index, OLE_COLOR color);
    // A put of a layer flag of the current source's layer at layerIndex (which must
    // exist). A value equal to the current one changes nothing; otherwise the flag is
    // stored and the control marked modified; Visible and Shadable also make the picture
    // stale, without asking for a repaint (the change shows at the next paint).
    void SetLayerFlag(std::size_t layerIndex, LayerFlag flag, bool value);
    // The feature's alias, or its name when it has none.
    std::string GetFeatureAlias(const std::string& featureName) const;

    // --- state for the automation objects, pages and tests ---------------------
    CSpatialDataSource& CurrentSource() { return *currentSource; }
    const CSpatialDataSource& CurrentSource() const { return *currentSource; }
    // The three sources, for the settings a host gives a source before it opens.
    CSpatialSources& Sources() { return *sources; }
    // The thematic state is read here and changed only through the control's operations.
    const CThematicState& Thematic() const { return thematic; }
    // Replaces the user data as a whole and recomputes the bins, as a paste does (without
    // its Change event).
    void SetUserData(CUserDataTable table);
    // Takes rows as Paste takes those it reads from the clipboard's text: replaces the user
    // data, recomputes the bins, and the next paint fires Change (ceThematicData). For a
    // host that has read the rows itself.
    void PasteUserData(CUserDataTable rows);
    // Rebuilds the shading at once when the data or the bins changed since it was last
    // built, as the next drawing would; the thematic state's facts of it (ShadingFacts)
    // then serve a reader such as the legend before the picture is drawn.
    void UpdateShading();
    // Stores bin index (which must exist) as given; the shading follows at the next paint.
    void SetBin(std::size_t index, const CBinRecord& bin) { thematic.SetBin(index, bin); }
    // Gives a feature an alias (an empty alias removes it), keeping both alias maps in
    // step; the shading is not refreshed at once.
    void SetFeatureAlias(const std::string& featureName, const std::string& alias)
    {
        thematic.SetAlias(featureName, alias);
    }
    const CGdiDrawSurface& Surface() const { return surface; }
    // A redraw into the cached bitmap of at least minFeatures features is drawn in bands
    // on `threads` threads (0: WorkerCount()); the picture is the same either way.
    void SetParallelDrawing(unsigned threads, std::size_t minFeatures)
    {
        drawThreads = threads;
        bandedDrawMinFeatures = minFeatures;
    }
    CPointD GetPanOffset() const { return panOffset; }
    bool NeedsRedraw() const { return needsRedraw; }
    // Marks the cached picture stale (the layers page after it changed layer flags).
    void SetNeedsRedraw() { needsRedraw = true; }
    short PendingChange() const { return pendingChange; }
    std::uint32_t LoadedVersion() const { return loadedVersion; }

protected:
    void OnBackColorChanged() override;
    // Registers the drop target on the new window.
    int OnCreate() override;
    void OnDestroy() override;
    // The base formats, then CF_TEXT settable, then CF_TEXT, CF_BITMAP and CF_PALETTE.
    void SetInitialDataFormats(COleDataSource& source) override;
    // CF_BITMAP (a fresh drawing at the control's size) and CF_PALETTE (TYMED_GDI).
    bool OnRenderData(const FORMATETC& format, STGMEDIUM& medium) override;
    // CF_TEXT: the user data as text, closed by a NUL.
    bool OnRenderGlobalData(const FORMATETC& format, std::string& bytes) override;

private:
    friend class CTesselDropTarget;
    // IThematicSite
    void OnBinsRecomputed() override;
    COLORREF TranslateBinColor(OLE_COLOR color) override;

    // A put of SpatialDataName or SpatialDataType that changed the stored string.
    void SpatialDataChanged(DISPID dispid);
    // The view changed: stale picture, modified, repaint, reason.
    void ViewChanged(short reason);
    // The scale factor the drawing uses: scaleFactor, or the last usable one while
    // scaleFactor is zero or negative.
    double DrawingScale() const;
    void StoreScaleFactor(double value);
    void ExchangeUserData(CPropExchange* px);
    void ExchangeBins(CPropExchange* px);
    void ExchangeAliases(CPropExchange* px);
    // Looks up the shade list of every feature when the style map or the layers changed
    // since the last lookup, so that a redraw loads one pointer per feature.
    void ResolveShades();

    // Interaction.
    void BeginBand(bool zoomIn, POINT point);
    void EndPan(POINT point);
    void EndBand(POINT point);
    void ZoomToBand();
    void ZoomIn();
    void ZoomOut();
    void Recenter();
    // Replaces the user data with text as a drop and a set-data do (room for 512 rows first).
    void ReadTextIntoUserData(std::string_view text);
    // The map drawn anew at the control's size into a display-compatible bitmap; false
    // when no bitmap can be made.
    bool RenderBitmap(const FORMATETC& format, STGMEDIUM& medium);
    // The focus rectangle of the band, drawn on the window (drawing it again erases it).
    void DrawBand();

    // General members.
    double scaleFactor = 1.0;
    double lastUsableScale = 1.0;  // the last positive scaleFactor; 1.0 initially
    double zoomAmount = 2.0;
    bool keepAspect = false;
    bool enableContextMenu = true;
    bool needsRedraw = true;       // the cached picture is out of date
    short pendingChange = ceNone;  // reason of the next Change, fired by the next paint
    HPALETTE palette;

    // The cached picture.
    HBITMAP offscreenBitmap;
    SIZE bitmapSize{0, 0};
    int bitmapTechnology = -1;  // TECHNOLOGY of the device the cached picture was drawn for

    // Spatial data and view.
    std::string spatialDataName;
    std::string spatialDataType;
    std::unique_ptr<CSpatialSources> sources;
    CSpatialDataSource* currentSource;  // one of the three sources; never null
    CGdiDrawSurface surface;
    unsigned drawThreads = 0;                   // see SetParallelDrawing
    std::size_t bandedDrawMinFeatures = 20000;  // smaller maps draw in milliseconds on one thread
    CPointD panOffset;                          // extent centre minus view centre, data units

    // The shade lists of the current source's features, per layer, as of the style map
    // version and the source generation stored with them.
    struct CResolvedShades {
        const CSpatialDataSource* source = nullptr;
        std::uint64_t mapVersion = 0;
        std::uint64_t sourceGeneration = 0;
        std::vector<std::vector<const CAttrList*>> perLayer;
        // The entry of every feature in the style map resolved against (kNoEntry for
        // none), per layer, and once a large source is shaded again, that map's names
        // in key order (end to end, with the end of each). A new map with the same
        // names gives every feature the same entry: resolving needs no search.
        static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
        std::vector<std::vector<std::uint32_t>> entries;
        std::string names;
        std::vector<std::size_t> nameEnds;
        bool namesKept = false;
    };
    CResolvedShades resolvedShades;
    // The bounds of the current source's features side by side, per layer, for the grid
    // drawing: a tile is a small part of the map, and finding the few features that meet
    // it reads these instead of every feature. Kept like the shade lists.
    struct CFeatureBounds {
        const CSpatialDataSource* source = nullptr;
        std::uint64_t sourceGeneration = 0;
        std::vector<std::vector<RECT>> perLayer;
    };
    CFeatureBounds featureBounds;
    std::vector<std::uint32_t> gridHits;  // the features of a layer that meet a tile
    // Makes featureBounds describe the current source.
    void IndexFeatureBounds();
    // True when featureBounds (resolvedShades) describe the current source as it is.
    bool FeatureBoundsIndexed() const;
    bool ShadesResolved() const;

    // The binding, for the binding hooks (IBoundObject, INotifyDBEvents).
    friend class CBindingHooks;
    HRESULT OnSourceChanged(DISPID dispid, BOOL bound, BOOL* ownXferOut);
    HRESULT OnDidEvent(DWORD eventWhat, ULONG reasonCount, const DBNOTIFYREASON* reasons);
    // Unadvises the sink and releases the cursor.
    void ReleaseCursor();
    // The cursor the container's IBoundObjectSite offers for DataSource, or null.
    ComPtr<ICursor> SiteCursor() const;
    // FetchUserData; recomputed tells whether it ran RecomputeBins.
    bool FetchUserData(bool& recomputed);
    static ComPtr<IBoundObject> MakeBindingHooks(CTesselCtrl& control);
    void DetachBindingHooks();

    // Data binding. Invariant: advised only while cursor is held, with adviseCookie the
    // cookie of bindingHooks' sink on cursor's connection point.
    ComPtr<ICursor> cursor;
    CBoundColumnList columnList;  // bindable columns of the bound data, cursor order
    DWORD adviseCookie = 0;
    bool advised = false;
    ComPtr<IBoundObject> bindingHooks;

    // Thematic state: user data, bins, aliases, style map.
    CThematicState thematic;
    // Column names of the bound data (persisted; the binding uses them).
    std::string nameField;
    std::string dataField;

    std::uint32_t loadedVersion = kTesselPersistVersion;

    // Interaction. Only one of the three drag flags is set at a time.
    bool panning = false;                        // a Ctrl+drag is in progress
    bool zoomInBand = false;                     // a Shift+drag rubber band is in progress
    bool zoomOutBand = false;                    // a Ctrl+Shift+drag rubber band is in progress
    POINT anchorPoint;                           // where the pan started; after a menu or band, the point centred on
    POINT bandOrigin;                            // the corner where the band started
    RECT bandRect{0, 0, 0, 0};                   // the band as last drawn, normalised
    HCURSOR savedCursor;                         // the cursor before a drag changed it
    POINT lastMousePoint;                        // the last mouse move (CurDataX, CurDataY)
    std::vector<CPickedFeature> pickedFeatures;  // emptied whenever the data are closed
    std::unique_ptr<CTesselDropTarget> dropTarget;
    // BinSerial of each bin record, one per entry of the bins.
    std::vector<std::uint64_t> binSerials;
    // Gives the bins beyond the last count new serials (renewAll: every bin).
    void SyncBinSerials(bool renewAll);

    // Expires when the control is destroyed (see LifeToken).
    std::shared_ptr<const void> lifeToken = std::make_shared<int>(0);
};
