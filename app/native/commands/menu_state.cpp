#include "commands/menu_state.hpp"

#include "menu/menu_choices.hpp"
#include "menu/menu_handles.hpp"
#include "shell/shell.hpp"
#include "state/shared_state.hpp"

#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace veradin {

namespace {

// The comparison is exact, so "Dark" with a capital gives Theme::none.
Theme themeNamed(const std::string& theme) {
    if (theme == "dark") {
        return Theme::dark;
    }
    if (theme == "light") {
        return Theme::light;
    }
    return Theme::none; // "system", and anything else, follows the desktop
}

} // namespace

Result<JsonNull, Failure> applyMenuState(CommandContext& context, const MenuState& state) {
    const Theme theme = themeNamed(state.theme);
    if (auto stored = context.state.find<NativeTheme>()) {
        stored->set(theme);
    }
    context.shell.setAppearance(theme);

    auto handles = context.state.find<MenuHandles>();
    if (!handles) {
        return Failure{"the menu was never built"};
    }
    const MenuHandles& h = *handles;
    Shell& shell = context.shell;
    using Update = std::function<Status<std::monostate>()>;
    auto checked = [&shell](MenuHandle item, bool value) -> Update {
        return [&shell, item, value] { return shell.setMenuItemChecked(item, value); };
    };
    auto enabled = [&shell](MenuHandle item, bool value) -> Update {
        return [&shell, item, value] { return shell.setMenuItemEnabled(item, value); };
    };
    std::vector<Update> updates;
    // The item whose value the page reports is marked, the others not.
    auto choose = [&](const MenuChoiceGroup& group, const auto& items, const std::string& value) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            updates.push_back(checked(items[i], group.choices[i].value == value));
        }
    };
    choose(kColourSchemeChoices, h.scheme, state.scheme);
    choose(kAppearanceChoices, h.appearance, state.theme);
    const Update others[] = {
        checked(h.legacyWeighted, state.legacyWeighted),
        checked(h.enterEvidence, state.enterEvidence),
        state.showDetails ? checked(h.showDetails, *state.showDetails) : Update{},
        enabled(h.addHypothesis, state.hasMatrix),
        enabled(h.addEvidence, state.hasMatrix),
        enabled(h.duplicateMatrix, state.hasMatrix),
        enabled(h.enterEvidence, state.hasMatrix),
        enabled(h.decisiveRows, state.hasMatrix && !state.enterEvidence),
        enabled(h.print, state.hasMatrix),
        enabled(h.exportCsv, state.hasMatrix),
        enabled(h.exportHtml, state.hasMatrix),
        enabled(h.exportXlsx, state.hasMatrix),
        enabled(h.teamCompare, state.hasMatrix),
        state.teamView ? enabled(h.teamAdd, *state.teamView) : Update{},
        state.teamView ? enabled(h.teamRemove, *state.teamView) : Update{},
        state.teamView ? enabled(h.teamLeave, *state.teamView) : Update{},
    };
    updates.insert(updates.end(), std::begin(others), std::end(others));
    for (const auto& update : updates) {
        if (!update) {
            continue;
        }
        if (auto done = update(); !done) {
            return done.error();
        }
    }
    return JsonNull{};
}

Result<JsonNull, Failure> applyUndoState(CommandContext& context, const UndoState& state) {
    auto handles = context.state.find<MenuHandles>();
    if (!handles) {
        return Failure{"the menu was never built"};
    }
    // Undo goes first; if the shell refuses it, Redo is not attempted and keeps its old state.
    for (const auto& [item, enabled] :
         {std::pair{handles->undo, state.canUndo}, std::pair{handles->redo, state.canRedo}}) {
        if (auto done = context.shell.setMenuItemEnabled(item, enabled); !done) {
            return Failure{done.error()};
        }
    }
    return JsonNull{};
}

namespace {

Result<JsonNull, Failure> setUndoState(CommandContext& context, bool canUndo, bool canRedo) {
    return applyUndoState(context, UndoState{canUndo, canRedo});
}

Result<JsonNull, Failure> setMenuState(CommandContext& context, const std::string& scheme,
                                       bool legacyWeighted, bool enterEvidence, bool hasMatrix,
                                       const std::string& theme, std::optional<bool> showDetails,
                                       std::optional<bool> teamView) {
    return applyMenuState(context, MenuState{scheme, legacyWeighted, enterEvidence, hasMatrix,
                                             theme, showDetails, teamView});
}

} // namespace

void addMenuStateCommand(CommandTable& table) {
    table.add(defineCommand("set_menu_state", CommandThread::main,
                            args(arg<std::string>("scheme"), arg<bool>("legacyWeighted"),
                                 arg<bool>("enterEvidence"), arg<bool>("hasMatrix"),
                                 arg<std::string>("theme"), arg<std::optional<bool>>("showDetails"),
                                 arg<std::optional<bool>>("teamView")),
                            setMenuState));
    table.add(defineCommand("set_undo_state", CommandThread::main,
                            args(arg<bool>("canUndo"), arg<bool>("canRedo")), setUndoState));
}

} // namespace veradin
