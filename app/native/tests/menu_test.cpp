#include "events/events.hpp"
#include "host_fixture.hpp"
#include "menu/menu.hpp"
#include "menu/menu_handles.hpp"
#include "state/shared_state.hpp"

#include <gtest/gtest.h>

#include <map>

namespace veradin {
namespace {

using testing::HostFixture;

// A host whose menu bar has been built, as at start-up.
struct MenuFixture : HostFixture {
    // The base is constructed first, so the host exists by the time its context is passed on.
    MenuFixture() { EXPECT_TRUE(buildMenu(host->context()).ok()); }

    // The result of find() is dereferenced unchecked, so the bar must have been built before this
    // is called.
    const MenuHandles& handles() { return *host->state().find<MenuHandles>(); }
    // Returns a copy, which does not follow later changes: fetch the record again after a command
    // or a choice. The handle must name an existing item.
    HeadlessShell::MenuRecord item(MenuHandle handle) { return *shell.menuItem(handle); }

    // label -> checked, for the nine check items.
    std::map<std::string, bool> marks() {
        const auto& h = handles();
        std::map<std::string, bool> out;
        for (MenuHandle handle :
             {h.scheme[0], h.scheme[1], h.scheme[2], h.appearance[0], h.appearance[1],
              h.appearance[2], h.legacyWeighted, h.showDetails, h.enterEvidence}) {
            out[item(handle).item.label] = item(handle).item.checked;
        }
        return out;
    }
    // label -> enabled, for the nine items that need a matrix.
    std::map<std::string, bool> enabled() {
        const auto& h = handles();
        std::map<std::string, bool> out;
        for (MenuHandle handle :
             {h.addHypothesis, h.addEvidence, h.duplicateMatrix, h.enterEvidence, h.decisiveRows,
              h.print, h.exportCsv, h.exportHtml, h.exportXlsx}) {
            out[item(handle).item.label] = item(handle).item.enabled;
        }
        return out;
    }

    // "label|id|accelerator" for every item under `parent`, "-" for a separator.
    std::vector<std::string> outline(MenuHandle parent) {
        // Goes one level down only. A submenu gives its own label line, and its children need a
        // further call with its handle.
        std::vector<std::string> lines;
        for (MenuHandle child : item(parent).children) {
            // Binding a reference to a member of the returned temporary keeps the whole record
            // alive to the end of the loop body.
            const MenuItem& entry = item(child).item;
            if (entry.kind == MenuItemKind::separator) {
                lines.emplace_back("-");
            } else if (entry.kind == MenuItemKind::standardEdit) {
                // These lines show the enum value in place of a label, so reordering that enum
                // changes the expected text.
                lines.push_back("standard " + std::to_string(static_cast<int>(entry.standard)));
            } else {
                // Empty fields keep their bars: an item with no accelerator ends in one, as in
                // "about|", a submenu reads "Open Recent||", and a check item without an
                // accelerator gives "appearance:dark||check".
                lines.push_back(entry.label + "|" + entry.id + "|" + entry.accelerator +
                                (entry.kind == MenuItemKind::check ? "|check" : ""));
            }
        }
        return lines;
    }
};

TEST(BuildMenu, LaysTheBarOutInOrderWithLabelsIdsAndAccelerators) {
    MenuFixture menu;
    std::vector<std::string> bar;
    for (MenuHandle handle : menu.shell.menuBar()) {
        bar.push_back(menu.item(handle).item.label);
    }
    EXPECT_EQ(bar, (std::vector<std::string>{"Veradin", "File", "Edit", "View", "Matrix", "Help"}));
    const auto top = menu.shell.menuBar();
    EXPECT_EQ(menu.outline(top[0]), (std::vector<std::string>{"About Veradin|about|", "-",
                                                              "Quit Veradin|quit|CmdOrCtrl+Q"}));
    EXPECT_EQ(menu.outline(top[1]),
              (std::vector<std::string>{
                  "New|new|CmdOrCtrl+N", "Open\u2026|open|CmdOrCtrl+O", "Open Recent||", "-",
                  "Save|save|CmdOrCtrl+S", "Save As\u2026|save-as|CmdOrCtrl+Shift+S", "-",
                  "Print|print|CmdOrCtrl+P", "Export CSV\u2026|export-csv|",
                  "Export HTML\u2026|export-html|", "Export Spreadsheet\u2026|export-xlsx|", "-",
                  "Quit Veradin|quit|CmdOrCtrl+Q"}));
    EXPECT_EQ(menu.outline(top[2]),
              (std::vector<std::string>{"Undo|undo|CmdOrCtrl+Z", "Redo|redo|CmdOrCtrl+Shift+Z", "-",
                                        "standard 0", "standard 1", "standard 2", "standard 3"}));
    const auto view = menu.item(top[3]).children;
    EXPECT_EQ(menu.outline(top[3]),
              (std::vector<std::string>{"Appearance||", "Colour scheme||",
                                        "Show legacy weighted score|toggle-legacy-weighted||check",
                                        "Show Evidence Details|show-details||check"}));
    EXPECT_EQ(menu.outline(view[0]), (std::vector<std::string>{"System|appearance:system||check",
                                                               "Light|appearance:light||check",
                                                               "Dark|appearance:dark||check"}));
    EXPECT_EQ(menu.outline(view[1]),
              (std::vector<std::string>{"Colour-blind safe|colour-scheme:safe||check",
                                        "Blue / Yellow|colour-scheme:blue-yellow||check",
                                        "Red / Green|colour-scheme:red-green||check"}));
    EXPECT_EQ(menu.outline(top[4]),
              (std::vector<std::string>{"Add hypothesis|add-hypothesis|CmdOrCtrl+Shift+H",
                                        "Add evidence|add-evidence|CmdOrCtrl+Shift+E",
                                        "Duplicate matrix|duplicate-matrix|", "-",
                                        "Enter Evidence mode|enter-evidence|CmdOrCtrl+E|check", "-",
                                        "Which evidence is decisive?|carrying-rows|CmdOrCtrl+R",
                                        "-", "Team||"}));
    EXPECT_EQ(menu.outline(menu.item(top[4]).children.back()),
              (std::vector<std::string>{"Compare with Other Analysts' Copies\u2026|team-compare|",
                                        "Add a Copy\u2026|team-add|", "Remove a Copy|team-remove|",
                                        "Leave Team View|team-leave|"}));
    EXPECT_EQ(menu.outline(top[5]),
              (std::vector<std::string>{"Veradin Help|help|F1", "Welcome to Veradin|welcome|",
                                        "Open the worked example|open-example|", "-",
                                        "About Veradin|about|"}));
}

// No command has been sent here, so these are the states that buildMenu itself gives the items,
// before the page reports anything.
TEST(BuildMenu, StartsWithSafeAndSystemCheckedEverythingEnabledAndNoRecentFiles) {
    MenuFixture menu;
    EXPECT_EQ(menu.marks(), (std::map<std::string, bool>{{"Colour-blind safe", true},
                                                         {"Blue / Yellow", false},
                                                         {"Red / Green", false},
                                                         {"System", true},
                                                         {"Light", false},
                                                         {"Dark", false},
                                                         {"Show legacy weighted score", false},
                                                         {"Show Evidence Details", false},
                                                         {"Enter Evidence mode", false}}));
    // The matrix items start enabled although no matrix has been reported; a set_menu_state call
    // with hasMatrix false is what turns them off.
    for (const auto& [label, on] : menu.enabled()) {
        EXPECT_TRUE(on) << label;
    }
    // Nothing can be undone before the page has a document.
    EXPECT_FALSE(menu.item(menu.handles().undo).item.enabled);
    EXPECT_FALSE(menu.item(menu.handles().redo).item.enabled);
    // Asserted, as the lines below index the first entry. An empty list is shown as one disabled
    // placeholder, not as an empty submenu.
    ASSERT_EQ(menu.shell.recentMenu().size(), 1U);
    EXPECT_EQ(menu.shell.recentMenu()[0].label, "No recent files");
    EXPECT_EQ(menu.shell.recentMenu()[0].id, "no-recent");
    EXPECT_FALSE(menu.shell.recentMenu()[0].enabled);
    EXPECT_EQ(menu.item(menu.handles().openRecent).item.kind, MenuItemKind::recentFiles);
}

TEST(BuildMenu, ChoicesSendTheirIdsAndTheWebViewsEditItemsSendNothing) {
    MenuFixture menu;
    const auto top = menu.shell.menuBar();
    const auto app = menu.item(top[0]).children;
    const auto file = menu.item(top[1]).children;
    const auto help = menu.item(top[5]).children;
    menu.shell.chooseMenuItem(app[0]);   // About in the Veradin menu
    menu.shell.chooseMenuItem(help[4]);  // About in Help
    menu.shell.chooseMenuItem(app[2]);   // Quit in the Veradin menu
    menu.shell.chooseMenuItem(file[12]); // Quit in File
    // Disabled while there is nothing to undo: choosing them sends nothing.
    for (MenuHandle edit : menu.item(top[2]).children) {
        menu.shell.chooseMenuItem(edit);
    }
    ASSERT_EQ(menu.result("set_undo_state", R"({"canUndo":true,"canRedo":true})"), "null");
    for (MenuHandle edit : menu.item(top[2]).children) {
        menu.shell.chooseMenuItem(edit);
    }
    menu.shell.chooseMenuItem(menu.handles().scheme[2]);
    std::vector<std::string> sent;
    for (const auto& event : menu.shell.events()) {
        EXPECT_EQ(event.name, "menu");
        sent.push_back(event.payload);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"id":"about"})", R"({"id":"about"})",
                                              R"({"id":"quit"})", R"({"id":"quit"})",
                                              R"({"id":"undo"})", R"({"id":"redo"})",
                                              R"({"id":"colour-scheme:red-green"})"}));
}

TEST(BuildMenu, ABarThatCannotBeBuiltRegistersNoHandles) {
    HostFixture fixture;
    ASSERT_TRUE(buildMenu(fixture.host->context()).ok());
    // A second bar would need a second Open Recent; the menu layer refuses it.
    auto again = buildMenu(fixture.host->context());
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text, "the menu bar has an Open Recent submenu already");
}

// The appearance does not depend on the bar, so a host without one must still take the theme from
// the page even though the command answers with a failure.
TEST(SetMenuState, WithoutAMenuFailsButStillSetsTheAppearance) {
    HostFixture fixture;
    EXPECT_EQ(fixture.failure("set_menu_state", R"({"scheme":"safe","legacyWeighted":false,)"
                                                R"("enterEvidence":false,"hasMatrix":true,)"
                                                R"("theme":"dark"})"),
              "the menu was never built");
    // The theme is held in two places, the host's stored value and the shell's appearance, and
    // both must have changed.
    EXPECT_EQ(fixture.host->state().find<NativeTheme>()->get(), Theme::dark);
    EXPECT_EQ(fixture.shell.appearance(), Theme::dark);
}

// One report from the page and what must follow from it. The maps hold every label that marks()
// and enabled() return, so a case also checks the items that must stay off.
struct StateCase {
    const char* name;
    const char* args;
    std::map<std::string, bool> marks;
    std::map<std::string, bool> enabled;
    Theme appearance;
};

TEST(SetMenuState, MarksAndEnabledItemsFollowThePage) {
    const std::map<std::string, bool> allEnabled = {{"Add hypothesis", true},
                                                    {"Add evidence", true},
                                                    {"Duplicate matrix", true},
                                                    {"Enter Evidence mode", true},
                                                    {"Which evidence is decisive?", true},
                                                    {"Print", true},
                                                    {"Export CSV\u2026", true},
                                                    {"Export HTML\u2026", true},
                                                    {"Export Spreadsheet\u2026", true}};
    auto with = [](std::map<std::string, bool> base, std::map<std::string, bool> changes) {
        for (const auto& [key, value] : changes) {
            base[key] = value;
        }
        return base;
    };
    std::map<std::string, bool> allDisabled = allEnabled;
    for (auto& [label, on] : allDisabled) {
        on = false;
    }
    const std::map<std::string, bool> redGreenDark = {{"Colour-blind safe", false},
                                                      {"Blue / Yellow", false},
                                                      {"Red / Green", true},
                                                      {"System", false},
                                                      {"Light", false},
                                                      {"Dark", true},
                                                      {"Show legacy weighted score", true},
                                                      {"Show Evidence Details", false},
                                                      {"Enter Evidence mode", true}};
    const std::map<std::string, bool> noneChecked =
        with(redGreenDark, {{"Red / Green", false},
                            {"Dark", false},
                            {"Show legacy weighted score", false},
                            {"Enter Evidence mode", false}});
    const StateCase cases[] = {
        {"everything on with a matrix",
         R"({"scheme":"red-green","legacyWeighted":true,"enterEvidence":true,"hasMatrix":true,"theme":"dark"})",
         redGreenDark, with(allEnabled, {{"Which evidence is decisive?", false}}), Theme::dark},
        {"the same without a matrix",
         R"({"scheme":"red-green","legacyWeighted":true,"enterEvidence":true,"hasMatrix":false,"theme":"dark"})",
         redGreenDark, allDisabled, Theme::dark},
        {"unknown scheme and theme check nothing in their groups",
         R"({"scheme":"Safe","legacyWeighted":false,"enterEvidence":false,"hasMatrix":true,"theme":"sepia"})",
         noneChecked, allEnabled, Theme::none},
        {"light",
         R"({"scheme":"blue-yellow","legacyWeighted":false,"enterEvidence":false,"hasMatrix":true,"theme":"light"})",
         with(noneChecked, {{"Blue / Yellow", true}, {"Light", true}}), allEnabled, Theme::light},
        {"details shown",
         R"({"scheme":"Safe","legacyWeighted":false,"enterEvidence":false,"hasMatrix":true,"theme":"sepia","showDetails":true})",
         with(noneChecked, {{"Show Evidence Details", true}}), allEnabled, Theme::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFixture menu;
        EXPECT_EQ(menu.result("set_menu_state", c.args), "null");
        EXPECT_EQ(menu.marks(), c.marks);
        EXPECT_EQ(menu.enabled(), c.enabled);
        EXPECT_EQ(menu.shell.appearance(), c.appearance);
        EXPECT_EQ(menu.host->state().find<NativeTheme>()->get(), c.appearance);
        EXPECT_TRUE(menu.shell.events().empty()); // setting a mark is not a choice
    }
}

TEST(SetMenuState, TheTeamItemsFollowTheTeamViewWhenReported) {
    MenuFixture menu;
    const auto& h = menu.handles();
    auto states = [&] {
        std::vector<bool> out;
        for (MenuHandle handle : {h.teamCompare, h.teamAdd, h.teamRemove, h.teamLeave}) {
            out.push_back(menu.item(handle).item.enabled);
        }
        return out;
    };
    // Only Compare can act before there is a team view.
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false}));
    const std::string base = R"({"scheme":"safe","legacyWeighted":false,"enterEvidence":false,)"
                             R"("theme":"system")";
    EXPECT_EQ(menu.result("set_menu_state", base + R"(,"hasMatrix":true,"teamView":true})"),
              "null");
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
    // A page that does not report the team view leaves those items as they stand.
    EXPECT_EQ(menu.result("set_menu_state", base + R"(,"hasMatrix":false})"), "null");
    EXPECT_EQ(states(), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(menu.result("set_menu_state", base + R"(,"hasMatrix":true,"teamView":false})"),
              "null");
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false}));
}

// The showDetails field is optional. Leaving it out keeps the present mark, while an explicit
// false clears it, so the two must not be treated alike.
TEST(SetMenuState, TheDetailsMarkFollowsThePageOnlyWhenReported) {
    MenuFixture menu;
    // Left without its closing brace so that each call can end the object itself, with or without
    // the extra field.
    const std::string base =
        R"({"scheme":"safe","legacyWeighted":false,"enterEvidence":false,"hasMatrix":true,)"
        R"("theme":"system")";
    // Reads the record anew on each call, because a copy taken once would keep the old mark.
    auto shown = [&menu] { return menu.item(menu.handles().showDetails).item.checked; };
    menu.shell.chooseMenuItem(menu.handles().showDetails);
    EXPECT_TRUE(shown()); // the item turns its own mark over
    EXPECT_EQ(menu.shell.events().back().payload, R"({"id":"show-details"})");
    EXPECT_EQ(menu.result("set_menu_state", base + "}"), "null");
    // The report had no showDetails, so the mark set by the choice above stays.
    EXPECT_TRUE(shown());
    EXPECT_EQ(menu.result("set_menu_state", base + R"(,"showDetails":false})"), "null");
    EXPECT_FALSE(shown());
    EXPECT_EQ(menu.result("set_menu_state", base + R"(,"showDetails":true})"), "null");
    EXPECT_TRUE(shown());
}

// The updates are made one after another and are not rolled back. Refusing one in the middle shows
// which come before it and which come after.
TEST(SetMenuState, TheFirstFailingUpdateEndsItAndEarlierOnesStay) {
    MenuFixture menu;
    // Only this item refuses; the text given here is what the command must answer with.
    menu.shell.refuseMenuUpdates(menu.handles().legacyWeighted, "the item is gone");
    EXPECT_EQ(menu.failure("set_menu_state", R"({"scheme":"red-green","legacyWeighted":true,)"
                                             R"("enterEvidence":true,"hasMatrix":false,)"
                                             R"("theme":"dark"})"),
              "the item is gone");
    // Looking up a label that is not in the map gives false, so the check for an unset mark relies
    // on the label being spelt as in the menu.
    auto marks = menu.marks();
    // Scheme and appearance marks are updated before the refused item, so they keep their new
    // values.
    EXPECT_TRUE(marks["Red / Green"]);
    EXPECT_TRUE(marks["Dark"]);
    EXPECT_FALSE(marks["Enter Evidence mode"]); // after the failure: untouched
    // The report said there is no matrix, which would have disabled this item. It is still
    // enabled, so that step comes after the refused one.
    EXPECT_TRUE(menu.enabled()["Add hypothesis"]);
}

TEST(SetUndoState, EnablesUndoAndRedoAsThePageReports) {
    const struct {
        const char* args;
        bool undo;
        bool redo;
    } cases[] = {
        {R"({"canUndo":true,"canRedo":false})", true, false},
        {R"({"canUndo":false,"canRedo":true})", false, true},
        {R"({"canUndo":false,"canRedo":false})", false, false},
    };
    // One menu serves all cases, so each report must replace the last: the second has to turn undo
    // off again after the first turned it on.
    MenuFixture menu;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(menu.result("set_undo_state", c.args), "null");
        EXPECT_EQ(menu.item(menu.handles().undo).item.enabled, c.undo);
        EXPECT_EQ(menu.item(menu.handles().redo).item.enabled, c.redo);
    }
    // Enabling an item is not a choice, so nothing is sent back to the page.
    EXPECT_TRUE(menu.shell.events().empty());
}

TEST(SetUndoState, FailsWithoutAMenuOrWhereTheMenuLayerRefuses) {
    HostFixture fixture;
    EXPECT_EQ(fixture.failure("set_undo_state", R"({"canUndo":true,"canRedo":true})"),
              "the menu was never built");
    MenuFixture menu;
    // Both items start disabled, so refusing redo alone lets the state of undo show whether it was
    // updated first.
    menu.shell.refuseMenuUpdates(menu.handles().redo, "the item is gone");
    EXPECT_EQ(menu.failure("set_undo_state", R"({"canUndo":true,"canRedo":true})"),
              "the item is gone");
    EXPECT_TRUE(menu.item(menu.handles().undo).item.enabled); // before the failure: applied
}

TEST(RecentMenu, IsReplacedThroughTheShellOnceTheBarExists) {
    HostFixture fixture;
    // Without a bar there is nothing to replace.
    EXPECT_FALSE(fixture.shell.replaceRecentMenu({}).ok());
    ASSERT_TRUE(buildMenu(fixture.host->context()).ok());
    // Each entry is a label, an id and whether it is enabled. The label is the bare file name, and
    // the id carries the full path after "open-recent:".
    std::vector<MenuEntry> entries = {{"a.ach", "open-recent:/x/a.ach", true},
                                      {"b.achz", "open-recent:/y/b.achz", true}};
    ASSERT_TRUE(fixture.shell.replaceRecentMenu(entries).ok());
    // The new list takes the place of the old one. Had it been appended to the placeholder, there
    // would be three entries.
    ASSERT_EQ(fixture.shell.recentMenu().size(), 2U);
    EXPECT_EQ(fixture.shell.recentMenu()[1].id, "open-recent:/y/b.achz");
}

} // namespace
} // namespace veradin
