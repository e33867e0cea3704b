#include "commands/export.hpp"

#include "commands/workbook_args.hpp"
#include "document/quote_text.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/workbook_writer.hpp"

#include <fmt/format.h>

namespace veradin {

namespace {

std::string cutNote(const std::string& path, const WorkbookNotes& notes) {
    if (notes.cutTexts == 1) {
        return fmt::format(
            "{}: a text longer than a spreadsheet cell holds (32,767 characters) was "
            "cut to fit, in cell {} of the sheet {}",
            path, notes.firstCutCell, quoteText(notes.firstCutSheet));
    }
    return fmt::format("{}: {} texts longer than a spreadsheet cell holds (32,767 characters) were "
                       "cut to fit, the first in cell {} of the sheet {}",
                       path, notes.cutTexts, notes.firstCutCell, quoteText(notes.firstCutSheet));
}

} // namespace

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

Result<std::optional<std::string>, Failure>
writeSpreadsheet(CommandContext&, const std::string& path, const Workbook& workbook) {
    if (!hasExtension(path, "xlsx")) {
        return Failure{fmt::format("{}: a spreadsheet must be written as .xlsx", path)};
    }
    WorkbookNotes notes;
    // The library writes the workbook by name; it writes the temporary file that then
    // replaces the target whole.
    auto written = writeFileAtomicallyBy(path, [&](const std::string& temporaryPath) {
        auto result = writeWorkbook(temporaryPath, workbook);
        if (!result) {
            return Status<std::monostate>{Failure{
                fmt::format("{}: could not write the spreadsheet: {}", path, result.error().text)}};
        }
        notes = std::move(result).value();
        return Status<std::monostate>{std::monostate{}};
    });
    if (!written) {
        return std::move(written).takeError();
    }
    if (notes.cutTexts > 0) {
        return std::optional<std::string>(cutNote(path, notes));
    }
    return std::optional<std::string>{};
}

void addExportCommands(CommandTable& table) {
    table.add(defineCommand("write_text_file", CommandThread::main,
                            args(arg<std::string>("path"), arg<std::string>("contents")),
                            writeTextFile));
    // A worker: a large matrix takes a moment to lay out and compress.
    table.add(defineCommand("write_spreadsheet", CommandThread::worker,
                            args(arg<std::string>("path"), arg<Workbook>("workbook")),
                            writeSpreadsheet));
}

} // namespace veradin
