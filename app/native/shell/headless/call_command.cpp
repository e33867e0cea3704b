#include "shell/headless/call_command.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>

namespace veradin {

CommandOutcome callCommand(HeadlessShell& shell, std::string_view command,
                           const CommandStart& start, std::chrono::milliseconds timeout) {
    auto answer = std::make_shared<std::optional<CommandOutcome>>();
    start([answer](CommandOutcome outcome) { *answer = std::move(outcome); });
    if (!shell.runUntil([&] { return answer->has_value(); }, timeout)) {
        return Failure{fmt::format("command {} did not answer", command)};
    }
    return std::move(**answer);
}

} // namespace veradin
