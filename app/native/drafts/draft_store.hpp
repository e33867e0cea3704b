#pragma once

// The drafts folder: copies of unsaved work that survive a crash, a kill or a power cut.
//
// One process at a time owns the folder, through an exclusive flock on "owner.lock" in it,
// taken at the first draft operation that finds it free and held until the process ends (the
// kernel drops it however the process ends). A process that finds it taken asks again at its
// next draft, so a second window keeps drafts as soon as the first has ended. The owner writes its
// own draft under a name of its own and may offer, and remove, the drafts other processes left
// behind; a process that cannot take the lock touches nothing, so a running window's live draft is
// never offered elsewhere.
//
// Drafts are written through the atomic write with the file and the folder synced, so after
// a power cut a draft is either the old one or the new one, whole. A draft read whole that
// does not parse is renamed aside with ".damaged" and never deleted (one whose project still
// reads is offered as that project); one that could not be read at all stays where it is.

#include "bridge/command_result.hpp"
#include "document/json_writer.hpp"
#include "document/model.hpp"
#include "document/result.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace veradin {

// The document file as it was when the draft was taken, to tell whether it changed since.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since 1970
    bool operator==(const FileStamp&) const = default;
};

// The size and modification time of the file at `path` (links followed); none when there
// is no such file.
std::optional<FileStamp> stampOf(const std::string& path);

struct Draft {
    std::string id;                  // the file name in the drafts folder
    std::string savedAt;             // UTC, "2026-12-15T22:40:05.123Z"
    std::optional<std::string> path; // the document; none for an untitled project
    std::int64_t matrix = 0;         // the matrix shown
    std::optional<FileStamp> document;
    Project project;
};

// A draft read whole that did not parse, renamed aside: the file it is now, and the message
// that says so.
struct DamagedDraft {
    std::string file;
    std::string message;
};

// A draft some earlier process left behind, and whether its document was changed on disk
// after the draft was taken; or, with `damaged`, one that did not parse (`draft` is then
// empty).
struct LeftoverDraft {
    Draft draft;
    bool changedOnDisk = false;
    std::optional<DamagedDraft> damaged;
};

// The members savedAt, path, matrix and project, inside an object being written.
void writeDraftMembers(JsonWriter& out, const Draft& draft);

// The draft file's content (compact JSON, project in its JSON form).
std::string formatDraft(const Draft& draft);
// Reads what formatDraft wrote; the failure says what is wrong with it.
Result<Draft, std::string> parseDraft(std::string_view text);

// The biggest draft read back; far beyond any project a person rates by hand.
inline constexpr std::size_t kDraftSizeLimit = 256 * 1024 * 1024;

class DraftStore {
  public:
    // `directory` is the drafts folder; empty when the data directory cannot be named.
    explicit DraftStore(std::filesystem::path directory);
    ~DraftStore();
    DraftStore(const DraftStore&) = delete;
    DraftStore& operator=(const DraftStore&) = delete;

    // Writes this process's draft (replacing its previous one). The document's stamp is
    // taken now.
    Result<JsonNull, Failure> save(const std::optional<std::string>& path, std::int64_t matrix,
                                   const Project& project);

    // The newest draft left behind by an earlier process, or none. Stale temporary files of
    // an interrupted write are removed; a damaged draft is renamed aside and given as
    // `damaged` (a failure when even the rename fails), and one that cannot be read now is
    // reported and kept.
    Result<std::optional<LeftoverDraft>, Failure> readLeftover();

    // A large project arrives in parts, so that the page never blocks on one huge message:
    // `stage` collects its JSON text (`first` starts a new one) and `saveStaged` decodes the
    // text collected and saves it as `save` does.
    Result<JsonNull, Failure> stage(std::string_view text, bool first);
    Result<JsonNull, Failure> saveStaged(const std::optional<std::string>& path,
                                         std::int64_t matrix);

    // Removes this process's draft (no id) or a leftover one by its id.
    Result<JsonNull, Failure> discard(const std::optional<std::string>& id);

    // The draft this process was last asked to save, whether or not it reached the disk:
    // the work a page loaded again after its web process ended gets back. None after a
    // discard of this process's draft.
    std::optional<Draft> lastDraft();
    // Writes the last draft asked for if it did not reach the disk (the disk was full, another
    // window owned the folder): the process is ending while the page cannot answer.
    Result<JsonNull, Failure> keepLast();

    // The process is ending because the user let the changes go: removes this process's
    // draft, and no later save writes one.
    void close();

    const std::filesystem::path& directory() const { return directory_; }
    // The file name this process's draft is written under.
    const std::string& ownName() const { return ownName_; }

  private:
    std::optional<Failure> takeOwnership();
    std::optional<Failure> removeOwn();
    Result<JsonNull, Failure> writeLast();
    Result<JsonNull, Failure> saveLocked(const std::optional<std::string>& path,
                                         std::int64_t matrix, const Project& project);

    std::mutex mutex_; // one file operation at a time; never held across a call out
    const std::filesystem::path directory_;
    const std::string ownName_;
    int lockFd_ = -1;
    std::string staged_;        // the project text collected so far
    std::optional<Draft> last_; // the draft last asked for
    bool lastKept_ = false;     // and whether it is the one on disk
    bool written_ = false;
    bool closed_ = false;
};

} // namespace veradin
