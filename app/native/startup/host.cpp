#include "startup/host.hpp"

#include "commands/all_commands.hpp"
#include "drafts/draft_store.hpp"
#include "events/events.hpp"
#include "state/shared_state.hpp"

namespace veradin {

Host::Host(Shell& shell)
    : shell_(shell), context_{shell, state_}, bridge_(table_, context_, workers_) {}

Status<std::unique_ptr<Host>>
Host::create(Shell& shell, std::optional<std::string> pendingPath,
             const std::function<void(CommandTable&)>& adjustCommands) {
    std::unique_ptr<Host> host(new Host(shell));
    if (auto registered = registerSharedState(host->state_, std::move(pendingPath)); !registered) {
        return std::move(registered).takeError();
    }
    // Beside the four shared objects: the drafts folder and, once taken, its owner lock,
    // which must live exactly as long as this process.
    const std::filesystem::path data = shell.dataDirectory();
    if (!host->state_.emplace<DraftStore>(data.empty() ? data : data / "drafts")) {
        return Failure{"the shared state DraftStore is registered twice"};
    }
    addAllCommands(host->table_);
    if (adjustCommands) {
        adjustCommands(host->table_);
    }
    Host* self = host.get();
    shell.setCommandHandler(
        [self](std::string_view message, std::function<void(CommandOutcome)> answer) {
            self->bridge_.invokeMessage(message, std::move(answer));
        });
    shell.setWindowEventHandler([self](std::string_view label, WindowEvent event) {
        return handleWindowEvent(self->context_, label, event);
    });
    shell.setRunEventHandler(
        [self](const RunEvent& event) { return handleRunEvent(self->context_, event); });
    shell.setMenuHandler([self](std::string_view id) { emitMenuEvent(self->shell_, id); });
    return host;
}

Host::~Host() {
    shell_.setWindowEventHandler(nullptr);
    shell_.setRunEventHandler(nullptr);
    shell_.setCommandHandler(nullptr);
    shell_.setMenuHandler(nullptr);
    shell_.closeMainCalls();
    // workers_ joins when it is destroyed, after everything that refers to it below it.
}

} // namespace veradin
