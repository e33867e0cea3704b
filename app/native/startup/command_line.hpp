#pragma once

// The application's own command line: what `veradin` does before it opens a display.
//
//     veradin [--automation] [--] [DOCUMENT.ach|DOCUMENT.achz]...
//     veradin --help | --version

#include "bridge/failure.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veradin {

struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    bool automation = false;
    // Every argument that is not an option, in order; "--" ends the options.
    std::vector<std::string> operands;
};

// `args` excludes the program's own name. --help and --version win over everything else
// on the line; an option the application does not know is an error whose text is the
// line to print before the hint to try --help.
Status<CommandLine> parseCommandLine(std::span<const std::string> args);

// The texts printed on standard output for --help and --version.
std::string helpText(std::string_view version);
std::string versionText(std::string_view version);

// Printed on standard error after a parse error.
inline constexpr std::string_view kTryHelp = "Try 'veradin --help' for more information.";

} // namespace veradin
