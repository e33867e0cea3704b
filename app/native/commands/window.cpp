#include "commands/window.hpp"

#include "drafts/draft_store.hpp"
#include "shell/shell.hpp"
#include "startup/app_config.hpp"
#include "state/shared_state.hpp"

namespace veradin {

JsonNull setUnsaved(CommandContext& context, bool unsaved) {
    if (auto state = context.state.find<Unsaved>()) {
        state->exchange(unsaved);
    }
    // The page gets null even when no Unsaved state is registered; the flag is then not recorded.
    return {};
}

JsonNull exitApp(CommandContext& context) {
    context.shell.diagnostic("exit_app");
    // The page ends the process only once the user let the unsaved changes go (or there
    // were none), so their draft goes too, and no save still queued writes a new one.
    if (auto drafts = context.state.find<DraftStore>()) {
        drafts->close();
    }
    // The draft store is closed before this, since the process may end here. handleRunEvent lets
    // an exit request that has a code proceed without asking the page.
    if (!context.shell.requestExit(0)) {
        context.shell.exitProcess(0);
    }
    return {};
}

Result<JsonNull, Failure> printPage(CommandContext& context) {
    if (!context.shell.hasWindow(kMainWindowLabel)) {
        return Failure{"no main window to print"};
    }
    auto printed = context.shell.printPage(kMainWindowLabel);
    if (!printed) {
        return printed.error();
    }
    return JsonNull{};
}

Result<JsonNull, Failure> showHelp(CommandContext& context) {
    using Shown = Status<std::monostate>;
    Shell& shell = context.shell;
    StateRegistry& state = context.state;
    auto shown = shell.callOnMain<Shown>([&shell, &state](std::function<void(Shown)> answer) {
        if (shell.hasWindow("help")) {
            answer(shell.bringForward("help"));
            return;
        }
        auto theme = state.find<NativeTheme>();
        // Set before createWindow so that the new window opens in this appearance; Theme::none
        // stands in when no NativeTheme is registered.
        shell.setAppearance(theme ? theme->get() : Theme::none);
        answer(shell.createWindow(helpWindowConfig()));
    });
    // An empty `shown` holds no answer and is not reported; just an answer that holds an error
    // becomes a Failure.
    if (shown && !shown->ok()) {
        return Failure{shown->error()};
    }
    return JsonNull{};
}

void addWindowCommands(CommandTable& table) {
    table.add(
        defineCommand("set_unsaved", CommandThread::main, args(arg<bool>("unsaved")), setUnsaved));
    table.add(defineCommand("exit_app", CommandThread::main, args(), exitApp));
    table.add(defineCommand("print_page", CommandThread::main, args(), printPage));
    table.add(defineCommand("show_help", CommandThread::worker, args(), showHelp));
}

} // namespace veradin
