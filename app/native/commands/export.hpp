#pragma once

// write_text_file: an export the page built, written whole or not at all.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"

#include <string>

namespace veradin {

// Writes `contents` to `path`, which must end in .csv or .html (any letter case).
Result<JsonNull, Failure> writeTextFile(CommandContext& context, const std::string& path,
                                        const std::string& contents);

void addExportCommands(CommandTable& table);

} // namespace veradin
