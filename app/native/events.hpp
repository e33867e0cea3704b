#pragma once

// The one event the host sends to pages, `menu` with {"id": ...}, and the handlers that turn
// window and run-loop events into it.

#include "command_table.hpp"
#include "shell/shell.hpp"

#include <string_view>

namespace veradin {

// Sends "menu" with {"id": id} to every listener in every page.
void emitMenuEvent(Shell& shell, std::string_view id);

// The close button of "main" becomes "close-requested" for the page to decide; every other
// window event goes on as usual.
EventOutcome handleWindowEvent(Shell& shell, std::string_view label, WindowEvent event);

// An exit request without a code becomes "close-requested"; one with a code goes through.
// Files handed over by the system go to handleOpenedFiles.
EventOutcome handleRunEvent(CommandContext& context, const RunEvent& event);

} // namespace veradin
