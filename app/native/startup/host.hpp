#pragma once

// The host's platform-neutral half, wired the same way for the application, veradin-cli
// and the tests: the shared state, the command table, the worker pool, the bridge, and the
// window and run-event handlers installed on the shell.

#include "bridge/bridge.hpp"
#include "bridge/command_table.hpp"
#include "bridge/failure.hpp"
#include "bridge/worker_pool.hpp"
#include "shell/shell.hpp"
#include "state/state_registry.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veradin {

class Host {
  public:
    // Registers the shared state (with `pendingPath` as the waiting document), fills the
    // command table, lets `adjustCommands` (test builds only) change rows, and installs the
    // handlers on `shell`, in that order. Fails with a programming-error text (a state type
    // registered twice).
    static Status<std::unique_ptr<Host>>
    create(Shell& shell, std::optional<std::string> pendingPath,
           const std::function<void(CommandTable&)>& adjustCommands = {});

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    // Releases workers waiting on the main thread, then joins them.
    ~Host();

    Bridge& bridge() { return bridge_; }
    CommandContext& context() { return context_; }
    StateRegistry& state() { return state_; }
    const CommandTable& table() const { return table_; }

  private:
    explicit Host(Shell& shell);

    Shell& shell_;
    StateRegistry state_;
    CommandTable table_;
    WorkerPool workers_;
    CommandContext context_;
    Bridge bridge_;
};

} // namespace veradin
