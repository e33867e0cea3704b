#include "events/quit_guard.hpp"
#include "host_fixture.hpp"
#include "state/shared_state.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace veradin {
namespace {

using testing::HostFixture;

// The page gets this through the same "menu" event channel that carries menu choices, told apart
// by its id.
const HeadlessShell::Event kCloseRequested{"menu", R"({"id":"close-requested"})"};

// ACH_TEST_ASSUME_UNSAVED set (to `value`) or removed for the life of the object.
class AssumeUnsaved {
  public:
    explicit AssumeUnsaved(std::optional<std::string> value) {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(kName)) {
            saved_ = old;
        }
        // No value and an empty value differ here: the first removes the variable, the second sets
        // it to "", which still counts as present.
        if (value) {
            ::setenv(kName, value->c_str(), 1);
        } else {
            ::unsetenv(kName);
        }
    }
    // Restores the earlier state even when an ASSERT leaves the test early, so one case cannot
    // influence the next.
    ~AssumeUnsaved() {
        if (saved_) {
            ::setenv(kName, saved_->c_str(), 1);
        } else {
            ::unsetenv(kName);
        }
    }

  private:
    static constexpr const char* kName = "ACH_TEST_ASSUME_UNSAVED";
    // Empty when the variable did not exist before, in which case the destructor removes it
    // instead of setting it to "".
    std::optional<std::string> saved_;
};

TEST(QuitGuard, AsksThePageOnlyWhenItIsReadyAndHoldsUnsavedChanges) {
    struct Case {
        const char* what;
        bool ready;
        std::optional<bool> reported; // set_unsaved, if the page called it
        std::optional<std::string> assume;
        QuitReply reply;
        const char* line;
    };
    const Case cases[] = {
        // Unsaved starts true, but a page that is not ready cannot answer.
        {"not ready", false, std::nullopt, std::nullopt, QuitReply::terminateNow,
         "ACH: system quit request; frontend not ready, quitting"},
        {"not ready, assumed unsaved", false, true, "1", QuitReply::terminateNow,
         "ACH: system quit request; frontend not ready, quitting"},
        {"ready, nothing unsaved", true, false, std::nullopt, QuitReply::terminateNow,
         "ACH: system quit request; nothing unsaved, quitting"},
        {"ready, unsaved", true, true, std::nullopt, QuitReply::cancel,
         "ACH: system quit request; asking the frontend"},
        {"ready, never reported", true, std::nullopt, std::nullopt, QuitReply::cancel,
         "ACH: system quit request; asking the frontend"},
        // Present with an empty value still counts, whatever the page said.
        {"ready, clean but assumed unsaved", true, false, "", QuitReply::cancel,
         "ACH: system quit request; asking the frontend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the fixture, so the variable is in place while the host is built and is
        // restored only after the host is gone.
        AssumeUnsaved assume(c.assume);
        HostFixture fixture;
        ASSERT_TRUE(fixture.shell.createWindow(WindowConfig{.label = "main"}));
        if (c.ready) {
            fixture.result("take_pending_open");
        }
        // With nothing reported the call is left out altogether, which tests the starting value
        // rather than a reported true.
        if (c.reported) {
            fixture.result("set_unsaved",
                           *c.reported ? R"({"unsaved":true})" : R"({"unsaved":false})");
        }
        // For a ready page, take_pending_open has already written its own diagnostic line, so only
        // lines added after this point are compared.
        const auto before = fixture.shell.diagnostics().size();

        EXPECT_EQ(answerSystemQuit(fixture.host->context()), c.reply);

        const auto lines = fixture.shell.diagnostics();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()),
                  std::vector<std::string>{c.line});
        if (c.reply == QuitReply::cancel) {
            // Cancelling must leave the shell without an exit code, and the window comes forward
            // so that the user sees the question.
            EXPECT_EQ(fixture.shell.exitCode(), std::nullopt);
            EXPECT_EQ(fixture.shell.events(), std::vector<HeadlessShell::Event>{kCloseRequested});
            EXPECT_EQ(fixture.shell.broughtForward(), std::vector<std::string>{"main"});
        } else {
            EXPECT_EQ(fixture.shell.exitCode(), 0);
            EXPECT_TRUE(fixture.shell.events().empty());
            EXPECT_TRUE(fixture.shell.broughtForward().empty());
        }
    }
}

TEST(QuitGuard, ASecondRequestWhileThePageAsksAsksAgainAndNeverEndsTheProcess) {
    AssumeUnsaved assume(std::nullopt);
    HostFixture fixture;
    ASSERT_TRUE(fixture.shell.createWindow(WindowConfig{.label = "main"}));
    fixture.result("take_pending_open");
    EXPECT_EQ(answerSystemQuit(fixture.host->context()), QuitReply::cancel);
    EXPECT_EQ(answerSystemQuit(fixture.host->context()), QuitReply::cancel);
    // The requests are not merged: a page that missed or dismissed the first question gets a
    // second one.
    EXPECT_EQ(fixture.shell.events(),
              (std::vector<HeadlessShell::Event>{kCloseRequested, kCloseRequested}));
    EXPECT_EQ(fixture.shell.exitCode(), std::nullopt);

    // The user saved meanwhile: the next request ends it.
    fixture.result("set_unsaved", R"({"unsaved":false})");
    EXPECT_EQ(answerSystemQuit(fixture.host->context()), QuitReply::terminateNow);
    EXPECT_EQ(fixture.shell.exitCode(), 0);
}

// The shell hands a signal or the session's end over as a run event; preventing it is what
// keeps the session from ending while the page asks.
TEST(QuitGuard, TheSystemsQuitRequestReachesTheDecisionAsARunEvent) {
    AssumeUnsaved assume(std::nullopt);
    HostFixture fixture;
    ASSERT_TRUE(fixture.shell.createWindow(WindowConfig{.label = "main"}));
    fixture.result("take_pending_open");
    // The same decision seen from the shell's side: a cancel reply turns into prevent, and
    // terminateNow further down into proceed.
    EXPECT_EQ(fixture.shell.requestSystemQuit(), EventOutcome::prevent);
    EXPECT_EQ(fixture.shell.events(), std::vector<HeadlessShell::Event>{kCloseRequested});
    EXPECT_EQ(fixture.shell.exitCode(), std::nullopt);

    fixture.result("set_unsaved", R"({"unsaved":false})");
    EXPECT_EQ(fixture.shell.requestSystemQuit(), EventOutcome::proceed);
    EXPECT_EQ(fixture.shell.exitCode(), 0);
}

TEST(QuitGuard, WithoutAMainWindowThePageIsStillAsked) {
    AssumeUnsaved assume(std::nullopt);
    HostFixture fixture;
    fixture.result("take_pending_open");
    // This calls the decision function itself, and the missing window costs only the bring-forward
    // step, not the event.
    EXPECT_EQ(shouldTerminate(fixture.host->context()), QuitReply::cancel);
    EXPECT_TRUE(fixture.shell.broughtForward().empty());
    EXPECT_EQ(fixture.shell.events(), std::vector<HeadlessShell::Event>{kCloseRequested});
}

// EXPECT_EXIT runs the block in a child process, since a real exit would end the test program. The
// page is not ready, so the decision is to quit, and with no loop running the call must end the
// process itself. Code 0 shows that it did; had it returned, the code would be 3.
TEST(QuitGuard, EndsTheProcessAtOnceWhenNoRunLoopTakesTheRequest) {
    EXPECT_EXIT(
        {
            HostFixture fixture;
            fixture.shell.setLoopRunning(false);
            answerSystemQuit(fixture.host->context());
            std::exit(3); // not reached
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace veradin
