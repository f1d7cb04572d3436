// The control's menu resources: menu 204, the context menu of the map, one popup of
// commands and separators.
#pragma once

#include <span>

enum : unsigned {
    IDR_MAP_CONTEXT_MENU = 204,
};

// One item of a popup: text (an "&" would mark a mnemonic; the map's menu has none) and
// command id; a separator has no text and id 0.
struct MenuTemplateItem {
    const char* text;
    unsigned id;
};

// The items of menu `id`'s popup; empty for an id the resources do not hold.
std::span<const MenuTemplateItem> LoadMenuTemplate(unsigned id);
