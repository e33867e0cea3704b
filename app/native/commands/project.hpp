#pragma once

// The commands that give the page its projects from documents: example_project,
// load_project and save_project.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"
#include "document/model.hpp"
#include "document/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace veradin {

struct LoadedProject {
    std::string path; // exactly as asked for
    Project project;
};

// The project a document's bytes hold; the reader decides the form from the content.
Result<Project, Failure> decodeProject(std::span<const std::uint8_t> bytes);

// The bytes of `project` as a document, gzip-compressed for an .achz file.
Result<std::vector<std::uint8_t>, Failure> encodeProject(const Project& project, bool emitMarker,
                                                         bool compressed);

// The worked example the program carries, as an untitled project.
Result<Project, Failure> loadExampleProject();

// Reads and decodes the document at `path`; the reader decides the form from the content.
Result<LoadedProject, Failure> loadProject(const std::string& path);

// Writes `project` to `path` (.ach plain, .achz compressed) so that the file holds either
// the old or the new document, whole, and removes what earlier saves of it killed during
// their write left beside it. A failure to write reads "Could not save {path}: {reason}".
Result<JsonNull, Failure> saveProject(const std::string& path, const Project& project,
                                      bool emitMarker);

// Whether `path` is an existing file nobody may write, or this user may not.
bool isReadOnlyFile(const std::string& path);

// save_project: saveProject, asking first in the shell's message dialog when the file is
// read-only; declined, or without a dialog, the file is left as it is.
Result<JsonNull, Failure> saveProjectAsking(CommandContext& context, const std::string& path,
                                            const Project& project, bool emitMarker);

void writeResult(JsonWriter& out, const LoadedProject& loaded);

void addProjectCommands(CommandTable& table);

} // namespace veradin
