// veradin-cli: Veradin documents and the application's commands from a shell. The verbs
// over documents run the commands' own functions; `call` runs the command table of the
// application on the display-free shell. `veradin-cli --help` and the manual page list the
// verbs; both are written from option_table.cpp.
//
// Exit status: 0 on success; 1 when a document or command fails, with its one-line message on
// standard error; 2 for a usage error, with the usage line.
//
// Drafts belong to the data directory, not to a window: like any process, veradin-cli owns
// the drafts folder while no window does, so `call read_draft` shows the unsaved work a
// crash left behind (and `call discard_draft` removes it), while a running window's draft
// is refused to it.

#include "command_session.hpp"
#include "document_input.hpp"
#include "option_table.hpp"
#include "startup/app_config.hpp"
#include "startup/process_limits.hpp"
#include "verbs.hpp"

#include <fmt/format.h>
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace veradin;
using namespace veradin::cli;

int usageError(const UsageError& error) {
    if (!error.reason.empty()) {
        std::fputs(fmt::format("veradin-cli: {}\n", error.reason).c_str(), stderr);
    }
    std::fputs(usageText(error.verb).c_str(), stderr);
    return 2;
}

int failure(std::string_view text) {
    std::fputs(fmt::format("{}\n", text).c_str(), stderr);
    return 1;
}

// Writes `text` whole; a full disk or a closed pipe is a failure like any other.
int print(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        return failure(fmt::format("standard output: {}", std::strerror(errno)));
    }
    return 0;
}

// `call` and `commands`: the command table itself, through the display-free shell.
VerbOutcome runCall(const Invocation& invocation) {
    auto opened = CommandSession::open();
    if (!opened) {
        return VerbError{fmt::format("ACH: {}", opened.error().text)};
    }
    CommandSession& session = *opened.value();
    if (invocation.verb->name == "commands") {
        std::string names;
        for (const auto& name : session.commandNames()) {
            names += name + '\n';
        }
        return names;
    }
    std::string args = invocation.operands.size() == 2 ? invocation.operands[1] : "{}";
    if (args == kStandardStream) {
        auto read = readWhole(stdin, std::numeric_limits<std::size_t>::max());
        if (!read) {
            return VerbError{fmt::format("standard input: {}", std::strerror(errno))};
        }
        args = std::move(*read);
    }
    auto outcome = session.call(invocation.operands[0], args);
    if (!outcome) {
        return VerbError{std::move(outcome).takeError().text};
    }
    return std::move(outcome).value().text + '\n';
}

VerbOutcome runVerb(const Invocation& invocation) {
    const std::string_view verb = invocation.verb->name;
    const Style style{colourWanted()};
    if (verb == "info") {
        return runInfo(invocation, style);
    }
    if (verb == "score") {
        return runScore(invocation, style);
    }
    if (verb == "decisive") {
        return runDecisive(invocation, style);
    }
    if (verb == "robustness") {
        return runRobustness(invocation, style);
    }
    if (verb == "indicators") {
        return runIndicators(invocation, style);
    }
    if (verb == "sources") {
        return runSources(invocation, style);
    }
    if (verb == "convert") {
        return runConvert(invocation);
    }
    if (verb == "team") {
        return runTeam(invocation, style);
    }
    return runCall(invocation);
}

} // namespace

int main(int argc, char** argv) {
    // Beyond the file-size limit a save or the output fails with its message instead.
    ignoreFileSizeSignal();
    const std::vector<std::string_view> words(argv + std::min(argc, 1), argv + argc);
    auto parsed = parseCommandLine(words);
    if (!parsed) {
        return usageError(parsed.error());
    }
    const Invocation& invocation = parsed.value();
    if (invocation.has("version")) {
        return print(fmt::format("veradin-cli {}\n", kProductVersion));
    }
    if (invocation.has("manual-page")) {
        return print(manualPage(kProductVersion));
    }
    if (invocation.has("help")) {
        return print(helpText(invocation.verb));
    }

    // A short run over a large document allocates and frees megabytes at a time: keep freed
    // memory for reuse rather than handing it back to the system and faulting it in again.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    ::mallopt(M_TOP_PAD, 16 << 20);

    auto outcome = runVerb(invocation);
    if (!outcome) {
        if (outcome.error().usage) {
            return usageError(UsageError{outcome.error().text, invocation.verb});
        }
        return failure(outcome.error().text);
    }
    return print(outcome.value());
}
