#include "commands/drafts.hpp"

#include "state/shared_state.hpp"

#include <cmath>

namespace veradin {

namespace {

// The matrix index as the page sends it: a JSON number that must be a whole index.
Result<std::int64_t, Failure> matrixIndex(double value) {
    // Written as !(value >= 0) so that NaN is refused too. The range is checked before the cast,
    // since converting a double that does not fit is undefined: 2.0 becomes 2, while 2.5, -1 and
    // 2e9 are refused.
    if (!(value >= 0) || value > 1e9 || std::floor(value) != value) {
        return Failure{"invalid args `matrix` for command `save_draft`: expected a matrix index"};
    }
    return static_cast<std::int64_t>(value);
}

// With `project` the draft is that project; without, it is the text staged before.
Result<JsonNull, Failure> saveDraft(CommandContext& context, const std::optional<std::string>& path,
                                    double matrix, const std::optional<Project>& project) {
    auto index = matrixIndex(matrix);
    if (!index) {
        return std::move(index).takeError();
    }
    auto store = draftStoreOf(context);
    return project ? store->save(path, index.value(), *project)
                   : store->saveStaged(path, index.value());
}

// The reloaded page's work, once: null unless the page was loaded again after its web
// process ended.
Result<std::optional<ReloadedWork>, Failure> takeReloadedWork(CommandContext& context) {
    auto pending = context.state.find<PendingOpen>();
    if (!pending || !pending->takeReloaded()) {
        return std::optional<ReloadedWork>{};
    }
    ReloadedWork work;
    if (auto draft = draftStoreOf(context)->lastDraft()) {
        const bool changed = draft->path && stampOf(*draft->path) != draft->document;
        work.draft = LeftoverDraft{std::move(*draft), changed};
    }
    return std::optional<ReloadedWork>{std::move(work)};
}

} // namespace

void writeResult(JsonWriter& out, const ReloadedWork& work) {
    out.beginObject();
    out.key("draft");
    if (work.draft) {
        writeResult(out, *work.draft);
    } else {
        out.null();
    }
    out.endObject();
}

void writeResult(JsonWriter& out, const LeftoverDraft& leftover) {
    out.beginObject();
    if (leftover.damaged) {
        out.key("damaged");
        out.beginObject();
        out.key("file");
        out.string(leftover.damaged->file);
        out.key("message");
        out.string(leftover.damaged->message);
        out.endObject();
        out.endObject();
        return;
    }
    out.key("id");
    out.string(leftover.draft.id);
    out.key("changedOnDisk");
    out.boolean(leftover.changedOnDisk);
    writeDraftMembers(out, leftover.draft);
    out.endObject();
}

// The handlers use the result at once, so the state must hold a DraftStore before a draft command
// runs.
std::shared_ptr<DraftStore> draftStoreOf(CommandContext& context) {
    return context.state.find<DraftStore>();
}

void addDraftCommands(CommandTable& table) {
    table.add(defineCommand("save_draft", CommandThread::worker,
                            args(arg<std::optional<std::string>>("path"), arg<double>("matrix"),
                                 arg<std::optional<Project>>("project")),
                            saveDraft));
    table.add(defineCommand("stage_draft", CommandThread::worker,
                            args(arg<std::string>("text"), arg<bool>("first")),
                            [](CommandContext& context, const std::string& text, bool first) {
                                return draftStoreOf(context)->stage(text, first);
                            }));
    table.add(
        defineCommand("read_draft", CommandThread::worker, args(), [](CommandContext& context) {
            return draftStoreOf(context)->readLeftover();
        }));
    table.add(defineCommand("take_reloaded_work", CommandThread::worker, args(), takeReloadedWork));
    table.add(defineCommand("discard_draft", CommandThread::worker,
                            args(arg<std::optional<std::string>>("id")),
                            [](CommandContext& context, const std::optional<std::string>& id) {
                                return draftStoreOf(context)->discard(id);
                            }));
}

} // namespace veradin
