#pragma once

// The handlers that turn window and run-loop events into the application's answers, mostly
// the `menu` event for the page to decide.

#include "bridge/command_table.hpp"
#include "menu/menu_event.hpp"
#include "shell/shell.hpp"

#include <string_view>

namespace veradin {

// The close button of "main" becomes "close-requested" for the page to decide; every other
// window event goes on as usual.
EventOutcome handleWindowEvent(Shell& shell, std::string_view label, WindowEvent event);

// An exit request without a code becomes "close-requested"; one with a code goes through.
// Files handed over by the system go to handleOpenedFiles, and the system's quit requests to
// answerSystemQuit (prevented while the page asks about unsaved changes).
EventOutcome handleRunEvent(CommandContext& context, const RunEvent& event);

} // namespace veradin
