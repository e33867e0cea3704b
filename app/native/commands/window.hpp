#pragma once

// Window and life-cycle commands: set_unsaved, exit_app, print_page and show_help.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"

namespace veradin {

// Remembers whether the page holds unsaved changes, for the quit guard.
JsonNull setUnsaved(CommandContext& context, bool unsaved);

// Ends the application with status 0 through the run loop, or at once when the loop cannot
// take the request. Asks nothing: the page has confirmed already.
JsonNull exitApp(CommandContext& context);

// Prints the main window's page through the system's print panel.
Result<JsonNull, Failure> printPage(CommandContext& context);

// Opens the help window in the current appearance, or brings the open one forward.
Result<JsonNull, Failure> showHelp(CommandContext& context);

void addWindowCommands(CommandTable& table);

} // namespace veradin
