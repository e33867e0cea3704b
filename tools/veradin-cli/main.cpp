// veradin-cli: the application's commands from a shell, on the same command table as the
// application, with the display-free shell.
//
//     veradin-cli call COMMAND [JSON-ARGS | -]    JSON object of arguments; - reads stdin
//     veradin-cli commands                        lists the command names
//
// A call prints its JSON result on standard output and exits 0, or prints the failure text
// on standard error and exits 1. Commands that need a window fail with a line saying so.
//
// Drafts belong to the data directory, not to a window: like any process, veradin-cli owns
// the drafts folder while no window does, so `call read_draft` shows the unsaved work a
// crash left behind (and `call discard_draft` removes it), while a running window's draft
// is refused to it.

#include "app_config.hpp"
#include "host.hpp"
#include "shell/headless/call_command.hpp"
#include "shell/headless/headless_shell.hpp"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUsage = "usage: veradin-cli call COMMAND [JSON-ARGS | -]\n"
                                    "       veradin-cli commands\n";

int usage() {
    std::fputs(kUsage.data(), stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace veradin;
    std::string_view verb = argc > 1 ? argv[1] : "";
    if (verb == "--help" || verb == "-h") {
        std::fputs(kUsage.data(), stdout);
        return 0;
    }
    bool list = verb == "commands" && argc == 2;
    bool call = verb == "call" && (argc == 3 || argc == 4);
    if (!list && !call) {
        return usage();
    }

    HeadlessShell shell(HeadlessShell::Options{
        .dataDirectory = applicationDataDirectory(),
        .echoDiagnostics = true,
        .noWindows = "veradin-cli has no windows; this command needs the application"});
    auto host = Host::create(shell, std::nullopt);
    if (!host) {
        shell.diagnostic(host.error());
        return 1;
    }
    if (list) {
        for (const auto& name : host.value()->table().names()) {
            std::cout << name << '\n';
        }
        return 0;
    }

    std::string args = argc == 4 ? argv[3] : "{}";
    if (args == "-") {
        // Read in blocks: a project can be megabytes, and per-character reads crawl.
        args.clear();
        char block[1 << 16];
        std::size_t count = 0;
        while ((count = std::fread(block, 1, sizeof block, stdin)) > 0) {
            args.append(block, count);
        }
    }
    CommandOutcome outcome = callCommand(shell, host.value()->bridge(), argv[2], args);
    if (!outcome.ok()) {
        std::cerr << outcome.error().text << '\n';
        return 1;
    }
    std::cout << outcome.value().text << '\n';
    return 0;
}
