#pragma once

// write_text_file: an export the page built, written whole or not at all.
// write_spreadsheet: the page's export as an .xlsx workbook, written the same way.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"
#include "files/workbook.hpp"

#include <optional>
#include <string>

namespace veradin {

// Writes `contents` to `path`, which must end in .csv or .html (any letter case).
Result<JsonNull, Failure> writeTextFile(CommandContext& context, const std::string& path,
                                        const std::string& contents);

// Writes `workbook` to `path`, which must end in .xlsx (any letter case). Gives null, or a
// note for the user when texts had to be cut to what a cell holds.
Result<std::optional<std::string>, Failure>
writeSpreadsheet(CommandContext& context, const std::string& path, const Workbook& workbook);

void addExportCommands(CommandTable& table);

} // namespace veradin
