#pragma once

// The draft commands: save_draft, read_draft and discard_draft, over the drafts folder of
// the application data directory (see draft_store.hpp), and stage_draft, which takes a
// large project's text in parts before a save_draft without a project. They run on the
// worker pool, so a large project's write and its syncs never hold up the window.

#include "bridge/command_table.hpp"
#include "drafts/draft_store.hpp"

namespace veradin {

// read_draft's answer: the draft, without its document stamp, and whether the document
// changed on disk since.
void writeResult(JsonWriter& out, const LeftoverDraft& leftover);

// The store of the process: the drafts folder in the shell's data directory.
std::shared_ptr<DraftStore> draftStoreOf(CommandContext& context);

void addDraftCommands(CommandTable& table);

} // namespace veradin
