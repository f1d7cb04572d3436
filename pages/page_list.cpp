/*
 * Describes the property pages to a host, tells which page edits a property, and creates the page
 * widgets. A TesselPage value ties the three steps together: each table entry carries one,
 * MapPropertyToPage may yield one, and CreatePropPage turns one into a widget that the caller
 * owns.
 */
#include "pages/page_list.h"

#include "pages/prop_pages.h"
#include "resources/class_table.h"

namespace {

// One of the control's own pages, with its identity from the module's class table (the
// texts there are literals, so their data are terminated).
CPropPageInfo OwnPage(TesselPage page, ModuleClassIndex index, unsigned dialogId, const char* caption,
                      unsigned helpContext)
{
    // The index is not checked, so it must be a valid position in kModuleClasses. A class ID that
    // does not parse becomes GUID_NULL and the entry is still made.
    const ModuleClass& c = kModuleClasses[index];
    return {page,
            c.className.data(),
            GuidFromString(c.clsid).value_or(GUID_NULL),
            c.progId.data(),
            c.typeName.data(),
            dialogId,
            caption,
            helpContext};
}

}  // namespace

const std::vector<CPropPageInfo>& TesselPropPages()
{
    // The table is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    static const std::vector<CPropPageInfo> pages = {
        OwnPage(TesselPage::General, kTesselPropPageClass, 100, "General", 9001),
        OwnPage(TesselPage::Layers, kLayersPropPageClass, 213, "Layers", 9002),
        OwnPage(TesselPage::Alias, kAliasPropPageClass, 219, "Feature Alias", 9003),
        OwnPage(TesselPage::Viewer, kViewerPropPageClass, 208, "Map Control", 9004),
        // The stock colour page (CLSID_StockColorPage), which is not the module's.
        {TesselPage::StockColor, "CColorPropPage",
         GUID{0x7ebdaae1, 0x8120, 0x11cf, {0x89, 0x9f, 0x00, 0xaa, 0x00, 0x68, 0x8b, 0x10}}, "", "Color Property Page",
         0, "Color", 0},
    };
    return pages;
}

// Only a result of Page writes through page, which must not be null then. For example, 12 yields
// Layers, while 22 returns NoPage and 20 returns Default, both leaving the caller's variable as it
// was.
PageMapResult MapPropertyToPage(DISPID dispid, TesselPage* page)
{
    switch (dispid) {
    case 3:
    case 8:
    case 9:
    case 10:
    case 11: *page = TesselPage::General; return PageMapResult::Page;
    case 4:
    case 14:
    case 18:
    case 19: *page = TesselPage::Viewer; return PageMapResult::Page;
    case 12: *page = TesselPage::Layers; return PageMapResult::Page;
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
    case 13:
    case 15:
    case 16:
    case 17:
    case 22:
    case 23:
    case 24:
    case 25: return PageMapResult::NoPage;
    default: return PageMapResult::Default;
    }
}

std::unique_ptr<CTintaraPropPage> CreatePropPage(TesselPage page, CTesselCtrl& control, IPagePropertyAccess& access,
                                                 QWidget* parent)
{
    switch (page) {
    case TesselPage::General: return std::make_unique<CTesselPropPage>(control, access, parent);
    case TesselPage::Layers: return std::make_unique<CLayersPropPage>(control, access, parent);
    case TesselPage::Alias: return std::make_unique<CAliasPropPage>(control, access, parent);
    case TesselPage::Viewer: return std::make_unique<CViewerPropPage>(control, access, parent);
    case TesselPage::StockColor: return std::make_unique<CColorPropPage>(control, access, parent);
    }
    // Reached only when page holds a value outside the enumerators; the caller gets null.
    return nullptr;
}
