#pragma once

// The recent-files commands (recent_files, remember_recent, forget_recent) and File → Open
// Recent, which shows the same list. The list lives only in the settings file: every call
// reads it afresh, and every change is written at once and rebuilds the submenu. The three
// commands run on workers; only the rebuild of the submenu runs on the main thread.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"

#include <string>
#include <variant>
#include <vector>

namespace veradin {

// recent_files: the list as the settings file holds it. Writes nothing.
Result<std::vector<std::string>, Failure> recentFiles(CommandContext& context);

// remember_recent: moves `path` to the front (exact text, no normalisation), keeps the first
// ten, writes the file and rebuilds Open Recent. Gives the new list.
Result<std::vector<std::string>, Failure> rememberRecent(CommandContext& context,
                                                         const std::string& path);

// forget_recent: drops every entry equal to `path`, writes the file and rebuilds Open Recent.
Result<std::vector<std::string>, Failure> forgetRecent(CommandContext& context,
                                                       const std::string& path);

// The label of each entry: its file name, or its whole path where the file name is missing
// or shared with another entry, so that two report.achz in different folders can be told
// apart.
std::vector<std::string> recentMenuLabels(const std::vector<std::string>& list);

// Replaces the items of Open Recent with `list` ("No recent files", disabled, when empty).
// Does nothing when the menu was never built.
Result<std::monostate, Failure> rebuildRecentMenu(CommandContext& context,
                                                  const std::vector<std::string>& list);

// The start-up step: fills Open Recent from the settings file. An unreadable file shows as
// the empty list; nothing is reported, the page learns of it from its own recent_files.
void refreshRecentMenu(CommandContext& context);

void addRecentCommands(CommandTable& table);

} // namespace veradin
