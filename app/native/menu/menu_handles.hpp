#pragma once

// The items of the menu bar whose marks, enabled states or contents follow the page. The
// menu builder registers one record once every item exists; until then (and in veradin-cli,
// which has no menu) nothing can reach the items.

#include "menu/menu_choices.hpp"
#include "shell/shell.hpp"

#include <array>

namespace veradin {

struct MenuHandles {
    // In the order of kColourSchemeChoices and kAppearanceChoices.
    std::array<MenuHandle, kColourSchemeChoices.choices.size()> scheme{};
    std::array<MenuHandle, kAppearanceChoices.choices.size()> appearance{};
    MenuHandle legacyWeighted{};
    MenuHandle showDetails{};
    MenuHandle enterEvidence{};
    MenuHandle addHypothesis{};
    MenuHandle addEvidence{};
    MenuHandle duplicateMatrix{};
    MenuHandle decisiveRows{};
    MenuHandle teamCompare{};
    MenuHandle teamAdd{};
    MenuHandle teamRemove{};
    MenuHandle teamLeave{};
    MenuHandle print{};
    MenuHandle exportCsv{};
    MenuHandle exportHtml{};
    MenuHandle exportXlsx{};
    MenuHandle openRecent{};
    MenuHandle undo{};
    MenuHandle redo{};
};

} // namespace veradin
