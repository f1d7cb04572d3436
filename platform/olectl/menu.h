// CMenu: a popup menu as the control hands it to its container to show: items in order,
// each a command (text with its "&" mnemonic, command id, enabled) or a separator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_types.h"

struct CMenuItem {
    std::string text;  // empty for a separator
    UINT id = 0;       // 0 for a separator
    bool separator = false;
    bool enabled = true;
};

class CMenu {
public:
    std::vector<CMenuItem> items;

    void AppendCommand(std::string text, UINT id) { items.push_back(CMenuItem{std::move(text), id, false, true}); }
    void AppendSeparator() { items.push_back(CMenuItem{{}, 0, true, true}); }
    // Enables or greys the command id; false when the menu has no such command.
    bool EnableMenuItem(UINT id, bool enabled);
    // The command with this id, or null.
    const CMenuItem* FindCommand(UINT id) const;
    // The command whose text, without its "&" marks, is text (compared exactly); null
    // when there is none.
    const CMenuItem* FindByText(std::string_view text) const;
};

// text without the "&" that marks a mnemonic ("&&" stands for one "&").
std::string StripMnemonic(std::string_view text);
