#pragma once

// The files of a team's other analysts: pick_copy_paths, the open panel that takes several
// documents at once, and file_stamps, which tells the page when a copy changed on disk (a
// synchronised folder bringing another analyst's save). Both only read; a copy is read with
// load_project and never written.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"
#include "drafts/draft_store.hpp"

#include <optional>
#include <string>
#include <vector>

namespace veradin {

// pick_copy_paths: the chosen documents, in the panel's order; none when cancelled.
Result<std::vector<std::string>, Failure> pickCopyPaths(CommandContext& context);

// A file's size and modification time, the time in nanoseconds as text (beyond a double's
// exact range): {"size": n, "modified": "..."}. A changed file has another stamp.
void writeResult(JsonWriter& out, const FileStamp& stamp);

// file_stamps: the stamp of each path, null where the file cannot be seen now.
std::vector<std::optional<FileStamp>> fileStamps(const std::vector<std::string>& paths);

void addTeamFileCommands(CommandTable& table);

} // namespace veradin
