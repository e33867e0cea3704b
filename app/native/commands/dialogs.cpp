#include "commands/dialogs.hpp"

#include "document/text_codec.hpp"
#include "files/paths.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace veradin {

const FileDialogFilter kDocumentFilter{"ACH files", {"ach", "achz"}};

namespace {

std::string_view extensionFor(ExportKind kind) {
    switch (kind) {
    case ExportKind::csv:
        return "csv";
    case ExportKind::html:
        return "html";
    case ExportKind::xlsx:
        break;
    }
    return "xlsx";
}

FileDialogFilter filterOf(ExportKind kind) {
    switch (kind) {
    case ExportKind::csv:
        return FileDialogFilter{"CSV", {"csv"}};
    case ExportKind::html:
        return FileDialogFilter{"HTML", {"html"}};
    case ExportKind::xlsx:
        break;
    }
    return FileDialogFilter{"Spreadsheet", {"xlsx"}};
}

// The bytes with every one that is not part of valid UTF-8 shown as U+FFFD, for messages.
std::string displayable(std::string_view bytes) {
    std::string shown;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // A length of 0 marks a byte that starts no valid sequence. Just that byte is replaced and
        // the scan resumes at the next one, so the bytes 41 FF 42 show as A, U+FFFD, B.
        if (const std::size_t length = utf8SequenceLength(bytes.substr(i)); length > 0) {
            shown.append(bytes.substr(i, length));
            i += length;
        } else {
            shown += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return shown;
}

// Runs a panel or dialog on the main thread and waits for its answer; a shell that stops
// first counts as cancelled.
template <typename Answer, typename Show>
std::optional<Answer> showOnMain(CommandContext& context, Show show) {
    Shell& shell = context.shell;
    // The callback holds its own copy of `show`, and the callers capture their panel or dialog by
    // value too, so it refers to nothing in this stack frame if the wait ends before the shell
    // gets to run it.
    return shell.callOnMain<Answer>(
        [&shell, show](std::function<void(Answer)> answer) { show(shell, std::move(answer)); });
}

// Joins the two layers of an answer: the outer optional is empty when the shell stopped, which
// becomes a plain cancel, and the inner result is the panel's own, which chosenPath checks.
Result<std::optional<std::string>, Failure> savePanelPath(CommandContext& context,
                                                          const SavePanel& panel) {
    auto answer = showOnMain<PanelAnswer>(
        context, [panel](Shell& shell, auto done) { shell.showSavePanel(panel, std::move(done)); });
    if (!answer) {
        return std::optional<std::string>{};
    }
    return chosenPath(*answer);
}

// The panel asks before replacing the file whose name the user typed, but the extension added
// afterwards can name another, existing file; that one is asked about here, so no file is
// replaced without a question.
Result<std::optional<std::string>, Failure>
confirmCompleted(CommandContext& context, const std::string& chosen, std::string completed) {
    std::error_code error;
    // An unchanged name was already confirmed in the panel. If the user typed "plan" and it became
    // "plan.achz", the panel asked about "plan" at most, so an existing "plan.achz" needs its own
    // question.
    if (completed == chosen || !std::filesystem::exists(completed, error)) {
        return std::optional<std::string>(std::move(completed));
    }
    MessageDialog dialog{
        .kind = MessageKind::warning,
        .title = "Veradin",
        .text = fmt::format("{}: a file of this name already exists. Replace it?", completed),
        .confirmLabel = "Replace",
        .cancelLabel = "Cancel"};
    auto answer = showOnMain<DialogAnswer>(context, [dialog](Shell& shell, auto done) {
        shell.showMessageDialog(dialog, std::move(done));
    });
    if (answer && !answer->ok()) {
        return Failure{answer->error()};
    }
    // A stopped shell and a pressed Cancel end alike: no path is returned, so the caller has
    // nothing to write to.
    if (!answer || !answer->value()) {
        return std::optional<std::string>{};
    }
    return std::optional<std::string>(std::move(completed));
}

} // namespace

SavePanel documentSavePanel(const std::optional<std::string>& suggested) {
    SavePanel panel{.filter = kDocumentFilter};
    if (!suggested) {
        return panel;
    }
    const std::size_t slash = suggested->rfind('/');
    if (slash == std::string::npos) {
        panel.name = *suggested;
        return panel;
    }
    // The root keeps its slash: "/a.ach" gives the directory "/", where cutting at position 0
    // would give an empty one. "/home/u/a.ach" has its last slash at 7 and gives "/home/u".
    panel.directory = suggested->substr(0, slash == 0 ? 1 : slash);
    auto parts = splitFileName(*suggested);
    const std::string last = suggested->substr(slash + 1);
    // A name the panel can show: a file name that is text. "dir/" or "dir/.." name none.
    if (parts && parts->fileName == last && !utf8Error(last)) {
        panel.name = last;
    }
    return panel;
}

Result<std::optional<std::string>, Failure> chosenPath(const PanelAnswer& answer) {
    if (!answer) {
        return answer.error();
    }
    const auto& path = answer.value();
    // File names on disk can be arbitrary bytes, but the path is returned as text, so one that is
    // not UTF-8 is refused here. The message shows it through displayable, which keeps the message
    // itself valid text.
    if (path && utf8Error(*path)) {
        return Failure{fmt::format("{}: the name of the chosen file is not UTF-8 text; rename it "
                                   "or choose another",
                                   displayable(*path))};
    }
    return path;
}

Result<std::optional<std::string>, Failure> pickOpenPath(CommandContext& context) {
    OpenPanel panel{kDocumentFilter};
    auto answer = showOnMain<PanelAnswer>(
        context, [panel](Shell& shell, auto done) { shell.showOpenPanel(panel, std::move(done)); });
    if (!answer) {
        return std::optional<std::string>{};
    }
    return chosenPath(*answer);
}

Result<std::optional<std::string>, Failure>
pickSavePath(CommandContext& context, const std::optional<std::string>& suggested) {
    auto chosen = savePanelPath(context, documentSavePanel(suggested));
    if (!chosen || !chosen.value()) {
        return chosen;
    }
    // A name without an extension is a compressed document; any extension stays as typed,
    // and saving refuses what is not a document.
    const std::string& path = *chosen.value();
    // "plan" becomes "plan.achz", while "plan.txt" is passed on unchanged and so skips the second
    // question.
    return confirmCompleted(context, path, extensionOf(path) ? path : path + ".achz");
}

Result<std::optional<std::string>, Failure>
pickExportPath(CommandContext& context, const std::string& suggested, ExportKind kind) {
    const std::string_view ext = extensionFor(kind);
    // The extension is ensured twice: here so that the panel opens with a complete name, and again
    // on the answer, because the user can edit the name and drop it.
    SavePanel panel{.filter = filterOf(kind), .name = ensureExtension(suggested, ext)};
    auto chosen = savePanelPath(context, panel);
    if (!chosen || !chosen.value()) {
        return chosen;
    }
    return confirmCompleted(context, *chosen.value(), ensureExtension(*chosen.value(), ext));
}

Result<bool, Failure> confirmDiscard(CommandContext& context, const std::string& message) {
    MessageDialog dialog{.kind = MessageKind::warning,
                         .title = "Veradin",
                         .text = message,
                         .confirmLabel = "Discard",
                         .cancelLabel = "Cancel"};
    auto answer = showOnMain<DialogAnswer>(context, [dialog](Shell& shell, auto done) {
        shell.showMessageDialog(dialog, std::move(done));
    });
    // With no answer nothing may be thrown away, so a stopped shell counts as Cancel.
    if (!answer) {
        return false;
    }
    if (!answer->ok()) {
        return Failure{answer->error()};
    }
    return answer->value();
}

// These run as worker commands because showOnMain blocks until the user answers. The names and
// order of the arguments listed here follow the parameters of each handler after the context.
void addDialogCommands(CommandTable& table) {
    table.add(defineCommand("pick_open_path", CommandThread::worker, args(), pickOpenPath));
    table.add(defineCommand("pick_save_path", CommandThread::worker,
                            args(arg<std::optional<std::string>>("suggested")), pickSavePath));
    table.add(defineCommand("pick_export_path", CommandThread::worker,
                            args(arg<std::string>("suggested"), arg<ExportKind>("kind")),
                            pickExportPath));
    table.add(defineCommand("confirm_discard", CommandThread::worker,
                            args(arg<std::string>("message")), confirmDiscard));
}

} // namespace veradin
