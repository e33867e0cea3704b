#pragma once

#include "bridge/command_table.hpp"

namespace veradin {

// Fills the table with every command family. Add a family's rows here.
void addAllCommands(CommandTable& table);

} // namespace veradin
