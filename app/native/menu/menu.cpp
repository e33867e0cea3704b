#include "menu/menu.hpp"

#include "menu/menu_choices.hpp"
#include "menu/menu_handles.hpp"
#include "shell/shell.hpp"

namespace veradin {

namespace {

// Adds items to one submenu and stops at the first failure, so building reads as the tree.
class MenuBuilder {
  public:
    explicit MenuBuilder(Shell& shell) : shell_(shell) {}

    MenuHandle submenu(MenuHandle parent, std::string label,
                       MenuItemKind kind = MenuItemKind::submenu) {
        return add(parent, MenuItem{.kind = kind, .label = std::move(label)});
    }
    MenuHandle action(MenuHandle parent, std::string label, std::string id,
                      std::string accelerator = {}, bool enabled = true) {
        return add(parent, MenuItem{.kind = MenuItemKind::action,
                                    .label = std::move(label),
                                    .id = std::move(id),
                                    .accelerator = std::move(accelerator),
                                    .enabled = enabled});
    }
    MenuHandle check(MenuHandle parent, std::string label, std::string id, bool checked,
                     std::string accelerator = {}) {
        return add(parent, MenuItem{.kind = MenuItemKind::check,
                                    .label = std::move(label),
                                    .id = std::move(id),
                                    .accelerator = std::move(accelerator),
                                    .checked = checked});
    }
    void separator(MenuHandle parent) { add(parent, MenuItem{.kind = MenuItemKind::separator}); }
    void edit(MenuHandle parent, StandardEditItem standard) {
        add(parent, MenuItem{.kind = MenuItemKind::standardEdit, .standard = standard});
    }
    // The group's submenu of `parent` with one check item for each choice, the first marked.
    template <std::size_t N>
    void choices(MenuHandle parent, const MenuChoiceGroup& group,
                 std::array<MenuHandle, N>& handles) {
        const MenuHandle submenu = this->submenu(parent, std::string(group.label));
        for (std::size_t i = 0; i < N; ++i) {
            const MenuChoice& choice = group.choices[i];
            handles[i] = check(submenu, std::string(choice.label),
                               std::string(group.idPrefix) + std::string(choice.value), i == 0);
        }
    }

    const std::optional<Failure>& failure() const { return failure_; }

  private:
    MenuHandle add(MenuHandle parent, const MenuItem& item) {
        if (failure_) {
            return MenuHandle{};
        }
        auto added = shell_.addMenuItem(parent, item);
        if (!added) {
            failure_ = added.error();
            return MenuHandle{};
        }
        return added.value();
    }

    Shell& shell_;
    std::optional<Failure> failure_;
};

} // namespace

Status<std::monostate> buildMenu(CommandContext& context) {
    MenuBuilder menu(context.shell);
    MenuHandles handles;

    // The system-only items of the application menu (Services, Hide, Hide Others, Show All)
    // have no counterpart on this desktop, nor do the separators that framed them.
    const MenuHandle app = menu.submenu(kMenuBar, "Veradin");
    menu.action(app, "About Veradin", "about");
    menu.separator(app);
    menu.action(app, "Quit Veradin", "quit", "CmdOrCtrl+Q");

    const MenuHandle file = menu.submenu(kMenuBar, "File");
    menu.action(file, "New", "new", "CmdOrCtrl+N");
    menu.action(file, "Open\u2026", "open", "CmdOrCtrl+O");
    handles.openRecent = menu.submenu(file, "Open Recent", MenuItemKind::recentFiles);
    menu.separator(file);
    menu.action(file, "Save", "save", "CmdOrCtrl+S");
    menu.action(file, "Save As\u2026", "save-as", "CmdOrCtrl+Shift+S");
    menu.separator(file);
    handles.print = menu.action(file, "Print", "print", "CmdOrCtrl+P");
    handles.exportCsv = menu.action(file, "Export CSV\u2026", "export-csv");
    handles.exportHtml = menu.action(file, "Export HTML\u2026", "export-html");
    handles.exportXlsx = menu.action(file, "Export Spreadsheet\u2026", "export-xlsx");
    menu.separator(file);
    // The same Quit as in the Veradin menu: one shortcut, one id, shown in both places.
    menu.action(file, "Quit Veradin", "quit", "CmdOrCtrl+Q");

    const MenuHandle edit = menu.submenu(kMenuBar, "Edit");
    // Undo and Redo go to the page, which undoes the typing in a focused text field or else a
    // step of the document's history; they start disabled, as nothing can be undone yet.
    handles.undo = menu.action(edit, "Undo", "undo", "CmdOrCtrl+Z", false);
    handles.redo = menu.action(edit, "Redo", "redo", "CmdOrCtrl+Shift+Z", false);
    menu.separator(edit);
    menu.edit(edit, StandardEditItem::cut);
    menu.edit(edit, StandardEditItem::copy);
    menu.edit(edit, StandardEditItem::paste);
    menu.edit(edit, StandardEditItem::selectAll);

    const MenuHandle view = menu.submenu(kMenuBar, "View");
    menu.choices(view, kAppearanceChoices, handles.appearance);
    menu.choices(view, kColourSchemeChoices, handles.scheme);
    handles.legacyWeighted =
        menu.check(view, "Show legacy weighted score", "toggle-legacy-weighted", false);
    handles.showDetails = menu.check(view, "Show Evidence Details", "show-details", false);

    const MenuHandle matrix = menu.submenu(kMenuBar, "Matrix");
    handles.addHypothesis =
        menu.action(matrix, "Add hypothesis", "add-hypothesis", "CmdOrCtrl+Shift+H");
    handles.addEvidence = menu.action(matrix, "Add evidence", "add-evidence", "CmdOrCtrl+Shift+E");
    handles.duplicateMatrix = menu.action(matrix, "Duplicate matrix", "duplicate-matrix");
    menu.separator(matrix);
    handles.enterEvidence =
        menu.check(matrix, "Enter Evidence mode", "enter-evidence", false, "CmdOrCtrl+E");
    menu.separator(matrix);
    handles.decisiveRows =
        menu.action(matrix, "Which evidence is decisive?", "carrying-rows", "CmdOrCtrl+R");
    // The team's copies are compared with the matrix shown, so they belong with it.
    menu.separator(matrix);
    const MenuHandle team = menu.submenu(matrix, "Team");
    handles.teamCompare =
        menu.action(team, "Compare with Other Analysts' Copies\u2026", "team-compare");
    handles.teamAdd = menu.action(team, "Add a Copy\u2026", "team-add", {}, false);
    handles.teamRemove = menu.action(team, "Remove a Copy", "team-remove", {}, false);
    handles.teamLeave = menu.action(team, "Leave Team View", "team-leave", {}, false);

    const MenuHandle help = menu.submenu(kMenuBar, "Help");
    menu.action(help, "Veradin Help", "help", "F1");
    menu.action(help, "Welcome to Veradin", "welcome");
    menu.action(help, "Open the worked example", "open-example");
    menu.separator(help);
    menu.action(help, "About Veradin", "about");

    if (menu.failure()) {
        return *menu.failure();
    }
    auto empty =
        context.shell.replaceRecentMenu({MenuEntry{"No recent files", "no-recent", false}});
    if (!empty) {
        return std::move(empty).takeError();
    }
    if (!context.state.add(std::make_shared<MenuHandles>(handles))) {
        return Failure{"the shared state MenuHandles is registered twice"};
    }
    return std::monostate{};
}

} // namespace veradin
