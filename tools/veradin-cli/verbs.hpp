#pragma once

// The verbs over documents. Each is a thin layer over the functions the application's own
// commands run (load_project's reader, the scoring commands, save_project's writer), called
// on the typed project directly, so the window and the command line give the same numbers
// and the same failure texts without the project crossing as JSON text.

#include "bridge/failure.hpp"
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

VerbOutcome runInfo(const Invocation& invocation, const Style& style);
VerbOutcome runScore(const Invocation& invocation, const Style& style);
VerbOutcome runDecisive(const Invocation& invocation, const Style& style);
VerbOutcome runRobustness(const Invocation& invocation, const Style& style);
VerbOutcome runIndicators(const Invocation& invocation, const Style& style);
VerbOutcome runSources(const Invocation& invocation, const Style& style);
VerbOutcome runConvert(const Invocation& invocation);
VerbOutcome runTeam(const Invocation& invocation, const Style& style);

} // namespace veradin::cli
