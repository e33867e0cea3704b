#include "commands/all_commands.hpp"

#include "commands/dialogs.hpp"
#include "commands/drafts.hpp"
#include "commands/export.hpp"
#include "commands/menu_state.hpp"
#include "commands/new_project.hpp"
#include "commands/open_link.hpp"
#include "commands/open_with.hpp"
#include "commands/project.hpp"
#include "commands/recent.hpp"
#include "commands/scoring.hpp"
#include "commands/team.hpp"
#include "commands/team_files.hpp"
#include "commands/window.hpp"

namespace veradin {

void addAllCommands(CommandTable& table) {
    addNewProjectCommand(table);
    addProjectCommands(table);
    addScoringCommands(table);
    addOpenWithCommands(table);
    addWindowCommands(table);
    addOpenLinkCommand(table);
    addDialogCommands(table);
    addMenuStateCommand(table);
    addExportCommands(table);
    addRecentCommands(table);
    addDraftCommands(table);
    addTeamCommands(table);
    addTeamFileCommands(table);
}

} // namespace veradin
