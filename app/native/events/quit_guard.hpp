#pragma once

// What the application answers when the system asks it to quit (a signal, the session
// ending). Only the page knows whether its document is dirty, so while it is ready and
// reports unsaved changes the request becomes the page's own Quit ("close-requested"): the
// page asks the user and ends the process itself through exit_app. Nothing here ends the
// process behind the page's back, and there is no time-out. A page that is not ready (still
// loading, or loaded again after its web process ended) cannot answer: the application then
// ends, keeping the draft of the work.

#include "bridge/command_table.hpp"

namespace veradin {

enum class QuitReply { cancel, terminateNow };

// Takes the decision and writes its "system quit request; ..." line. On cancel the main
// window has been brought forward and the page sent "close-requested".
// ACH_TEST_ASSUME_UNSAVED in the environment, with any value, counts as unsaved changes.
QuitReply shouldTerminate(CommandContext& context);

// Ends the application with status 0 (through the run loop when it can take the request, at
// once otherwise) without the page: after keeping the last draft the page handed over, if it
// is not on disk yet, so that the next start offers the work.
void endKeepingWork(CommandContext& context);

// shouldTerminate, and on terminateNow ends the application with status 0 (through the run
// loop when it can take the request, at once otherwise). Returns the reply.
QuitReply answerSystemQuit(CommandContext& context);

} // namespace veradin
