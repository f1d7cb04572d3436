#include "pages/page_list.h"

#include "pages/prop_pages.h"

namespace {

constexpr GUID MakeGuid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint64_t d)
{
    GUID g{a, b, c, {}};
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<std::uint8_t>(d >> (56 - 8 * i));
    return g;
}

}  // namespace

const std::vector<CPropPageInfo>& TesselPropPages()
{
    static const std::vector<CPropPageInfo> pages = {
        {TesselPage::General, "CTesselPropPage", MakeGuid(0x3c488dae, 0x5b3e, 0x47c0, 0xa763a34a06008ec9ULL),
         "Corvane.SpatialTesselPropPage.1", "Orvel Tintara Property Page", 100, "General", 9001},
        {TesselPage::Layers, "CLayersPropPage", MakeGuid(0x43965e49, 0xb683, 0x4354, 0xa36b914d1d5a6707ULL),
         "Tessel.CLayersPropPage", "Orvel Tintara Layers Property Page", 213, "Layers", 9002},
        {TesselPage::Alias, "CAliasPropPage", MakeGuid(0x43133674, 0x0fe0, 0x48f7, 0xa55274e1b77fe356ULL),
         "Tessel.CAliasPropPage", "Orvel Tintara Alias Property Page", 219, "Feature Alias", 9003},
        {TesselPage::Viewer, "CViewerPropPage", MakeGuid(0x17b78a74, 0xb849, 0x49b8, 0xb14325770346da96ULL),
         "Tintara.ViewerPropPage", "Orvel Tintara Spatial Propery Page", 208, "Map Control", 9004},
        // The stock colour page (CLSID_StockColorPage).
        {TesselPage::StockColor, "CColorPropPage", MakeGuid(0x7ebdaae1, 0x8120, 0x11cf, 0x899f00aa00688b10ULL), "",
         "Color Property Page", 0, "Color", 0},
    };
    return pages;
}

PageMapResult MapPropertyToPage(DISPID dispid, TesselPage* page)
{
    switch (dispid) {
    case 3: case 8: case 9: case 10: case 11:
        *page = TesselPage::General;
        return PageMapResult::Page;
    case 4: case 14: case 18: case 19:
        *page = TesselPage::Viewer;
        return PageMapResult::Page;
    case 12:
        *page = TesselPage::Layers;
        return PageMapResult::Page;
    case 1: case 2: case 5: case 6: case 7: case 13: case 15: case 16: case 17: case 22: case 23: case 24:
    case 25:
        return PageMapResult::NoPage;
    default:
        return PageMapResult::Default;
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
    return nullptr;
}
