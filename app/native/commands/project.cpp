/*
 * Moves projects between the page, the document format and the disk. Loading reads the bytes and
 * passes them to decodeProject, which the built-in example uses too; saving encodes first and then
 * writes atomically. Errors of the document layer become a Failure holding their display text, and
 * the commands add nothing but thread choice and arguments.
 */
#include "commands/project.hpp"

#include "document/document_error.hpp"
#include "document/example.hpp"
#include "document/json_form.hpp"
#include "document/reader.hpp"
#include "document/writer.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/read_file.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <span>
#include <vector>

namespace veradin {

Result<Project, Failure> decodeProject(std::span<const std::uint8_t> bytes) {
    auto project = readDocument(bytes);
    if (!project) {
        return Failure{project.error().display()};
    }
    return std::move(project).value();
}

Result<std::vector<std::uint8_t>, Failure> encodeProject(const Project& project, bool emitMarker,
                                                         bool compressed) {
    auto bytes = writeDocument(project, emitMarker, compressed);
    if (!bytes) {
        return Failure{bytes.error().display()};
    }
    return std::move(bytes).value();
}

// The example goes through the same decoder as a file, so it can fail in the same way. It returns
// a bare Project, with no path for the page to save back to.
Result<Project, Failure> loadExampleProject() {
    return decodeProject(exampleDocumentBytes());
}

Result<LoadedProject, Failure> loadProject(const std::string& path) {
    auto bytes = readRegularFile(path, kMaxDocumentBytes);
    if (!bytes) {
        // A read error is wrapped as a document error first, so its text takes the same form as
        // other document errors.
        return Failure{DocumentError::io(bytes.error().text).display()};
    }
    auto project = decodeProject(bytes.value());
    if (!project) {
        return std::move(project).takeError();
    }
    return LoadedProject{path, std::move(project).value()};
}

Result<JsonNull, Failure> saveProject(const std::string& path, const Project& project,
                                      bool emitMarker) {
    // On saving, the extension alone picks the form: "a.achz" is compressed, "a.ach" is plain and
    // any other name is refused before encoding. loadProject never looks at it.
    const bool compressed = hasExtension(path, "achz");
    if (!compressed && !hasExtension(path, "ach")) {
        return Failure{fmt::format("{}: an ACH project must be saved as .ach or .achz", path)};
    }
    // The whole document is encoded in memory before the file is touched, so a project that cannot
    // be encoded leaves the existing file as it was.
    auto bytes = encodeProject(project, emitMarker, compressed);
    if (!bytes) {
        return std::move(bytes).takeError();
    }
    // The view passed to the writer borrows these bytes, so they must live until the write
    // returns. It carries its length, so zero bytes in a compressed document do not end it early.
    const auto& data = bytes.value();
    if (auto written = writeFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        !written) {
        return std::move(written).takeError();
    }
    return JsonNull{};
}

// Each key must be followed directly by its value, and the page reads the result by these two
// names.
void writeResult(JsonWriter& out, const LoadedProject& loaded) {
    out.beginObject();
    out.key("path");
    out.string(loaded.path);
    out.key("project");
    writeJson(out, loaded.project);
    out.endObject();
}

void addProjectCommands(CommandTable& table) {
    table.add(defineCommand("example_project", CommandThread::main, args(),
                            [](CommandContext&) { return loadExampleProject(); }));
    // Reading and writing wait on the disk, which may be a slow or stalled network mount:
    // on a worker, the window keeps painting and answering meanwhile. The bodies touch no
    // shared state, and the page keeps its own order of file work.
    table.add(
        defineCommand("load_project", CommandThread::worker, args(arg<std::string>("path")),
                      [](CommandContext&, const std::string& path) { return loadProject(path); }));
    // saveProject encodes as well as writes, so the compression of a large project also stays off
    // the main thread.
    table.add(defineCommand(
        "save_project", CommandThread::worker,
        args(arg<std::string>("path"), arg<Project>("project"), arg<bool>("emitMarker")),
        [](CommandContext&, const std::string& path, const Project& project, bool emitMarker) {
            return saveProject(path, project, emitMarker);
        }));
}

} // namespace veradin
