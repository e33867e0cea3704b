#include "commands/window.hpp"

#include "shared_state.hpp"
#include "shell/shell.hpp"

namespace veradin {

JsonNull setUnsaved(CommandContext& context, bool unsaved) {
    if (auto state = context.state.find<Unsaved>()) {
        state->exchange(unsaved);
    }
    return {};
}

JsonNull exitApp(CommandContext& context) {
    context.shell.diagnostic("exit_app");
    if (!context.shell.requestExit(0)) {
        context.shell.exitProcess(0);
    }
    return {};
}

void addWindowCommands(CommandTable& table) {
    table.add(
        defineCommand("set_unsaved", CommandThread::main, args(arg<bool>("unsaved")), setUnsaved));
    table.add(defineCommand("exit_app", CommandThread::main, args(), exitApp));
}

} // namespace veradin
