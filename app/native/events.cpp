#include "events.hpp"

#include "commands/open_with.hpp"
#include "document/json_writer.hpp"

namespace veradin {

void emitMenuEvent(Shell& shell, std::string_view id) {
    JsonWriter payload;
    payload.beginObject();
    payload.key("id");
    payload.string(id);
    payload.endObject();
    shell.emitEvent("menu", payload.text());
}

EventOutcome handleWindowEvent(Shell& shell, std::string_view label, WindowEvent event) {
    if (event == WindowEvent::closeRequested && label == "main") {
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
    handleOpenedFiles(context, std::get<FilesOpened>(event).urls);
    return EventOutcome::proceed;
}

} // namespace veradin
