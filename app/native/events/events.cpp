#include "events/events.hpp"

#include "commands/open_with.hpp"
#include "drafts/draft_store.hpp"
#include "events/quit_guard.hpp"
#include "startup/app_config.hpp"
#include "state/shared_state.hpp"

#include <fmt/format.h>

#include <chrono>

namespace veradin {

namespace {

bool pageIsGone(CommandContext& context) {
    auto pending = context.state.find<PendingOpen>();
    return pending && pending->isGone();
}

void reloadMainPage(CommandContext& context) {
    if (auto reloaded = context.shell.reloadPage(kMainWindowLabel); !reloaded) {
        context.shell.diagnostic(
            fmt::format("the page could not be loaded again: {}", reloaded.error().text));
    }
}

// The page ended again right after it was loaded again: another load would most likely end
// the same way, so the user decides, and the work is on disk before the question shows.
void askAfterRepeatedEnd(CommandContext& context) {
    std::string kept;
    auto drafts = context.state.find<DraftStore>();
    auto unsaved = context.state.find<Unsaved>();
    if (drafts && drafts->lastDraft()) {
        auto written = drafts->keepLast();
        kept = written ? " Your unsaved changes are kept as a draft, which Veradin offers when "
                         "it starts again."
                       : " " + written.error().text + ".";
    } else if (unsaved && unsaved->load()) {
        kept = " Changes made in the second before it stopped may be lost.";
    }
    MessageDialog dialog{.kind = MessageKind::error,
                         .title = "Veradin",
                         .text = "The window's page stopped working twice in a row and was not "
                                 "loaded again." +
                                 kept,
                         .confirmLabel = "Close Veradin",
                         .cancelLabel = "Try Again"};
    context.shell.showMessageDialog(dialog, [&context](DialogAnswer answer) {
        if (answer && answer.value()) {
            endKeepingWork(context);
        } else if (answer) {
            reloadMainPage(context);
        }
    });
}

void onPageEnded(CommandContext& context) {
    auto pending = context.state.find<PendingOpen>();
    if (pending && pending->pageEnded(std::chrono::steady_clock::now())) {
        context.shell.diagnostic("the page's web process ended again at once; asking the user");
        askAfterRepeatedEnd(context);
        return;
    }
    context.shell.diagnostic("the page's web process ended; loading the page again");
    reloadMainPage(context);
}

} // namespace

EventOutcome handleWindowEvent(CommandContext& context, std::string_view label, WindowEvent event) {
    if (label != kMainWindowLabel) {
        return EventOutcome::proceed;
    }
    if (event == WindowEvent::pageEnded) {
        onPageEnded(context);
        return EventOutcome::proceed;
    }
    // The close button.
    if (pageIsGone(context)) {
        endKeepingWork(context);
        return EventOutcome::prevent; // the run loop's end closes the window
    }
    emitMenuEvent(context.shell, "close-requested");
    return EventOutcome::prevent;
}

EventOutcome handleRunEvent(CommandContext& context, const RunEvent& event) {
    if (const auto* exit = std::get_if<ExitRequested>(&event)) {
        if (exit->code) {
            return EventOutcome::proceed;
        }
        if (pageIsGone(context)) {
            endKeepingWork(context);
            return EventOutcome::prevent;
        }
        emitMenuEvent(context.shell, "close-requested");
        return EventOutcome::prevent;
    }
    if (std::holds_alternative<SystemQuitRequested>(event)) {
        return answerSystemQuit(context) == QuitReply::cancel ? EventOutcome::prevent
                                                              : EventOutcome::proceed;
    }
    handleOpenedFiles(context, std::get<FilesOpened>(event).urls);
    return EventOutcome::proceed;
}

} // namespace veradin
