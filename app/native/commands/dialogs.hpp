#pragma once

// The system's panels and the discard question: pick_open_path, pick_save_path,
// pick_export_path and confirm_discard. They run on the worker pool; the shell shows each
// panel on the main thread while the bridge keeps serving other calls.

#include "bridge/command_table.hpp"
#include "shell/shell.hpp"

#include <optional>
#include <string>

namespace veradin {

// The documents the open and save panels offer: .ach and .achz.
extern const FileDialogFilter kDocumentFilter;

// What the save panel starts with for the page's suggestion: a suggestion with a directory
// part opens that directory with its last component as the name; a bare name is the name.
SavePanel documentSavePanel(const std::optional<std::string>& suggested);

// The chosen path as text: nothing when cancelled, the shell's failure, or a message naming
// the path when its bytes are not UTF-8.
Result<std::optional<std::string>, Failure> chosenPath(const PanelAnswer& answer);

Result<std::optional<std::string>, Failure> pickOpenPath(CommandContext& context);
Result<std::optional<std::string>, Failure>
pickSavePath(CommandContext& context, const std::optional<std::string>& suggested);
Result<std::optional<std::string>, Failure>
pickExportPath(CommandContext& context, const std::string& suggested, ExportKind kind);
Result<bool, Failure> confirmDiscard(CommandContext& context, const std::string& message);

void addDialogCommands(CommandTable& table);

} // namespace veradin
