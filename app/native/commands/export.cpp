/*
 * Registers write_text_file, which checks the path's extension and then gives the page's text to
 * the atomic writer, passing on that writer's failure as its own.
 */
#include "commands/export.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"

#include <fmt/format.h>

namespace veradin {

Result<JsonNull, Failure> writeTextFile(CommandContext&, const std::string& path,
                                        const std::string& contents) {
    // Checked before any disk work, so a refused path such as report.txt leaves the file there
    // untouched.
    if (!hasExtension(path, "csv") && !hasExtension(path, "html")) {
        return Failure{fmt::format("{}: an export must be written as .csv or .html", path)};
    }
    if (auto written = writeFileAtomically(path, contents); !written) {
        return std::move(written).takeError();
    }
    return JsonNull{};
}

void addExportCommands(CommandTable& table) {
    table.add(defineCommand("write_text_file", CommandThread::main,
                            args(arg<std::string>("path"), arg<std::string>("contents")),
                            writeTextFile));
}

} // namespace veradin
