#pragma once

// set_menu_state: the page reports its scheme, legacy switch, Enter Evidence mode, whether a
// matrix exists, its theme and whether the evidence details are shown; the window appearance, check
// marks and enabled items follow.

#include "command_result.hpp"
#include "command_table.hpp"

#include <optional>
#include <string>

namespace veradin {

struct MenuState {
    std::string scheme;
    bool legacyWeighted = false;
    bool enterEvidence = false;
    bool hasMatrix = false;
    std::string theme;
    // The evidence details columns; left out by a page that does not report them, and then
    // the mark stays as it stands.
    std::optional<bool> showDetails;
};

// Applies the appearance first (even without a menu), then the marks and enabled states in a
// fixed order; the first update that fails ends it with the menu layer's text, the ones
// before it staying applied.
Result<JsonNull, Failure> applyMenuState(CommandContext& context, const MenuState& state);

void addMenuStateCommand(CommandTable& table);

} // namespace veradin
