/*
 * Calls a bridge command and waits for its answer, turning a reply callback into a return value.
 * Both callCommand forms, for JSON text and for a parsed value, go through awaitAnswer, which runs
 * the headless shell until the reply is there or the timeout ends the wait with a failure.
 */
#include "shell/headless/call_command.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>

namespace veradin {

namespace {

template <typename Invoke>
CommandOutcome awaitAnswer(HeadlessShell& shell, std::string_view command,
                           std::chrono::milliseconds timeout, Invoke invoke) {
    // Shared with the callback, so a reply that comes after the timeout still writes to live
    // storage, not to a finished stack frame.
    auto answer = std::make_shared<std::optional<CommandOutcome>>();
    invoke([answer](CommandOutcome outcome) { *answer = std::move(outcome); });
    if (!shell.runUntil([&] { return answer->has_value(); }, timeout)) {
        return Failure{fmt::format("command {} did not answer", command)};
    }
    return std::move(**answer);
}

} // namespace

CommandOutcome callCommand(HeadlessShell& shell, Bridge& bridge, std::string_view command,
                           std::string_view argsJson, std::chrono::milliseconds timeout) {
    return awaitAnswer(shell, command, timeout, [&](CommandReply reply) {
        bridge.invokeText(command, argsJson, std::move(reply));
    });
}

CommandOutcome callCommand(HeadlessShell& shell, Bridge& bridge, std::string_view command,
                           const JsonValue& args, std::chrono::milliseconds timeout) {
    return awaitAnswer(shell, command, timeout,
                       [&](CommandReply reply) { bridge.invoke(command, args, std::move(reply)); });
}

} // namespace veradin
