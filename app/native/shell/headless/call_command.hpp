#pragma once

#include "shell/headless/headless_shell.hpp"

#include <chrono>
#include <functional>
#include <string_view>

namespace veradin {

// Starts a command call, handing it where its one answer goes (the host's bridge, in the
// tests and veradin-cli).
using CommandStart = std::function<void(std::function<void(CommandOutcome)> answer)>;

// Starts a call from the main thread and runs the shell's posted tasks until it answers
// (worker commands answer through the main thread too). A call that has not answered within
// `timeout` fails with a text naming `command`.
CommandOutcome callCommand(HeadlessShell& shell, std::string_view command,
                           const CommandStart& start,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace veradin
