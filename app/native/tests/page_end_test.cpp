// The main window's web process ends (a crash, the memory limit): the page is loaded again
// and gets its work back, and until it asks again every way out keeps the work.

#include "commands/project.hpp"
#include "document/json_form.hpp"
#include "document/json_value.hpp"
#include "document/json_writer.hpp"
#include "drafts/draft_store.hpp"
#include "host_fixture.hpp"
#include "temporary_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace veradin {
namespace {

namespace fs = std::filesystem;
using testing::HostFixture;

std::string saveArgs(const Project& project) {
    JsonWriter out;
    out.beginObject();
    out.key("path");
    out.string("/d/case.ach");
    out.key("matrix");
    out.integer(0);
    out.key("project");
    writeJson(out, project);
    out.endObject();
    return out.take();
}

class PageEnd : public ::testing::Test {
  protected:
    PageEnd() {
        EXPECT_TRUE(app_.shell.createWindow(WindowConfig{.label = "main", .isMain = true}));
        app_.result("take_pending_open");
        app_.result("set_unsaved", R"({"unsaved":true})");
    }

    DraftStore& store() { return *app_.host->state().find<DraftStore>(); }

    TemporaryFolder folder_;
    const fs::path data_ = folder_.path() / "data";
    HostFixture app_{HeadlessShell::Options{.dataDirectory = data_}};
    const Project work_ = loadExampleProject().value();
};

TEST_F(PageEnd, ThePageIsLoadedAgainAndGetsTheLastDraftBackOnce) {
    EXPECT_EQ(app_.result("take_reloaded_work"), "null"); // a page that never ended
    ASSERT_EQ(app_.result("save_draft", saveArgs(work_)), "null");

    app_.shell.endPage("main");
    EXPECT_EQ(app_.shell.reloaded(), std::vector<std::string>{"main"});
    EXPECT_EQ(app_.shell.diagnostics().back(),
              "ACH: the page's web process ended; loading the page again");

    auto work = parseJson(app_.result("take_reloaded_work"));
    ASSERT_TRUE(work.ok());
    const JsonValue* draft = work.value().find("draft");
    ASSERT_TRUE(draft != nullptr && draft->isObject());
    EXPECT_EQ(draft->find("id")->asString(), store().ownName());
    EXPECT_EQ(draft->find("path")->asString(), "/d/case.ach");
    EXPECT_EQ(projectFromJson(*draft->find("project")).value(), work_);
    EXPECT_EQ(app_.result("take_reloaded_work"), "null");

    // Saved meanwhile (the draft discarded): a later end brings nothing back.
    app_.result("discard_draft");
    app_.shell.endPage("main");
    EXPECT_EQ(app_.result("take_reloaded_work"), R"({"draft":null})");
}

TEST_F(PageEnd, WhileThePageIsGoneQuitRequestsEndTheAppKeepingTheDraft) {
    struct Case {
        const char* what;
        void (*quit)(HeadlessShell&);
    };
    const Case cases[] = {
        {"close button", [](HeadlessShell& shell) { shell.pressCloseButton("main"); }},
        {"system quit", [](HeadlessShell& shell) { shell.requestSystemQuit(); }},
        {"the shell's own exit", [](HeadlessShell& shell) { shell.requestExitWithoutCode(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        HostFixture app(HeadlessShell::Options{.dataDirectory = folder.path()});
        ASSERT_TRUE(app.shell.createWindow(WindowConfig{.label = "main", .isMain = true}));
        app.result("take_pending_open");
        // Another window owns the drafts folder when the draft is handed over, so it is only
        // in memory, and the other window has ended by the time of the quit.
        auto other = std::make_unique<DraftStore>(folder.path() / "drafts");
        ASSERT_TRUE(other->save(std::nullopt, 0, Project{}).ok());
        EXPECT_FALSE(app.call("save_draft", saveArgs(work_)).ok());
        other.reset();

        app.shell.endPage("main");
        c.quit(app.shell);
        EXPECT_EQ(app.shell.exitCode(), 0);
        EXPECT_TRUE(app.shell.events().empty()); // nobody to ask
        const DraftStore& drafts = *app.host->state().find<DraftStore>();
        auto kept = parseDraft(readFileText(folder.path() / "drafts" / drafts.ownName()));
        ASSERT_TRUE(kept.ok());
        EXPECT_EQ(kept.value().project, work_);
    }
}

TEST_F(PageEnd, ADocumentHandedOverMeanwhileWaitsForThePageLoadedAgain) {
    app_.shell.endPage("main");
    app_.shell.openFiles({"file:///d/other.ach"});
    EXPECT_TRUE(app_.shell.events().empty());
    EXPECT_EQ(app_.result("take_pending_open"), "\"/d/other.ach\"");

    // Ready again: the close button asks the page as before.
    app_.shell.pressCloseButton("main");
    EXPECT_EQ(app_.shell.events(),
              (std::vector<HeadlessShell::Event>{{"menu", R"({"id":"close-requested"})"}}));
    EXPECT_EQ(app_.shell.exitCode(), std::nullopt);
}

TEST_F(PageEnd, EndingAgainAtOnceAsksInTheWindowToCloseOrTryAgain) {
    ASSERT_EQ(app_.result("save_draft", saveArgs(work_)), "null");
    app_.shell.endPage("main");
    app_.shell.scriptDialog(false); // "Try Again"
    app_.shell.endPage("main");
    EXPECT_EQ(app_.shell.reloaded(), (std::vector<std::string>{"main", "main"}));
    EXPECT_EQ(app_.shell.diagnostics().back(),
              "ACH: the page's web process ended again at once; asking the user");
    auto shown = app_.shell.shown();
    ASSERT_EQ(shown.size(), 1u);
    const auto& dialog = std::get<MessageDialog>(shown[0]);
    EXPECT_EQ(dialog.text, "The window's page stopped working twice in a row and was not loaded "
                           "again. Your unsaved changes are kept as a draft, which Veradin "
                           "offers when it starts again.");
    EXPECT_EQ(dialog.confirmLabel, "Close Veradin");
    EXPECT_EQ(dialog.cancelLabel, "Try Again");
    EXPECT_EQ(app_.shell.exitCode(), std::nullopt);

    app_.shell.scriptDialog(true); // "Close Veradin"
    app_.shell.endPage("main");
    EXPECT_EQ(app_.shell.reloaded().size(), 2u);
    EXPECT_EQ(app_.shell.exitCode(), 0);
    EXPECT_TRUE(fs::exists(data_ / "drafts" / store().ownName())); // offered at the next start
}

} // namespace
} // namespace veradin
