#include "commands/project.hpp"
#include "document/json_form.hpp"
#include "document/json_writer.hpp"
#include "document/system_error_text.hpp"
#include "drafts/draft_store.hpp"
#include "host_fixture.hpp"
#include "temporary_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Every fsync of the test program passes through here, so a test can see which files and
// folders were flushed, and in what order.
namespace {
// Guards `synced`, since fsync may be called from worker threads while a test reads or clears the
// list.
std::mutex syncedMutex;
std::vector<std::string> synced;
} // namespace

// Being defined in the test program itself, this function is found before the C library's, so
// calls that are resolved by name end up here.
extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    // RTLD_NEXT looks for the next fsync after this one, which is the real function; a plain
    // lookup could find this one again and recurse. The static makes the lookup happen once, and
    // its initialisation is thread-safe.
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    char target[4096];
    // On Linux the link under /proc/self/fd names the file behind an open descriptor. It is read
    // before the rename, so a temporary file shows up under its temporary name.
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    {
        std::lock_guard lock(syncedMutex);
        // readlink adds no closing zero, so its length decides how much of the buffer is used. A
        // failure returns -1 and is recorded as an empty name, which keeps the number of entries
        // right.
        synced.emplace_back(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    }
    return real(fd);
}

// A test names a file whose next opens fail with an error number, as a transient fault would.
namespace {
std::mutex failingMutex;
std::string failingPath;
int failingError = 0;
} // namespace

extern "C" int open(const char* path, int flags, ...) {
    using Open = int (*)(const char*, int, ...);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    {
        std::lock_guard lock(failingMutex);
        if (!failingPath.empty() && failingPath == path) {
            errno = failingError;
            return -1;
        }
    }
    return real(path, flags, mode);
}

namespace veradin {
namespace {

namespace fs = std::filesystem;
using testing::HostFixture;

void writeAll(const fs::path& file, const std::string& content) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // store opened next sees all of it.
    std::ofstream(file, std::ios::binary) << content;
}

// A set, because a directory gives its entries in no fixed order and the tests compare the names
// as a whole.
std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

Project example() {
    // value() relies on the built-in example loading; the tests compare saved drafts with this
    // same project.
    return loadExampleProject().value();
}

class Drafts : public ::testing::Test {
  protected:
    // A test may leave the folder unwritable; the temporary folder must still go.
    void TearDown() override {
        // The error code keeps permissions() from throwing when a test never created the folder.
        std::error_code ignored;
        fs::permissions(drafts_, fs::perms::owner_all, ignored);
    }

    // The paths below are computed from this member, so it must stay declared before them. The
    // drafts folder is only named, not created: the store has to make it.
    TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
    const fs::path drafts_ = root_ / "data" / "drafts";
};

// ---- writing ----------------------------------------------------------------------

TEST_F(Drafts, EachSaveReplacesTheDraftWholeAndFlushesFileThenFolder) {
    DraftStore store(drafts_);
    Project project = example();
    // The first save also sets up the folder and the lock file. Clearing the record after it
    // leaves just the flushes of an ordinary replacement.
    ASSERT_TRUE(store.save(std::nullopt, 0, project).ok());
    project.title = "Second";
    {
        std::lock_guard lock(syncedMutex);
        synced.clear();
    }
    ASSERT_TRUE(store.save(std::string("/nowhere/case.achz"), 0, project).ok());

    // One draft, no temporary file, and it reads back as the second save.
    EXPECT_EQ(namesIn(drafts_), (std::set<std::string>{"owner.lock", store.ownName()}));
    auto draft = parseDraft(readFileText(drafts_ / store.ownName()));
    ASSERT_TRUE(draft.ok()) << draft.error();
    EXPECT_EQ(draft.value().project.title, "Second");
    EXPECT_EQ(draft.value().path, "/nowhere/case.achz");
    EXPECT_EQ(draft.value().document, std::nullopt);

    // The temporary file's content reached the disk before its rename, then the folder.
    std::lock_guard lock(syncedMutex);
    // Flushing the file first means that the rename never puts unwritten content under the draft's
    // name; flushing the folder then makes the rename itself last.
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_TRUE(synced[0].starts_with((drafts_ / store.ownName()).string() + ".tmp-")) << synced[0];
    EXPECT_EQ(synced[1], drafts_.string());
}

TEST_F(Drafts, AnInterruptedWriteLeavesTheOldDraftWholeAndItsTemporaryIsCleared) {
    {
        DraftStore crashed(drafts_);
        ASSERT_TRUE(crashed.save(std::nullopt, 0, example()).ok());
        // Killed in the middle of its next write: half a temporary file beside the draft.
        writeAll(drafts_ / (crashed.ownName() + ".tmp-4242"), "{\"veradinDraft\":1,\"sav");
    }
    DraftStore next(drafts_);
    auto leftover = next.readLeftover();
    ASSERT_TRUE(leftover.ok()) << leftover.error().text;
    ASSERT_TRUE(leftover.value().has_value());
    // The complete draft from before is offered, so the half-written file was neither read as a
    // draft nor preferred to it.
    EXPECT_EQ(leftover.value()->draft.project, example());
    for (const auto& name : namesIn(drafts_)) {
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    }
}

TEST_F(Drafts, ASymbolicLinkInPlaceOfTheDraftIsWrittenThrough) {
    DraftStore store(drafts_);
    ASSERT_TRUE(store.save(std::nullopt, 0, example()).ok());
    const fs::path elsewhere = root_ / "elsewhere.json";
    // The draft is replaced by a link to a file that does not exist yet. The save must create that
    // file and leave the link in place; renaming over the link would have replaced it.
    fs::remove(drafts_ / store.ownName());
    fs::create_symlink(elsewhere, drafts_ / store.ownName());

    Project project = example();
    project.title = "Through the link";
    ASSERT_TRUE(store.save(std::nullopt, 0, project).ok());
    EXPECT_TRUE(fs::is_symlink(drafts_ / store.ownName()));
    auto draft = parseDraft(readFileText(elsewhere));
    ASSERT_TRUE(draft.ok()) << draft.error();
    EXPECT_EQ(draft.value().project.title, "Through the link");
}

TEST_F(Drafts, AnUnwritableFolderFailsWithAMessageNamingThePath) {
    struct Case {
        const char* what;
        // Runs after the root has been emptied and puts an obstacle in the way of the drafts
        // folder. A plain file blocks it for every user, so no permission bits are needed here.
        std::function<fs::path(const fs::path& root)> prepare; // gives the drafts folder
        std::string named;                                     // in the message
    };
    const std::vector<Case> cases = {
        {"the data directory is a file",
         [](const fs::path& root) {
             writeAll(root / "data", "not a folder");
             return root / "data" / "drafts";
         },
         "/data/drafts"},
        {"the drafts folder is a file",
         [](const fs::path& root) {
             fs::create_directories(root / "data");
             writeAll(root / "data" / "drafts", "not a folder");
             return root / "data" / "drafts";
         },
         "/data/drafts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a clean root, because the file left by the case before would also block
        // this one.
        fs::remove_all(root_);
        fs::create_directories(root_);
        DraftStore store(c.prepare(root_));
        auto saved = store.save(std::nullopt, 0, example());
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().text.starts_with("Could not keep a draft of the unsaved "
                                                   "changes: " +
                                                   root_.string() + c.named))
            << saved.error().text;
    }
}

TEST_F(Drafts, AReadOnlyFolderFailsTheSaveAndTheNextWriteSucceedsOnceWritable) {
    // Permission bits do not bind the superuser: then the store runs in a child process as
    // an ordinary user that owns the folder.
    fs::create_directories(drafts_);
    // The parent keeps its own user, since giving up root cannot be undone in a process that still
    // has tests to run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The folders must change owner while the process is still root, and the group must change
        // before the user, because setuid takes away the right to do the rest. Exit code 2 marks a
        // failed preparation, as distinct from 1 for a wrong result.
        if (::geteuid() == 0 && (::chown(root_.c_str(), kNobody, kNobody) != 0 ||
                                 ::chown(drafts_.parent_path().c_str(), kNobody, kNobody) != 0 ||
                                 ::chown(drafts_.c_str(), kNobody, kNobody) != 0 ||
                                 ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(2);
        }
        DraftStore store(drafts_);
        const bool first = store.save(std::nullopt, 0, example()).ok();
        // Read and enter, but no write: new files cannot be created, so the save has no place for
        // its temporary file.
        fs::permissions(drafts_, fs::perms::owner_read | fs::perms::owner_exec);
        auto refused = store.save(std::nullopt, 0, example());
        // The child shares no memory with the parent, so the error text travels through a file. It
        // goes into the root folder, which is still writable.
        writeAll(root_ / "message", refused.ok() ? std::string() : refused.error().text);
        fs::permissions(drafts_, fs::perms::owner_all);
        // The same store is used again, so a refused save must not leave it in a state that blocks
        // later ones.
        const bool again = store.save(std::nullopt, 0, example()).ok();
        ::_exit(first && !refused.ok() && again ? 0 : 1);
    }
    int status = 0;
    // Waiting first guarantees that the child has finished writing the message before it is read
    // below.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string message = readFileText(root_ / "message");
    EXPECT_TRUE(message.starts_with(
        "Could not keep a draft of the unsaved changes: " + drafts_.string() + "/draft-"))
        << message;
    EXPECT_NE(message.find("Permission denied (os error 13)"), std::string::npos) << message;
}

// ---- owning the folder ------------------------------------------------------------

TEST_F(Drafts, OnlyOneProcessOwnsTheFolder) {
    DraftStore running(drafts_);
    ASSERT_TRUE(running.save(std::nullopt, 0, example()).ok());

    // A second process: it neither offers the running window's draft nor writes one.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DraftStore second(drafts_);
        const auto read = second.readLeftover();
        const auto saved = second.save(std::nullopt, 0, Project{});
        // Both reading and saving must be refused. _exit then ends the child without running
        // destructors, which would otherwise delete the temporary folder that the parent still
        // uses.
        const bool refused = !read.ok() && !saved.ok() &&
                             read.error().text.ends_with("another Veradin is running and keeps "
                                                         "its drafts here");
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The same holds for a second lock attempt from this process, and it stays refused.
    DraftStore second(drafts_);
    // The first owner is still alive in this scope, so this store gets neither the draft nor the
    // right to discard it, and the file must still be there afterwards.
    EXPECT_FALSE(second.readLeftover().ok());
    EXPECT_FALSE(second.discard(running.ownName()).ok());
    EXPECT_TRUE(fs::exists(drafts_ / running.ownName()));
}

TEST_F(Drafts, ADraftLeftByAnEndedProcessIsOfferedNewestFirst) {
    std::string older;
    std::string newer;
    {
        DraftStore first(drafts_);
        ASSERT_TRUE(first.save(std::nullopt, 0, example()).ok());
        older = first.ownName();
    } // ends without discarding, as a killed process does
    {
        DraftStore second(drafts_);
        Project project = example();
        project.title = "Newer";
        ASSERT_TRUE(second.save(std::nullopt, 1, project).ok());
        newer = second.ownName();
        // Mtimes one second apart, whatever the clock's resolution.
        fs::last_write_time(drafts_ / older,
                            fs::last_write_time(drafts_ / newer) - std::chrono::seconds(1));
    }
    DraftStore third(drafts_);
    auto leftover = third.readLeftover();
    ASSERT_TRUE(leftover.ok() && leftover.value());
    EXPECT_EQ(leftover.value()->draft.id, newer);
    EXPECT_EQ(leftover.value()->draft.project.title, "Newer");
    // The index of the open matrix is stored with the draft; the older draft has 0, so this also
    // shows which of the two was read.
    EXPECT_EQ(leftover.value()->draft.matrix, 1);

    // A store may discard a draft left by another one by giving its name. The next older draft
    // then becomes the one on offer.
    ASSERT_TRUE(third.discard(newer).ok());
    leftover = third.readLeftover();
    ASSERT_TRUE(leftover.ok() && leftover.value());
    EXPECT_EQ(leftover.value()->draft.id, older);
}

TEST_F(Drafts, TheDocumentsStampTellsWhetherItChangedOnDiskSinceTheDraft) {
    const fs::path document = root_ / "case.ach";
    struct Case {
        const char* what;
        // What happens to the document between the crash and the next start. The draft was saved
        // while the document held "content".
        std::function<void()> afterDraft;
        bool changed;
    };
    // Rewriting changes the length from 7 to 18 bytes, so it is noticed even if the clock has not
    // moved. A newer time with the same bytes counts as a change as well, and so does a missing
    // file.
    const std::vector<Case> cases = {
        {"untouched", [] {}, false},
        {"written again", [&] { writeAll(document, "longer content now"); }, true},
        {"touched only",
         [&] {
             fs::last_write_time(document, fs::last_write_time(document) + std::chrono::seconds(5));
         },
         true},
        {"deleted", [&] { fs::remove(document); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drafts from the case before would be leftovers too, and one of them might be offered
        // instead of this case's.
        fs::remove_all(drafts_);
        writeAll(document, "content");
        {
            DraftStore crashed(drafts_);
            ASSERT_TRUE(crashed.save(document.string(), 0, example()).ok());
        }
        c.afterDraft();
        DraftStore next(drafts_);
        auto leftover = next.readLeftover();
        ASSERT_TRUE(leftover.ok() && leftover.value());
        EXPECT_EQ(leftover.value()->changedOnDisk, c.changed);
    }
}

// ---- damaged drafts -----------------------------------------------------------------

TEST_F(Drafts, ADamagedDraftIsSetAsideAndTheNextStartIsOrdinary) {
    std::string valid;
    {
        DraftStore store(drafts_);
        ASSERT_TRUE(store.save(std::nullopt, 0, example()).ok());
        valid = readFileText(drafts_ / store.ownName());
    }
    std::string wrongProject = valid;
    wrongProject.replace(wrongProject.find("\"matrices\""), 10, "\"matrixes\"");
    struct Case {
        const char* what;
        std::string content;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", "", "not valid JSON"},
        {"cut short", valid.substr(0, valid.size() / 2), "not valid JSON"},
        {"not an object", "[1,2]", "not a draft"},
        {"another version", "{\"veradinDraft\":7}", "not a draft of this version"},
        {"no project",
         "{\"veradinDraft\":1,\"savedAt\":\"x\",\"path\":null,\"matrix\":0,"
         "\"document\":null}",
         "a field is missing"},
        {"a project that does not fit", wrongProject, "project: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(drafts_);
        fs::create_directories(drafts_);
        const std::string name = "draft-1-1.json";
        writeAll(drafts_ / name, c.content);
        writeAll(drafts_ / (name + ".damaged"), "an earlier one");

        DraftStore store(drafts_);
        auto leftover = store.readLeftover();
        ASSERT_TRUE(leftover.ok() && leftover.value() && leftover.value()->damaged);
        const DamagedDraft& damaged = *leftover.value()->damaged;
        const std::string aside = (drafts_ / (name + ".damaged-2")).string();
        EXPECT_EQ(damaged.file, aside);
        EXPECT_NE(damaged.message.find(c.reason), std::string::npos) << damaged.message;
        EXPECT_TRUE(damaged.message.ends_with("it was set aside as " + aside)) << damaged.message;
        // Nothing is lost: both the earlier and this damaged draft are kept.
        EXPECT_EQ(readFileText(aside), c.content);
        EXPECT_EQ(readFileText(drafts_ / (name + ".damaged")), "an earlier one");
        EXPECT_FALSE(fs::exists(drafts_ / name));

        auto again = store.readLeftover();
        ASSERT_TRUE(again.ok());
        EXPECT_FALSE(again.value().has_value());
    }
}

// Opens of `path` fail with `error` for the life of the object.
class FailingOpens {
  public:
    FailingOpens(const fs::path& path, int error) {
        std::lock_guard lock(failingMutex);
        failingPath = path.string();
        failingError = error;
    }
    ~FailingOpens() {
        std::lock_guard lock(failingMutex);
        failingPath.clear();
    }
    FailingOpens(const FailingOpens&) = delete;
    FailingOpens& operator=(const FailingOpens&) = delete;
};

TEST_F(Drafts, ADraftThatCannotBeReadNowStaysForALaterStart) {
    std::string name;
    {
        DraftStore crashed(drafts_);
        ASSERT_TRUE(crashed.save("/d/case.ach", 0, example()).ok());
        name = crashed.ownName();
    }
    const fs::path file = drafts_ / name;
    for (const int error : {EMFILE, EIO, EACCES}) {
        SCOPED_TRACE(error);
        {
            DraftStore start(drafts_);
            FailingOpens failing(file, error);
            auto leftover = start.readLeftover();
            ASSERT_FALSE(leftover.ok());
            EXPECT_EQ(leftover.error().text,
                      "The draft of unsaved changes " + file.string() + " could not be read now (" +
                          systemErrorText(error) +
                          "); it is kept and offered again at the next start");
        }
        EXPECT_EQ(namesIn(drafts_), (std::set<std::string>{"owner.lock", name}));
    }
    DraftStore later(drafts_);
    auto leftover = later.readLeftover();
    ASSERT_TRUE(leftover.ok()) << leftover.error().text;
    ASSERT_TRUE(leftover.value().has_value());
    EXPECT_EQ(leftover.value()->draft.project, example());
}

TEST_F(Drafts, ADraftWhoseProjectStillReadsIsOfferedAsThatProject) {
    std::string valid;
    {
        DraftStore store(drafts_);
        ASSERT_TRUE(store.save("/d/case.ach", 2, example()).ok());
        valid = readFileText(drafts_ / store.ownName());
    }
    fs::remove_all(drafts_);
    fs::create_directories(drafts_);
    std::string broken = valid;
    broken.replace(broken.find("\"savedAt\""), 9, "\"savedOn\"");
    writeAll(drafts_ / "draft-1-1.json", broken);

    DraftStore store(drafts_);
    auto leftover = store.readLeftover();
    ASSERT_TRUE(leftover.ok()) << leftover.error().text;
    ASSERT_TRUE(leftover.value().has_value());
    const Draft& draft = leftover.value()->draft;
    EXPECT_EQ(draft.project, example());
    EXPECT_EQ(draft.id, "draft-1-1.json");
    EXPECT_EQ(draft.path, std::nullopt); // untitled: saving asks where
    EXPECT_EQ(draft.matrix, 0);
    EXPECT_EQ(draft.savedAt.size(), std::string("2026-12-15T22:40:05.123Z").size());
    EXPECT_TRUE(fs::exists(drafts_ / "draft-1-1.json"));
}

TEST_F(Drafts, ASecondWindowKeepsDraftsOnceTheFirstHasEnded) {
    auto first = std::make_unique<DraftStore>(drafts_);
    ASSERT_TRUE(first->save(std::nullopt, 0, example()).ok());
    DraftStore second(drafts_);
    auto refused = second.save("/d/second.ach", 0, example());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().text.ends_with("another Veradin is running and keeps its drafts "
                                               "here"))
        << refused.error().text;
    EXPECT_FALSE(fs::exists(drafts_ / second.ownName()));

    first.reset(); // the first window quits: its lock goes with it
    ASSERT_TRUE(second.save("/d/second.ach", 0, example()).ok());
    EXPECT_EQ(parseDraft(readFileText(drafts_ / second.ownName())).value().path, "/d/second.ach");
}

TEST_F(Drafts, TheLastDraftAskedForIsKeptInMemoryAndWrittenWhenTheProcessEnds) {
    auto other = std::make_unique<DraftStore>(drafts_);
    ASSERT_TRUE(other->save(std::nullopt, 0, Project{}).ok());
    DraftStore store(drafts_);
    EXPECT_EQ(store.lastDraft(), std::nullopt);
    EXPECT_FALSE(store.save("/d/case.ach", 1, example()).ok()); // the folder is taken
    ASSERT_TRUE(store.lastDraft().has_value());
    EXPECT_EQ(store.lastDraft()->project, example());
    EXPECT_EQ(store.lastDraft()->matrix, 1);

    EXPECT_FALSE(store.keepLast().ok());
    other.reset();
    ASSERT_TRUE(store.keepLast().ok());
    EXPECT_EQ(parseDraft(readFileText(drafts_ / store.ownName())).value().project, example());

    // Saved or let go: nothing is kept any more.
    ASSERT_TRUE(store.discard(std::nullopt).ok());
    EXPECT_EQ(store.lastDraft(), std::nullopt);
    EXPECT_FALSE(fs::exists(drafts_ / store.ownName()));
}

// ---- the commands -------------------------------------------------------------------

std::string saveArgs(const std::optional<std::string>& path, double matrix,
                     const Project& project) {
    // Builds the arguments of save_draft. The matrix is a double on purpose, so that a test can
    // send 1.5, which is no index.
    JsonWriter out;
    out.beginObject();
    out.key("path");
    if (path) {
        out.string(*path);
    } else {
        out.null();
    }
    out.key("matrix");
    out.number(matrix);
    out.key("project");
    writeJson(out, project);
    out.endObject();
    return out.take();
}

TEST_F(Drafts, CommandsKeepReadAndDiscardDraftsInTheDataDirectory) {
    const fs::path data = root_ / "data";
    {
        HostFixture crashed(HeadlessShell::Options{.dataDirectory = data});
        EXPECT_EQ(crashed.result("read_draft"), "null"); // nothing kept, nothing created
        EXPECT_FALSE(fs::exists(drafts_));
        EXPECT_EQ(crashed.result("save_draft", saveArgs("/d/case.ach", 0, example())), "null");
        EXPECT_EQ(crashed.result("discard_draft"), "null");
        EXPECT_EQ(namesIn(drafts_), std::set<std::string>{"owner.lock"});
        EXPECT_EQ(crashed.result("save_draft", saveArgs("/d/case.ach", 0, example())), "null");
    }
    HostFixture next(HeadlessShell::Options{.dataDirectory = data});
    const std::string read = next.result("read_draft");
    auto parsed = parseJson(read);
    ASSERT_TRUE(parsed.ok()) << read;
    const JsonValue& draft = parsed.value();
    EXPECT_EQ(draft.find("path")->asString(), "/d/case.ach");
    EXPECT_FALSE(draft.find("changedOnDisk")->asBool()); // no such file then or now
    EXPECT_EQ(projectFromJson(*draft.find("project")).value(), example());

    JsonWriter id;
    id.beginObject();
    id.key("id");
    id.string(draft.find("id")->asString());
    id.endObject();
    EXPECT_EQ(next.result("discard_draft", id.text()), "null");
    EXPECT_EQ(next.result("read_draft"), "null");
    writeAll(drafts_ / "draft-1-1.json", "{");
    const std::string aside = (drafts_ / "draft-1-1.json.damaged").string();
    EXPECT_EQ(
        next.result("read_draft"),
        R"({"damaged":{"file":")" + aside +
            R"(","message":"The draft of unsaved changes could not be read (not valid JSON: )" +
            parseJson("{").error() + "); it was set aside as " + aside + R"("}})");
    EXPECT_EQ(next.failure("discard_draft", R"({"id":"../settings.json"})"),
              "../settings.json: not the name of a draft");
    EXPECT_EQ(next.failure("save_draft", saveArgs(std::nullopt, 1.5, example())),
              "invalid args `matrix` for command `save_draft`: expected a matrix index");
}

TEST_F(Drafts, ALargeProjectArrivesInPartsAndIsSavedWhole) {
    HostFixture app(HeadlessShell::Options{.dataDirectory = root_ / "data"});
    const std::string text = toJsonText(example());
    // Sends one part of the project's text. A part with `first` set starts the text anew, and any
    // other is added to what has been collected.
    auto stage = [&](std::string_view part, bool first) {
        JsonWriter out;
        out.beginObject();
        out.key("text");
        out.string(part);
        out.key("first");
        out.boolean(first);
        out.endObject();
        return app.result("stage_draft", out.text());
    };
    // An abandoned start is replaced by the next first part.
    stage("{\"attributes\":", true);
    // The last part takes the remainder of the division: a text of 100 characters goes out as 33,
    // 33 and 34.
    const std::size_t third = text.size() / 3;
    stage(text.substr(0, third), true);
    stage(text.substr(third, third), false);
    stage(text.substr(2 * third), false);
    // There is no project among the arguments, so the command takes the text collected from the
    // parts.
    EXPECT_EQ(app.result("save_draft", R"({"path":"/d/big.ach","matrix":0})"), "null");

    DraftStore& store = *app.host->state().find<DraftStore>();
    auto draft = parseDraft(readFileText(drafts_ / store.ownName()));
    ASSERT_TRUE(draft.ok()) << draft.error();
    EXPECT_EQ(draft.value().project, example());
    EXPECT_EQ(draft.value().path, "/d/big.ach");

    // Nothing staged (or a text cut short): refused, and the draft on disk stays as it was.
    const std::string refused = app.failure("save_draft", R"({"path":null,"matrix":0})");
    EXPECT_TRUE(refused.starts_with("Could not keep a draft of the unsaved changes: the project "
                                    "sent in parts does not read: "))
        << refused;
    stage(text.substr(0, third), true);
    app.failure("save_draft", R"({"path":null,"matrix":0})");
    // Both refused calls carried a null path, so a draft written by either of them would have lost
    // this one.
    EXPECT_EQ(parseDraft(readFileText(drafts_ / store.ownName())).value().path, "/d/big.ach");
}

TEST_F(Drafts, ExitAppTakesTheDraftAlongAndNoLaterSaveWritesOne) {
    HostFixture app(HeadlessShell::Options{.dataDirectory = root_ / "data"});
    EXPECT_EQ(app.result("save_draft", saveArgs(std::nullopt, 0, example())), "null");
    // Leaving through the command is a decision to go without the unsaved changes, so the draft
    // disappears with it, unlike after a crash.
    EXPECT_EQ(app.result("exit_app"), "null");
    // A save that was still on its way when the user left must not bring the draft back. It is
    // answered like a success but writes nothing, as the folder's content shows.
    EXPECT_EQ(app.result("save_draft", saveArgs(std::nullopt, 0, example())), "null");
    EXPECT_EQ(namesIn(drafts_), std::set<std::string>{"owner.lock"});
}

} // namespace
} // namespace veradin
