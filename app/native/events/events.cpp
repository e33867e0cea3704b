#include "events/events.hpp"

#include "commands/open_with.hpp"
#include "events/quit_guard.hpp"
#include "startup/app_config.hpp"

namespace veradin {

EventOutcome handleWindowEvent(Shell& shell, std::string_view label, WindowEvent event) {
    if (event == WindowEvent::closeRequested && label == kMainWindowLabel) {
        emitMenuEvent(shell, "close-requested");
        return EventOutcome::prevent;
    }
    return EventOutcome::proceed;
}

EventOutcome handleRunEvent(CommandContext& context, const RunEvent& event) {
    if (const auto* exit = std::get_if<ExitRequested>(&event)) {
        if (exit->code) {
            return EventOutcome::proceed;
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
