#pragma once

// Documents that reach the application from outside: named on the command line, or handed
// over by the system (Open With, double-click, a second launch). At most one path waits in
// PendingOpen until the page asks for it; later ones go straight to the page as
// "open-path:" + path.

#include "bridge/command_table.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veradin {

// The document named on the command line: the last argument whose extension is "ach" or
// "achz" (any letter case), made absolute against `cwd`, or unchanged when there is no
// working directory. `args` excludes the program's own name; arguments that are not UTF-8
// text are skipped.
std::optional<std::string> pendingFromArguments(std::span<const std::string> args,
                                                std::optional<std::string> cwd);

// The process's working directory, when it can be determined.
std::optional<std::string> currentDirectory();

// The local file a URL denotes: a file: URL whose host is absent or "localhost" and whose
// path begins with "/"; the path comes back percent-decoded. Nothing for anything else,
// including paths that decode to bytes that are not UTF-8 text or that hold a NUL.
std::optional<std::string> localPathFromUrl(std::string_view url);

// Files handed over by the system: the last local file among `urls` waits for the page when
// it is not ready yet (replacing any path waiting), and goes to it as "open-path:" + path
// when it is.
void handleOpenedFiles(CommandContext& context, std::span<const std::string> urls);

// take_pending_open: marks the page ready (writing "ACH: frontend ready" the first time)
// and returns the waiting path, once.
std::optional<std::string> takePendingOpen(CommandContext& context);

void addOpenWithCommands(CommandTable& table);

} // namespace veradin
