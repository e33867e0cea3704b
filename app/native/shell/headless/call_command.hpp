#pragma once

#include "bridge.hpp"
#include "shell/headless/headless_shell.hpp"

#include <chrono>
#include <string_view>

namespace veradin {

// Calls a command from the main thread and runs the shell's posted tasks until it answers
// (worker commands answer through the main thread too). A call that has not answered within
// `timeout` fails with a text saying so.
CommandOutcome callCommand(HeadlessShell& shell, Bridge& bridge, std::string_view command,
                           std::string_view argsJson,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The same with the arguments already parsed, so a large matrix is not written out as text
// only to be read back.
CommandOutcome callCommand(HeadlessShell& shell, Bridge& bridge, std::string_view command,
                           const JsonValue& args,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace veradin
