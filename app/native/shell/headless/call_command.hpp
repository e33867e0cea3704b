#pragma once

#include "shell/headless/headless_shell.hpp"

#include <chrono>
#include <functional>
#include <string_view>

namespace veradin {

// Starts a command: its name, its arguments as JSON text, and where its one answer goes (the
// host's bridge, in the tests and veradin-cli).
using CommandStart = std::function<void(std::string_view command, std::string_view argsJson,
                                        std::function<void(CommandOutcome)> answer)>;

// Calls a command from the main thread and runs the shell's posted tasks until it answers
// (worker commands answer through the main thread too). A call that has not answered within
// `timeout` fails with a text saying so.
CommandOutcome callCommand(HeadlessShell& shell, const CommandStart& start,
                           std::string_view command, std::string_view argsJson,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace veradin
