#pragma once

// set_menu_state: the page reports its scheme, legacy switch, Enter Evidence mode, whether a
// matrix exists, its theme, whether the evidence details are shown and whether the team view
// is open; the window appearance, check marks and enabled items follow.
// set_undo_state: the page reports whether Undo and Redo have anything to act on.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"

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
    // Whether the team view is open; left out, the Team items other than Compare stay as
    // they stand.
    std::optional<bool> teamView;
};

// Applies the appearance first (even without a menu), then the marks and enabled states in a
// fixed order; the first update that fails ends it with the menu layer's text, the ones
// before it staying applied.
Result<JsonNull, Failure> applyMenuState(CommandContext& context, const MenuState& state);

struct UndoState {
    bool canUndo = false;
    bool canRedo = false;
};

// Enables Undo and Redo as the page reports; fails like applyMenuState without a menu or at
// the first update the menu layer refuses.
Result<JsonNull, Failure> applyUndoState(CommandContext& context, const UndoState& state);

// Adds set_menu_state and set_undo_state.
void addMenuStateCommand(CommandTable& table);

} // namespace veradin
