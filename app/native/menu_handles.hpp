#pragma once

// The items of the menu bar whose marks, enabled states or contents follow the page. The
// menu builder registers one record once every item exists; until then (and in veradin-cli,
// which has no menu) nothing can reach the items.

#include "shell/shell.hpp"

namespace veradin {

struct MenuHandles {
    MenuHandle schemeSafe{};
    MenuHandle schemeBlueYellow{};
    MenuHandle schemeRedGreen{};
    MenuHandle appearanceSystem{};
    MenuHandle appearanceLight{};
    MenuHandle appearanceDark{};
    MenuHandle legacyWeighted{};
    MenuHandle showDetails{};
    MenuHandle enterEvidence{};
    MenuHandle addHypothesis{};
    MenuHandle addEvidence{};
    MenuHandle duplicateMatrix{};
    MenuHandle carryingRows{};
    MenuHandle print{};
    MenuHandle exportCsv{};
    MenuHandle exportHtml{};
    MenuHandle openRecent{};
    MenuHandle undo{};
    MenuHandle redo{};
};

} // namespace veradin
