#include "commands/project.hpp"

#include "document/document_error.hpp"
#include "document/example.hpp"
#include "document/json_form.hpp"
#include "document/reader.hpp"
#include "document/writer.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/read_file.hpp"

#include "shell/shell.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    const bool compressed = hasExtension(path, "achz");
    if (!compressed && !hasExtension(path, "ach")) {
        return Failure{fmt::format("{}: an ACH project must be saved as .ach or .achz", path)};
    }
    auto bytes = encodeProject(project, emitMarker, compressed);
    if (!bytes) {
        return std::move(bytes).takeError();
    }
    const auto& data = bytes.value();
    if (auto written = writeFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        !written) {
        return Failure{fmt::format("Could not save {}: {}", path, written.error().text)};
    }
    // What saves of this document killed during their write left beside it.
    (void)removeStaleTemporaries(path);
    return JsonNull{};
}

bool isReadOnlyFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // No write permission for anyone (chmod a-w), which the superuser's access() ignores, or
    // none for this user.
    return (info.st_mode & 0222) == 0 || (::access(path.c_str(), W_OK) != 0 && errno == EACCES);
}

Result<JsonNull, Failure> saveProjectAsking(CommandContext& context, const std::string& path,
                                            const Project& project, bool emitMarker) {
    if (isReadOnlyFile(path)) {
        MessageDialog dialog{
            .kind = MessageKind::warning,
            .title = "Veradin",
            .text = fmt::format("{}: the file is read-only. Save over it anyway?", path),
            .confirmLabel = "Save Anyway",
            .cancelLabel = "Cancel"};
        Shell& shell = context.shell;
        auto answer = shell.callOnMain<DialogAnswer>(
            [&shell, dialog](std::function<void(DialogAnswer)> done) {
                shell.showMessageDialog(dialog, std::move(done));
            });
        // Cancelled, or a shell without dialogs (veradin-cli): the file is left as it is.
        if (!answer || !answer->ok() || !answer->value()) {
            return Failure{fmt::format("Could not save {}: the file is read-only", path)};
        }
    }
    return saveProject(path, project, emitMarker);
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
    table.add(defineCommand(
        "save_project", CommandThread::worker,
        args(arg<std::string>("path"), arg<Project>("project"), arg<bool>("emitMarker")),
        saveProjectAsking));
}

} // namespace veradin
