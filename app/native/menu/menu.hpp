#pragma once

// The application's menu bar: built once at start-up through the shell, after which the
// items that follow the page are reached through the registered MenuHandles.

#include "bridge/command_table.hpp"
#include "bridge/failure.hpp"

#include <string>
#include <variant>

namespace veradin {

// Builds the bar (Veradin, File, Edit, View, Matrix, Help), fills Open Recent with its empty
// entry and registers MenuHandles as the last step. Fails with the menu layer's text, or
// when MenuHandles is registered already.
Status<std::monostate> buildMenu(CommandContext& context);

} // namespace veradin
