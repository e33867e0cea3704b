#include "commands/new_project.hpp"
#include "events/events.hpp"
#include "host_fixture.hpp"
#include "startup/app_config.hpp"
#include "state/shared_state.hpp"

#include <gtest/gtest.h>

namespace veradin {
namespace {

using testing::HostFixture;

// Compared as exact text, so the order of the keys and the empty fields count as well.
constexpr const char* kUntitled =
    R"({"attributes":[],"classification":"","title":"Untitled","lastIndex":"0","matrices":[)"
    R"({"attributes":[],"name":"Matrix 1","sort":"","colorScheme":"","customColors":null,)"
    R"("columns":[],"hypotheses":[{"attributes":[],"name":"Hypothesis 1","extra":[]},)"
    R"({"attributes":[],"name":"Hypothesis 2","extra":[]}],"evidence":[],)"
    R"("ratingsQuestion":"expectedness","veradinAttributes":[],"veradinExtra":[],"extra":[]}],)"
    R"("extra":[]})";

TEST(NewProject, ReturnsTheSameUntitledProjectEveryTime) {
    HostFixture fixture;
    EXPECT_EQ(fixture.result("new_project"), kUntitled);
    EXPECT_EQ(fixture.result("new_project", R"({"ignored":1})"), kUntitled);
    EXPECT_EQ(newProject(), newProject());
}

TEST(SetUnsaved, StoresTheLastReport) {
    HostFixture fixture;
    auto unsaved = fixture.host->state().find<Unsaved>();
    // The flag starts as true, so false is reported first to make the change visible.
    EXPECT_TRUE(unsaved->load());
    EXPECT_EQ(fixture.result("set_unsaved", R"({"unsaved":false})"), "null");
    EXPECT_FALSE(unsaved->load());
    EXPECT_EQ(fixture.result("set_unsaved", R"({"unsaved":true})"), "null");
    EXPECT_TRUE(unsaved->load());
}

TEST(ExitApp, EndsTheRunLoopWithStatusZeroEvenWithUnsavedChanges) {
    HostFixture fixture;
    // Makes sure that there are unsaved changes to ignore; otherwise the test would show nothing.
    ASSERT_TRUE(fixture.host->state().find<Unsaved>()->load());
    EXPECT_EQ(fixture.result("exit_app"), "null");
    EXPECT_EQ(fixture.shell.exitCode(), 0);
    EXPECT_EQ(fixture.shell.diagnostics(), std::vector<std::string>{"ACH: exit_app"});
    EXPECT_TRUE(fixture.shell.events().empty()); // nothing was asked
}

TEST(ExitApp, EndsTheProcessWhenNoRunLoopTakesTheRequest) {
    // The block runs in a child process, because exit_app really ends it here. If the command
    // returned, the status would be 3 instead of the expected 0.
    EXPECT_EXIT(
        {
            HostFixture fixture;
            fixture.shell.setLoopRunning(false);
            fixture.call("exit_app");
            std::exit(3); // not reached
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RunEvents, AnExitWithoutACodeGoesToThePageInstead) {
    HostFixture fixture;
    fixture.shell.requestExitWithoutCode();
    // The exit was held back: no code is set, and the page gets the same event as from the close
    // button.
    EXPECT_EQ(fixture.shell.exitCode(), std::nullopt);
    ASSERT_EQ(fixture.shell.events().size(), 1U);
    EXPECT_EQ(fixture.shell.events()[0],
              (HeadlessShell::Event{"menu", R"({"id":"close-requested"})"}));
}

TEST(WindowEvents, TheMainCloseButtonAsksThePageAndOtherWindowsClose) {
    HostFixture fixture;
    ASSERT_TRUE(fixture.shell.createWindow(mainWindowConfig()).ok());
    WindowConfig help = mainWindowConfig();
    help.label = "help";
    ASSERT_TRUE(fixture.shell.createWindow(help).ok());
    // The label main is taken, so a second window with it is refused.
    EXPECT_FALSE(fixture.shell.createWindow(mainWindowConfig()).ok());

    fixture.shell.pressCloseButton("main");
    EXPECT_TRUE(fixture.shell.hasWindow("main"));
    ASSERT_EQ(fixture.shell.events().size(), 1U);
    EXPECT_EQ(fixture.shell.events()[0].payload, R"({"id":"close-requested"})");

    fixture.shell.pressCloseButton("help");
    EXPECT_FALSE(fixture.shell.hasWindow("help"));
    // Still one event: closing the help window did not ask the page.
    EXPECT_EQ(fixture.shell.events().size(), 1U);
}

TEST(WindowEvents, AShellWithoutWindowsRefusesThemWithItsText) {
    HeadlessShell shell({.noWindows = "no windows here"});
    auto created = shell.createWindow(mainWindowConfig());
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().text, "no windows here");
    EXPECT_FALSE(shell.hasWindow("main"));
}

TEST(MenuEvents, CarryTheIdAsJsonText) {
    HeadlessShell shell({});
    // The id holds quotes, a backslash and a two-byte UTF-8 letter. Parsing the payload back
    // checks the value without fixing how it is escaped.
    emitMenuEvent(shell, "open-path:/a \"quoted\"\\dir/\xC3\xA9.ach");
    ASSERT_EQ(shell.events().size(), 1U);
    EXPECT_EQ(shell.events()[0].name, "menu");
    auto parsed = parseJson(shell.events()[0].payload);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().find("id")->asString(), "open-path:/a \"quoted\"\\dir/\xC3\xA9.ach");
}

} // namespace
} // namespace veradin
