#pragma once

// The command bridge: takes a command call from the page (or veradin-cli), finds its row,
// decodes the arguments and runs the body on its thread. The reply is always delivered on
// the main thread, exactly once, and a call can never bring the host down: unknown
// commands, malformed messages and failing bodies all become failure texts.

#include "bridge/command_table.hpp"
#include "bridge/worker_pool.hpp"

#include <functional>
#include <string_view>

namespace veradin {

using CommandReply = std::function<void(CommandOutcome)>;

// A call found in the table with its arguments decoded, ready to run on its thread.
struct PreparedCall {
    const Command* row = nullptr;
    BoundCommand body;
};

class Bridge {
  public:
    Bridge(const CommandTable& table, CommandContext context, WorkerPool& workers)
        : table_(table), context_(context), workers_(workers) {}

    // On the main thread: runs `command` with `args` (any JSON value; it must be an object).
    void invoke(std::string_view command, const JsonValue& args, CommandReply reply);

    // On the main thread: `args` as JSON text (veradin-cli's form).
    void invokeText(std::string_view command, std::string_view args, CommandReply reply);

    // On the main thread: a call as the page sends it, one JSON text
    // {"command": name, "args": {...}}; a missing `args` means no arguments.
    void invokeMessage(std::string_view message, CommandReply reply);

  private:
    // Runs a prepared call on its thread and replies on the main thread; replies a failure
    // at once.
    void dispatch(Result<PreparedCall, Failure> prepared, CommandReply reply);

    const CommandTable& table_;
    CommandContext context_;
    WorkerPool& workers_;
};

} // namespace veradin
