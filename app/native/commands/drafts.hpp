#pragma once

// The draft commands: save_draft, read_draft and discard_draft, over the drafts folder of
// the application data directory (see draft_store.hpp), stage_draft, which takes a large
// project's text in parts before a save_draft without a project, and take_reloaded_work,
// which gives a page loaded again after its web process ended the last draft it handed over. They
// run on the worker pool, so a large project's write and its syncs never hold up the window.

#include "bridge/command_table.hpp"
#include "drafts/draft_store.hpp"

namespace veradin {

// read_draft's answer: the draft, without its document stamp, and whether the document
// changed on disk since; for a damaged draft {"damaged": {"file", "message"}}.
void writeResult(JsonWriter& out, const LeftoverDraft& leftover);

// take_reloaded_work's answer: the draft this process's page last handed over, if any
// ({"draft": null} when the page ended before it had one).
struct ReloadedWork {
    std::optional<LeftoverDraft> draft;
};
void writeResult(JsonWriter& out, const ReloadedWork& work);

// The store of the process: the drafts folder in the shell's data directory.
std::shared_ptr<DraftStore> draftStoreOf(CommandContext& context);

void addDraftCommands(CommandTable& table);

} // namespace veradin
