#pragma once

// The handlers that turn window and run-loop events into the application's answers, mostly
// the `menu` event for the page to decide.

#include "bridge/command_table.hpp"
#include "menu/menu_event.hpp"
#include "shell/shell.hpp"

#include <string_view>

namespace veradin {

// The close button of "main" becomes "close-requested" for the page to decide; every other
// window event goes on as usual. While the page of "main" is gone (its web process ended and
// the page loaded again has not asked yet), nothing could decide: the application ends,
// keeping the draft of the work.
//
// When the web process of "main" ends, the page is loaded again; the reloaded page gets the
// work back from the last draft it handed over (take_reloaded_work). When it ends again at
// once, the window says so in a message dialog that offers to close or to try once more.
EventOutcome handleWindowEvent(CommandContext& context, std::string_view label, WindowEvent event);

// An exit request without a code becomes "close-requested" (or, while the page is gone, the
// end as above); one with a code goes through.
// Files handed over by the system go to handleOpenedFiles, and the system's quit requests to
// answerSystemQuit (prevented while the page asks about unsaved changes).
EventOutcome handleRunEvent(CommandContext& context, const RunEvent& event);

} // namespace veradin
