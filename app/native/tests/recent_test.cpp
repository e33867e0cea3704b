#include "commands/recent.hpp"
#include "document/json_writer.hpp"
#include "files/settings_file.hpp"
#include "host_fixture.hpp"
#include "menu/menu.hpp"
#include "menu/menu_handles.hpp"
#include "startup/app_config.hpp"
#include "temporary_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace veradin {
namespace {

namespace fs = std::filesystem;
using testing::HostFixture;

// Goes through JsonWriter so that quotes and backslashes in a path are escaped; pasting the path
// into a literal would break on names such as case "one".ach.
std::string pathArgs(const std::string& path) {
    JsonWriter out;
    out.beginObject();
    out.key("path");
    out.string(path);
    out.endObject();
    return out.take();
}

// Puts an expected list into JSON text, so that it can be compared directly with the text a
// command returns.
std::string jsonList(const std::vector<std::string>& list) {
    return toResultJson(list).text;
}

// A host whose XDG_DATA_HOME is a fresh temporary directory, resolved as the application
// resolves it.
class RecentFiles : public ::testing::Test {
  protected:
    // The user's own value is saved before useDataHome overwrites it; in the other order the
    // temporary path would be restored at the end.
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            savedXdg_ = old;
        }
        useDataHome(root_ / "data");
    }
    // The host goes first, while the variable still names the temporary directory, and the
    // environment is put back afterwards. A variable that was not set before is removed rather
    // than left empty.
    void TearDown() override {
        fixture_.reset();
        if (savedXdg_) {
            ::setenv("XDG_DATA_HOME", savedXdg_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    // Sets the variable before applicationDataDirectory reads it. A test may call this again to
    // move to another directory, which replaces the host and with it any menu built so far.
    void useDataHome(const fs::path& dataHome) {
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        fixture_ = std::make_unique<HostFixture>(
            HeadlessShell::Options{.dataDirectory = applicationDataDirectory()});
    }

    // The menu bar exists, so Open Recent follows every change.
    void buildMenuBar() { ASSERT_TRUE(buildMenu(fixture_->host->context()).ok()); }

    // Fixed to the directory chosen in SetUp; a test that calls useDataHome with another one has
    // to work out its own path.
    fs::path settingsPath() const {
        return root_ / "data" / "org.veradin.Veradin" / "settings.json";
    }

    // Writes behind the application's back, creating the directory if needed. The stream is a
    // temporary, so the file is flushed and closed by the end of the statement and can be read at
    // once.
    void writeSettings(const std::string& bytes) const {
        fs::create_directories(settingsPath().parent_path());
        std::ofstream(settingsPath(), std::ios::binary) << bytes;
    }

    std::string settingsBytes() const { return readFileText(settingsPath()); }

    std::string remember(const std::string& path) {
        return fixture_->result("remember_recent", pathArgs(path));
    }
    std::string forget(const std::string& path) {
        return fixture_->result("forget_recent", pathArgs(path));
    }
    std::string recent() { return fixture_->result("recent_files"); }

    // Open Recent as "label | id", disabled items marked.
    std::vector<std::string> menu() const {
        // Stays empty when no menu was built, which is different from the single placeholder entry
        // of an empty list.
        std::vector<std::string> items;
        for (const auto& entry : fixture_->shell.recentMenu()) {
            items.push_back(entry.label + " | " + entry.id + (entry.enabled ? "" : " (disabled)"));
        }
        return items;
    }

    TemporaryFolder folder_;
    // Taken from folder_, so it must be declared after it. The host in fixture_ comes last and is
    // therefore destroyed before the folder.
    const fs::path root_ = folder_.path();
    std::optional<std::string> savedXdg_;
    std::unique_ptr<HostFixture> fixture_;
};

TEST_F(RecentFiles, AFirstStartHasNoListAndTheFirstPathCreatesDirectoryAndFile) {
    EXPECT_EQ(recent(), "[]");
    // Asking for the list must not create anything: the directory first appears with the first
    // remembered path.
    EXPECT_FALSE(fs::exists(settingsPath().parent_path()));

    EXPECT_EQ(remember("/docs/case \"one\".ach"), R"(["/docs/case \"one\".ach"])");
    // The exact layout is part of the check: two spaces per level and no newline after the closing
    // brace.
    EXPECT_EQ(settingsBytes(), "{\n"
                               "  \"recent\": [\n"
                               "    \"/docs/case \\\"one\\\".ach\"\n"
                               "  ]\n"
                               "}");
    EXPECT_EQ(recent(), R"(["/docs/case \"one\".ach"])");
}

TEST_F(RecentFiles, RememberMovesToTheFrontAndKeepsTheTenNewest) {
    // Eleven paths go into a list of ten, so "/d/1.ach", the first one in, is the one that drops
    // out.
    for (int i = 1; i <= 11; ++i) {
        remember("/d/" + std::to_string(i) + ".ach");
    }
    const std::vector<std::string> tenNewest = {"/d/11.ach", "/d/10.ach", "/d/9.ach", "/d/8.ach",
                                                "/d/7.ach",  "/d/6.ach",  "/d/5.ach", "/d/4.ach",
                                                "/d/3.ach",  "/d/2.ach"};
    EXPECT_EQ(recent(), jsonList(tenNewest)); // the oldest fell off

    // The third moves to the front, once.
    EXPECT_EQ(remember("/d/9.ach"),
              jsonList({"/d/9.ach", "/d/11.ach", "/d/10.ach", "/d/8.ach", "/d/7.ach", "/d/6.ach",
                        "/d/5.ach", "/d/4.ach", "/d/3.ach", "/d/2.ach"}));
}

TEST_F(RecentFiles, TheSettingsFileIsReadAndWrittenOnWorkers) {
    // A stalled data directory must not hold the window: only the menu's rebuild comes back
    // to the main thread.
    for (const char* name : {"recent_files", "remember_recent", "forget_recent"}) {
        const Command* command = fixture_->host->table().find(name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(command->thread, CommandThread::worker) << name;
    }
}

TEST_F(RecentFiles, ChangesAtTheSameTimeLoseNoneAndOpenRecentShowsTheLast) {
    buildMenuBar();
    std::size_t answered = 0;
    for (int i = 1; i <= 8; ++i) {
        fixture_->host->bridge().invokeText("remember_recent",
                                            pathArgs("/c/" + std::to_string(i) + ".ach"),
                                            [&](CommandOutcome outcome) {
                                                EXPECT_TRUE(outcome.ok());
                                                ++answered;
                                            });
    }
    ASSERT_TRUE(fixture_->shell.runUntil([&] { return answered == 8; }, std::chrono::seconds(10)));
    const std::string list = recent();
    for (int i = 1; i <= 8; ++i) {
        EXPECT_NE(list.find("/c/" + std::to_string(i) + ".ach"), std::string::npos) << list;
    }
    // Open Recent shows the file's list, in its order.
    std::string shown = "[";
    for (const std::string& item : menu()) {
        shown += (shown.size() > 1 ? ",\"" : "\"") + item.substr(item.find(':') + 1) + "\"";
    }
    EXPECT_EQ(shown + "]", list);
}

TEST_F(RecentFiles, PathsAreKeptExactlyAsGiven) {
    // Letter case and relative forms are separate entries: nothing is normalised.
    remember("/Docs/Report.ach");
    remember("/docs/report.ach");
    remember("docs/report.ach");
    remember("/docs/./report.ach");
    EXPECT_EQ(recent(), jsonList({"/docs/./report.ach", "docs/report.ach", "/docs/report.ach",
                                  "/Docs/Report.ach"}));
}

TEST_F(RecentFiles, OnlyTheFirstTenTextsOfTheStoredArrayCount) {
    // The array has 14 elements, of which 12 are texts. The number and the null are skipped before
    // counting, so the ten kept run from t1 to t10 and not just to t8.
    std::string stored = R"({"recent": ["t1", 7, "t2", null, "t3", "t4", "t5", "t6", "t7", "t8",)"
                         R"( "t9", "t10", "t11", "t12"]})";
    writeSettings(stored);
    EXPECT_EQ(recent(), jsonList({"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10"}));
    EXPECT_EQ(settingsBytes(), stored); // reading writes nothing

    // The new path takes one of the ten places, so t10 is pushed out along with t11 and t12, which
    // were beyond the limit already.
    EXPECT_EQ(remember("new"),
              jsonList({"new", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}));
    std::string expected = "{\n  \"recent\": [\n    \"new\"";
    for (int i = 1; i <= 9; ++i) {
        expected += ",\n    \"t" + std::to_string(i) + "\"";
    }
    EXPECT_EQ(settingsBytes(), expected + "\n  ]\n}"); // no number, no t10
}

TEST_F(RecentFiles, OtherKeysAreCarriedThroughInKeyOrder) {
    // Several rules meet in this input. The second "a" replaces the first, the text under "recent"
    // is treated as an empty list, and 1e3 comes back as 1000.0. The largest unsigned 64-bit
    // number must survive without rounding, as it would not if held as a double. Of the escapes,
    // the control character is written escaped again and U+2028 as plain text.
    writeSettings(R"({"zeta": {"b": [1, -2, 1.5, 1e3, 18446744073709551615], "a": {}, "a": true},)"
                  R"( "recent": "not a list", "Beta": null, "alpha": "tab\t é \u001f \u2028",)"
                  R"( "empty": []})");
    remember("/x.ach");
    // Keys are ordered by byte value, which puts "Beta" before "alpha", and the nested object is
    // sorted in the same way.
    EXPECT_EQ(settingsBytes(), "{\n"
                               "  \"Beta\": null,\n"
                               "  \"alpha\": \"tab\\t é \\u001f \u2028\",\n"
                               "  \"empty\": [],\n"
                               "  \"recent\": [\n"
                               "    \"/x.ach\"\n"
                               "  ],\n"
                               "  \"zeta\": {\n"
                               "    \"a\": true,\n"
                               "    \"b\": [\n"
                               "      1,\n"
                               "      -2,\n"
                               "      1.5,\n"
                               "      1000.0,\n"
                               "      18446744073709551615\n"
                               "    ]\n"
                               "  }\n"
                               "}");
}

TEST_F(RecentFiles, ForgettingTheOnlyEntryLeavesAnEmptyListAndTheEmptyMenu) {
    buildMenuBar();
    remember("/only.ach");
    EXPECT_EQ(forget("/only.ach"), "[]");
    EXPECT_EQ(settingsBytes(), "{\n  \"recent\": []\n}");
    // An empty list still shows one entry, disabled so that it cannot be chosen.
    EXPECT_EQ(menu(), std::vector<std::string>{"No recent files | no-recent (disabled)"});

    // Forgetting what is not there rewrites the same list.
    remember("/a.ach");
    remember("/b.ach");
    // A path that is not in the list is no error; the list comes back as it was, newest first.
    EXPECT_EQ(forget("/c.ach"), jsonList({"/b.ach", "/a.ach"}));
    EXPECT_EQ(forget("/b.ach"), jsonList({"/a.ach"}));
}

TEST_F(RecentFiles, OpenRecentFollowsEveryChangeWithDistinctLabels) {
    buildMenuBar();
    remember("/cases/2024/report.achz");
    remember("/notes/summary.ach");
    remember("/cases/2025/report.achz");
    // The two files called report.achz would look alike, so both show their whole path, while
    // summary.ach is unique and shows its name. The id carries the whole path in either case, so
    // the label has no influence on which file is opened.
    EXPECT_EQ(menu(), (std::vector<std::string>{
                          "/cases/2025/report.achz | open-recent:/cases/2025/report.achz",
                          "summary.ach | open-recent:/notes/summary.ach",
                          "/cases/2024/report.achz | open-recent:/cases/2024/report.achz",
                      }));
}

TEST(RecentMenuLabels, NameTheFileUnlessThatIsAmbiguousOrMissing) {
    struct Case {
        std::vector<std::string> list;
        std::vector<std::string> labels;
    };
    // A label falls back to the whole path when the name is shared or when there is none, as for
    // "/", ".." or an empty text. A trailing slash is ignored in finding the name, so
    // "/dir/trailing/" gives "trailing". In the last case "b.ach" is both a name and a whole path,
    // so "/z/b.ach" has to be spelled out too.
    const Case cases[] = {
        {{}, {}},
        {{"/a/report.achz", "/b/report.achz", "/c/other.ach"},
         {"/a/report.achz", "/b/report.achz", "other.ach"}},
        // Letter case makes different names.
        {{"/a/Report.ach", "/b/report.ach"}, {"Report.ach", "report.ach"}},
        {{"relative.ach", "/dir/trailing/"}, {"relative.ach", "trailing"}},
        {{"/", "/up/..", ""}, {"/", "/up/..", ""}},
        // A path whose name equals another entry's whole path still counts as shared.
        {{"/x/a.ach", "/y/a.ach", "/z/b.ach", "b.ach"},
         {"/x/a.ach", "/y/a.ach", "/z/b.ach", "b.ach"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recentMenuLabels(c.list), c.labels) << ::testing::PrintToString(c.list);
    }
}

TEST_F(RecentFiles, WithoutAMenuTheCommandsStillWork) {
    EXPECT_EQ(remember("/a.ach"), R"(["/a.ach"])");
    // No menu is built on demand: the command changes the file and leaves the menu alone.
    EXPECT_TRUE(menu().empty());
}

TEST_F(RecentFiles, AFailingRebuildIsReportedThoughTheFileIsWritten) {
    buildMenuBar();
    auto handles = fixture_->host->state().find<MenuHandles>();
    // The shell is told to reject updates to this one submenu, so the command gets past the file
    // write and fails in the rebuild.
    fixture_->shell.refuseMenuUpdates(handles->openRecent, "the menu is busy");
    EXPECT_EQ(fixture_->failure("remember_recent", pathArgs("/a.ach")), "the menu is busy");
    // The failure does not undo the write: the path is in the list although the caller was given
    // an error.
    EXPECT_EQ(recent(), R"(["/a.ach"])");
}

TEST_F(RecentFiles, StartUpFillsOpenRecentAndShowsADamagedFileAsEmpty) {
    buildMenuBar();
    writeSettings(R"({"recent": ["/k/one.ach"]})");
    // The file was changed without a command, so the menu knows nothing of it until it is
    // refreshed.
    refreshRecentMenu(fixture_->host->context());
    EXPECT_EQ(menu(), std::vector<std::string>{"one.ach | open-recent:/k/one.ach"});

    // Valid JSON but not an object. The commands report this as an error, whereas the refresh
    // falls back to the empty menu and writes no diagnostic.
    writeSettings("[]");
    refreshRecentMenu(fixture_->host->context());
    EXPECT_EQ(menu(), std::vector<std::string>{"No recent files | no-recent (disabled)"});
    EXPECT_TRUE(fixture_->shell.diagnostics().empty());
}

// Every command refuses a settings file it cannot read as a JSON object, with the same
// message, and leaves it exactly as it was.
TEST_F(RecentFiles, ADamagedFileIsRefusedByEveryCommandAndNeverOverwritten) {
    const std::string path = settingsPath().string();
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // In the trailing comma case the reported column 22 is that of the closing bracket, the comma
    // being the 21st character. The byte E9 opens a longer UTF-8 sequence that the quote after it
    // cannot continue. The padded text alone fills the size limit, so the JSON around it takes the
    // file over. For the empty file the expected wording comes from parseJson itself.
    const Case cases[] = {
        {"an array", "[]", path + ": the settings file must be a JSON object"},
        {"a text", "\"recent\"", path + ": the settings file must be a JSON object"},
        {"null", "null", path + ": the settings file must be a JSON object"},
        {"not JSON", "{\"recent\": [\"/a.ach\",]}",
         path + ": not valid JSON: trailing comma at line 1 column 22"},
        {"empty", "", path + ": not valid JSON: " + parseJson("").error()},
        {"not UTF-8", "{\"recent\": [\"caf\xe9\"]}", path + ": stream did not contain valid UTF-8"},
        {"huge", "{\"pad\": \"" + std::string(kSettingsSizeLimit, 'x') + "\"}",
         path + ": the file is larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.bytes);
        EXPECT_EQ(fixture_->failure("recent_files"), c.message);
        EXPECT_EQ(fixture_->failure("remember_recent", pathArgs("/n.ach")), c.message);
        EXPECT_EQ(fixture_->failure("forget_recent", pathArgs("/n.ach")), c.message);
        // Compared inside EXPECT_TRUE, so a mismatch in the huge case does not print megabytes of
        // text.
        EXPECT_TRUE(settingsBytes() == c.bytes);
    }
    // Repairing the file by hand restores normal work.
    writeSettings("{}");
    EXPECT_EQ(remember("/n.ach"), R"(["/n.ach"])");
}

TEST_F(RecentFiles, ASettingsPathThatIsNoFileIsRefusedWithoutWaiting) {
    const std::string path = settingsPath().string();
    // This makes settings.json itself a directory, not just its parent.
    fs::create_directories(settingsPath());
    EXPECT_EQ(fixture_->failure("recent_files"), path + ": not a regular file");
    EXPECT_EQ(fixture_->failure("remember_recent", pathArgs("/n.ach")),
              path + ": not a regular file");
    // Nothing may have been put inside the directory or in its place by the refused write.
    EXPECT_TRUE(fs::is_empty(settingsPath()));

    // A FIFO with no writer would block a plain open or read forever.
    fs::remove(settingsPath());
    // The directory had to be removed first, since mkfifo fails if the name is taken.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(fixture_->failure("remember_recent", pathArgs("/n.ach")),
              path + ": not a regular file");
    // A write that replaced the path by renaming a new file over it would succeed on a FIFO, so
    // the type is checked afterwards.
    EXPECT_TRUE(fs::is_fifo(settingsPath()));
}

TEST_F(RecentFiles, ADataDirectoryThatCannotBeCreatedIsReportedAndNothingIsWritten) {
    // A dangling link where the data directory should be: the file is missing, so the
    // list is empty, but the directory cannot be made.
    fs::create_directories(root_ / "elsewhere");
    // The link can be made although its target is missing. Looking up the settings file through it
    // finds nothing, which reads as an empty list, but creating a directory at the link's own name
    // fails because the link is there.
    fs::create_directory_symlink(root_ / "elsewhere" / "missing" / "deeper", root_ / "link");
    useDataHome(root_ / "link");
    const std::string directory = (root_ / "link" / "org.veradin.Veradin").string();
    EXPECT_EQ(recent(), "[]");
    // The message names the full directory that was wanted, not the link at which creation failed.
    EXPECT_EQ(fixture_->failure("remember_recent", pathArgs("/n.ach")),
              directory + ": File exists (os error 17)");
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "missing"));
}

TEST_F(RecentFiles, WithoutADataDirectoryEveryCommandSaysSo) {
    // Replaces the host with one whose options name no data directory, which leads to the same
    // message for reading and changing the list.
    fixture_ = std::make_unique<HostFixture>(HeadlessShell::Options{});
    const std::string message = "cannot name the application data directory: HOME is not set "
                                "and XDG_DATA_HOME is not an absolute path";
    // Even reading fails here: a missing directory name is an error, unlike a missing file, which
    // means an empty list.
    EXPECT_EQ(fixture_->failure("recent_files"), message);
    EXPECT_EQ(fixture_->failure("forget_recent", pathArgs("/n.ach")), message);
}

TEST_F(RecentFiles, APathIsRequired) {
    EXPECT_EQ(fixture_->failure("remember_recent"),
              "command remember_recent missing required key path");
    // A path of the wrong type gets a different message from a missing one, naming both the type
    // found and the type expected.
    EXPECT_EQ(fixture_->failure("forget_recent", R"({"path": 3})"),
              "invalid args `path` for command `forget_recent`: invalid type: integer `3`, "
              "expected a string");
    // Both calls are turned down while their arguments are read, before any settings file is
    // created.
    EXPECT_FALSE(fs::exists(settingsPath()));
}

} // namespace
} // namespace veradin
