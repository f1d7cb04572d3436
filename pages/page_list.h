// The control's property pages as a host sees them: the page list in its order, with
// each page's identity, and the map from a property to the page that edits it.
#pragma once

#include <memory>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

class CTesselCtrl;
class CTintaraPropPage;
class IPagePropertyAccess;
class QWidget;

enum class TesselPage { General, Layers, Alias, Viewer, StockColor };

struct CPropPageInfo {
    TesselPage page;
    const char* className;
    CLSID clsid;
    const char* progId;    // empty for the stock page
    const char* typeName;  // the registered type name
    unsigned dialogId;     // 0 for the stock page
    const char* caption;
    unsigned helpContext;
};

// The pages in the order of the control's page list: bins, layers, aliases, spatial data,
// then the stock colour page.
const std::vector<CPropPageInfo>& TesselPropPages();

// Where a property is edited: on a page, on no page (the property is not offered), or
// wherever the framework's default puts it.
enum class PageMapResult { Page, NoPage, Default };
PageMapResult MapPropertyToPage(DISPID dispid, TesselPage* page);

// Creates one page over control.
std::unique_ptr<CTintaraPropPage> CreatePropPage(TesselPage page, CTesselCtrl& control, IPagePropertyAccess& access,
                                                 QWidget* parent = nullptr);
