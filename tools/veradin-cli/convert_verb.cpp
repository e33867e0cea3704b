// convert: a document read and written again, as .ach or .achz by OUT's extension.

#include "commands/project.hpp"
#include "document_input.hpp"
#include "verbs.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

namespace veradin::cli {

namespace {

// Compares device and inode after following links, so a symbolic link, a hard link or another
// spelling of the path counts as the same file. When either stat fails, as for an OUT that does
// not exist yet, the answer is false.
bool sameFile(const std::string& in, const std::string& out) {
    struct stat a {};
    struct stat b {};
    return ::stat(in.c_str(), &a) == 0 && ::stat(out.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Whether anything is at `path`, a dangling link included.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The encoded bytes travel as a string with their length, so zero bytes inside them survive until
// main writes the outcome by size.
VerbOutcome writeToStandardOutput(const OpenedDocument& document, bool compressed) {
    auto bytes = encodeProject(document.project, true, compressed);
    if (!bytes) {
        return VerbError{std::move(bytes).takeError().text};
    }
    return std::string(bytes.value().begin(), bytes.value().end());
}

} // namespace

VerbOutcome runConvert(const Invocation& invocation) {
    const std::string& in = invocation.operands.at(0);
    const std::string& out = invocation.operands.at(1);
    const auto to = invocation.value("to");
    const bool toStream = out == kStandardStream;
    if (toStream && !to) {
        return VerbError{"convert needs --to ach or --to achz to write to standard output", true};
    }
    if (!toStream && to) {
        return VerbError{"--to is only for OUT - (a file's extension names its format)", true};
    }
    // Tested before --force is looked at, so --force cannot make convert write over its own input.
    if (!toStream && in != kStandardStream && sameFile(in, out)) {
        return VerbError{
            fmt::format("{}: the same file as {}; convert writes a new file", out, in)};
    }
    // Refused before IN is opened, so a taken name costs no read and leaves standard input
    // unconsumed.
    if (!toStream && !invocation.has("force") && exists(out)) {
        return VerbError{fmt::format("{}: already exists; --force replaces it", out)};
    }
    auto document = openDocument(in);
    if (!document) {
        return VerbError{std::move(document).takeError().text};
    }
    if (toStream) {
        // The value is present because a stream without --to was refused above, and the option
        // table admits only ach and achz, so anything but achz means ach.
        return writeToStandardOutput(document.value(), *to == "achz");
    }
    // Save's own function: its extension rules and its write that replaces OUT in one step.
    auto saved = saveProject(out, document.value().project, true);
    if (!saved) {
        return VerbError{std::move(saved).takeError().text};
    }
    // Empty text is success with nothing to print.
    return std::string();
}

} // namespace veradin::cli
