#pragma once

// What a process of the application sets up about the system's limits before it does any
// work: the application and veradin-cli both call these first.

#include "bridge/failure.hpp"

#include <variant>

namespace veradin {

// Ignores SIGXFSZ, so that a write beyond the file-size limit (ulimit -f) fails with
// "File too large (os error 27)" like any other write, instead of ending the process with a
// partial temporary file beside the document.
void ignoreFileSizeSignal();

// The descriptors a window needs beyond those already open: GTK, the display connection,
// WebKit's processes and their channels, the worker pool, a document and a draft being written.
inline constexpr long kDescriptorsNeeded = 64;

// Whether `needed` more descriptors can be opened under the soft limit (RLIMIT_NOFILE), counting
// those open now. Fails with the message to show: the limit, how many are open, and how to raise
// it.
Status<std::monostate> checkDescriptorRoom(long needed = kDescriptorsNeeded);

} // namespace veradin
