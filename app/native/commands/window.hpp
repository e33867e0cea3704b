#pragma once

// Window and life-cycle commands: set_unsaved and exit_app.

#include "command_result.hpp"
#include "command_table.hpp"

namespace veradin {

// Remembers whether the page holds unsaved changes, for the quit guard.
JsonNull setUnsaved(CommandContext& context, bool unsaved);

// Ends the application with status 0 through the run loop, or at once when the loop cannot
// take the request. Asks nothing: the page has confirmed already.
JsonNull exitApp(CommandContext& context);

void addWindowCommands(CommandTable& table);

} // namespace veradin
