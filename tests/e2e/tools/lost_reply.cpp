// The application with one reply that never comes: the first call of COMMAND is held,
// unanswered, until the application ends; every later call of it is answered as usual.
// Built for the end-to-end tests only and never installed.
//
//     e2e_lost_reply --lose-reply=COMMAND [the application's arguments]

#include "shell/shell.hpp"
#include "startup/application.hpp"

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace veradin;

std::atomic<bool> held{false};

void loseFirstReply(CommandTable& table, const std::string& name) {
    const Command* found = table.find(name);
    if (found == nullptr) {
        std::fprintf(stderr, "e2e_lost_reply: no command %s\n", name.c_str());
        return;
    }
    Command row = *found;
    // On a worker, so that waiting holds up nothing else.
    row.thread = CommandThread::worker;
    row.bind = [inner = row.bind](const JsonObject& args) -> Result<BoundCommand, Failure> {
        auto bound = inner(args);
        if (!bound) {
            return bound;
        }
        return BoundCommand([body = std::move(bound).value()](CommandContext& context) {
            if (held.exchange(true)) {
                return body(context);
            }
            context.shell.diagnostic("e2e: holding back this reply");
            // Nothing on the main thread ever answers: this waits until the shell stops.
            (void)context.shell.callOnMain<bool>([](std::function<void(bool)>) {});
            return CommandOutcome(Failure{"held back"});
        });
    };
    table.replace(std::move(row));
}

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kOption = "--lose-reply=";
    std::string command;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (i > 0 && word.starts_with(kOption)) {
            command = word.substr(kOption.size());
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (command.empty()) {
        std::fprintf(stderr, "usage: e2e_lost_reply --lose-reply=COMMAND [arguments]\n");
        return 2;
    }
    return runApplication(static_cast<int>(rest.size()), rest.data(),
                          [&command](CommandTable& table) { loseFirstReply(table, command); });
}
