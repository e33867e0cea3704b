#include "events/quit_guard.hpp"

#include "drafts/draft_store.hpp"
#include "menu/menu_event.hpp"
#include "shell/shell.hpp"
#include "startup/app_config.hpp"
#include "state/shared_state.hpp"

#include <cstdlib>

namespace veradin {

QuitReply shouldTerminate(CommandContext& context) {
    auto pending = context.state.find<PendingOpen>();
    const bool ready = pending && pending->isReady();
    bool unsaved = std::getenv("ACH_TEST_ASSUME_UNSAVED") != nullptr;
    if (!unsaved) {
        auto state = context.state.find<Unsaved>();
        unsaved = !state || state->load();
    }
    if (ready && unsaved) {
        context.shell.diagnostic("system quit request; asking the frontend");
        if (context.shell.hasWindow(kMainWindowLabel)) {
            // The question must be seen: a minimised or hidden window would hide it.
            (void)context.shell.bringForward(kMainWindowLabel);
        }
        emitMenuEvent(context.shell, "close-requested");
        return QuitReply::cancel;
    }
    if (!ready) {
        // No document to lose yet, and no page that could answer.
        context.shell.diagnostic("system quit request; frontend not ready, quitting");
    } else {
        context.shell.diagnostic("system quit request; nothing unsaved, quitting");
    }
    return QuitReply::terminateNow;
}

void endKeepingWork(CommandContext& context) {
    if (auto drafts = context.state.find<DraftStore>()) {
        if (auto kept = drafts->keepLast(); !kept) {
            context.shell.diagnostic(kept.error().text);
        }
    }
    if (!context.shell.requestExit(0)) {
        context.shell.exitProcess(0);
    }
}

QuitReply answerSystemQuit(CommandContext& context) {
    const QuitReply reply = shouldTerminate(context);
    if (reply == QuitReply::terminateNow) {
        endKeepingWork(context);
    }
    return reply;
}

} // namespace veradin
