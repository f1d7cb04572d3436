#include "resources/menu_resources.h"

#include "resources/string_table.h"

namespace {

constexpr MenuTemplateItem kMapContextMenu[] = {
    {"Copy", ID_MAP_COPY},       {"Paste", ID_MAP_PASTE},       {nullptr, 0}, {"Recenter", ID_MAP_RECENTER},
    {"Zoom In", ID_MAP_ZOOM_IN}, {"Zoom Out", ID_MAP_ZOOM_OUT}, {nullptr, 0}, {"Reset", ID_MAP_RESET},
};

}  // namespace

std::span<const MenuTemplateItem> LoadMenuTemplate(unsigned id)
{
    if (id == IDR_MAP_CONTEXT_MENU)
        return kMapContextMenu;
    return {};
}
