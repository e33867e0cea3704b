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

} // namespace veradin
