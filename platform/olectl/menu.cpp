/*
 * Looks up and changes the entries of a popup menu, passing over separators, whose id of 0 could
 * otherwise match.
 */
#include "platform/olectl/menu.h"

bool CMenu::EnableMenuItem(UINT id, bool enabled)
{
    bool found = false;
    for (CMenuItem& item : items) {
        if (item.separator || item.id != id)
            continue;
        item.enabled = enabled;
        // The loop goes on after a match, so every command sharing the id changes.
        found = true;
    }
    return found;
}

const CMenuItem* CMenu::FindCommand(UINT id) const
{
    for (const CMenuItem& item : items)
        if (!item.separator && item.id == id)
            return &item;
    return nullptr;
}

const CMenuItem* CMenu::FindByText(std::string_view text) const
{
    for (const CMenuItem& item : items)
        if (!item.separator && StripMnemonic(item.text) == text)
            return &item;
    return nullptr;
}

std::string StripMnemonic(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // A doubled mark yields one "&" and a single one vanishes: "Save && E&xit" becomes "Save &
        // Exit".
        if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}
