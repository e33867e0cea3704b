#include "commands/team_files.hpp"

#include "commands/dialogs.hpp"

#include <fmt/format.h>

namespace veradin {

Result<std::vector<std::string>, Failure> pickCopyPaths(CommandContext& context) {
    Shell& shell = context.shell;
    const OpenPanel panel{.filter = kDocumentFilter, .multiple = true};
    auto answer = shell.callOnMain<PathsAnswer>(
        [&shell, panel](auto done) { shell.showOpenFilesPanel(panel, std::move(done)); });
    if (!answer) {
        return std::vector<std::string>{};
    }
    if (!answer->ok()) {
        return Failure{answer->error()};
    }
    std::vector<std::string> paths;
    for (const std::string& path : answer->value()) {
        auto chosen = chosenPath(PanelAnswer{std::optional<std::string>(path)});
        if (!chosen) {
            return std::move(chosen).takeError();
        }
        paths.push_back(*chosen.value());
    }
    return paths;
}

void writeResult(JsonWriter& out, const FileStamp& stamp) {
    out.beginObject();
    out.key("size");
    out.integer(stamp.size);
    out.key("modified");
    out.string(fmt::format("{}", stamp.modifiedNs));
    out.endObject();
}

std::vector<std::optional<FileStamp>> fileStamps(const std::vector<std::string>& paths) {
    std::vector<std::optional<FileStamp>> stamps;
    stamps.reserve(paths.size());
    for (const std::string& path : paths) {
        stamps.push_back(stampOf(path));
    }
    return stamps;
}

void addTeamFileCommands(CommandTable& table) {
    table.add(defineCommand("pick_copy_paths", CommandThread::worker, args(), pickCopyPaths));
    // On the worker pool: a stalled network folder must not hold up the window.
    table.add(defineCommand(
        "file_stamps", CommandThread::worker, args(arg<std::vector<std::string>>("paths")),
        [](CommandContext&, const std::vector<std::string>& paths) { return fileStamps(paths); }));
}

} // namespace veradin
