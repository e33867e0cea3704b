#pragma once

// The verbs over documents. Each is a thin layer over the application's own commands,
// called through the same command table as the window, so both give the same numbers.

#include "command_session.hpp"
#include "option_table.hpp"
#include "terminal_text.hpp"

#include <string>

namespace veradin::cli {

// A verb's failure: the one-line message, and whether it is a usage error (exit 2).
struct VerbError {
    std::string text;
    bool usage = false;
};

// What a verb writes to standard output.
using VerbOutcome = Result<std::string, VerbError>;

VerbOutcome runInfo(CommandSession& session, const Invocation& invocation, const Style& style);
VerbOutcome runScore(CommandSession& session, const Invocation& invocation, const Style& style);
VerbOutcome runDecisive(CommandSession& session, const Invocation& invocation, const Style& style);
VerbOutcome runRobustness(CommandSession& session, const Invocation& invocation,
                          const Style& style);
VerbOutcome runConvert(CommandSession& session, const Invocation& invocation);

} // namespace veradin::cli
