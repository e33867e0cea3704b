#include "commands/all_commands.hpp"

#include "commands/new_project.hpp"
#include "commands/open_with.hpp"
#include "commands/window.hpp"

namespace veradin {

void addAllCommands(CommandTable& table) {
    addNewProjectCommand(table);
    addOpenWithCommands(table);
    addWindowCommands(table);
}

} // namespace veradin
