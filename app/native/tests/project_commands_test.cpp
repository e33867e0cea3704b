#include "commands/project.hpp"

#include "document/example.hpp"
#include "document/json_form.hpp"
#include "document/json_writer.hpp"
#include "document/reader.hpp"
#include "host_fixture.hpp"
#include "temporary_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace veradin {
namespace {

class ProjectCommands : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return folder_ / name; }

    TemporaryFolder folder_;
    // Initialised from folder_, so it has to stay declared after it: members are built in
    // declaration order.
    const std::string dir_ = folder_.string();
};

TEST_F(ProjectCommands, ExampleSavesAsThePlainAndCompressedDocumentAndLoadsBack) {
    auto example = loadExampleProject();
    ASSERT_TRUE(example);
    EXPECT_EQ(example.value(), exampleProject());

    const std::string plain = path("example.ach");
    // The upper-case extension also checks that letter case does not matter when the compressed
    // form is chosen.
    const std::string packed = path("example.ACHZ");
    ASSERT_TRUE(saveProject(plain, example.value(), true));
    ASSERT_TRUE(saveProject(packed, example.value(), true));

    const std::string plainBytes = readFileText(plain);
    EXPECT_EQ(plainBytes.size(), 4390u);
    // FE FF is the byte order mark of big-endian UTF-16, and 1F 8B further down is the gzip
    // signature.
    EXPECT_EQ(plainBytes.substr(0, 2), "\xfe\xff");
    const std::string packedBytes = readFileText(packed);
    EXPECT_EQ(packedBytes.substr(0, 2), "\x1f\x8b");
    const auto stored = exampleDocumentBytes();
    // Equality byte for byte means compression has to give the same output on each run; a time
    // stamp in the header, for instance, would break it.
    EXPECT_EQ(packedBytes, std::string(stored.begin(), stored.end()));

    for (const auto& file : {plain, packed}) {
        auto loaded = loadProject(file);
        ASSERT_TRUE(loaded) << loaded.error().text;
        EXPECT_EQ(loaded.value().path, file);
        EXPECT_EQ(loaded.value().project, example.value());
    }
}

TEST_F(ProjectCommands, SaveRefusesNamesWithoutTheProjectExtension) {
    const Project project = exampleProject();
    for (const std::string name : {"notes.txt", "noextension", ".ach", "trailing.", "x.achz.bak"}) {
        const std::string target = path(name);
        auto saved = saveProject(target, project, true);
        ASSERT_FALSE(saved) << name;
        EXPECT_EQ(saved.error().text, target + ": an ACH project must be saved as .ach or .achz");
        // The refusal must come before the target is created, so no empty file may be left behind.
        EXPECT_NE(::access(target.c_str(), F_OK), 0) << name;
    }
}

TEST_F(ProjectCommands, SaveOfAShortRowLeavesTheExistingFileUnchanged) {
    const std::string target = path("kept.ach");
    ASSERT_TRUE(saveProject(target, exampleProject(), true));
    const std::string before = readFileText(target);

    Project broken = exampleProject();
    // The row had one value for each of three columns; removing the last gives the "expected 3
    // value(s), found 2" below.
    broken.matrices[0].evidence[1].values.pop_back();
    auto saved = saveProject(target, broken, true);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text, "matrix \"Border build-up\", evidence \"All leave cancelled, "
                                  "one regiment\": expected 3 value(s), found 2");
    // Checking the project after opening the target for writing would already have truncated the
    // good file.
    EXPECT_EQ(readFileText(target), before);
}

TEST_F(ProjectCommands, LoadReadsByContentAndReportsMissingFiles) {
    // Compressed content under a plain name still loads: the reader looks at the bytes.
    const std::string misnamed = path("really-compressed.ach");
    {
        const auto stored = exampleDocumentBytes();
        std::ofstream(misnamed, std::ios::binary)
            .write(reinterpret_cast<const char*>(stored.data()),
                   static_cast<std::streamsize>(stored.size()));
    }
    auto loaded = loadProject(misnamed);
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(loaded.value().project, exampleProject());

    auto missing = loadProject(dir_ + "/absent.ach");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "i/o error: No such file or directory (os error 2)");

    // The explicit length of 7 keeps the bytes after the NUL; built from the bare literal, the
    // string would end after "a".
    auto withNul = loadProject(std::string("a\0b.ach", 7));
    ASSERT_FALSE(withNul);
    EXPECT_EQ(withNul.error().text, "i/o error: file name contained an unexpected NUL byte");
}

// A pipe would block the window until some writer came, /dev/zero would be read until memory
// runs out; both, and a file too large to be a document, are refused before any reading.
TEST_F(ProjectCommands, LoadRefusesWhatCannotBeADocumentWithoutReadingIt) {
    const std::string pipe = path("pipe.ach");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string huge = path("huge.ach");
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        // Extending an empty file with ftruncate sets its size without writing data, so one byte
        // over the limit costs almost no disk space.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxDocumentBytes) + 1), 0);
        ::close(fd);
    }
    // The directory and the device fail on their file type, the last entry on its size alone,
    // since it is a regular file.
    const std::pair<std::string, std::string> cases[] = {
        {pipe, pipe + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {dir_, dir_ + ": not a regular file"},
        {huge, huge + ": the file is larger than 256 MiB"},
    };
    for (const auto& [file, message] : cases) {
        auto loaded = loadProject(file);
        ASSERT_FALSE(loaded) << file;
        EXPECT_EQ(loaded.error().text, "i/o error: " + message);
    }
}

TEST_F(ProjectCommands, LoadKeepsARelativePathAsGiven) {
    const std::string name = path("relative.ach");
    // Passing false leaves out the marker that the last check of this test depends on.
    ASSERT_TRUE(saveProject(name, exampleProject(), false));
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    auto loaded = loadProject("./relative.ach");
    // The working directory belongs to the whole process, so it is put back before the load result
    // is asserted; a failed load would otherwise return early and leave later tests in the
    // temporary folder.
    ASSERT_EQ(::chdir(previous), 0);
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(loaded.value().path, "./relative.ach");
    // Without the marker the matrix reads back as not yet reviewed.
    EXPECT_EQ(loaded.value().project.matrices[0].ratingsQuestion,
              RatingsQuestion::legacyConsistency);
}

TEST_F(ProjectCommands, AFailedSaveNamesTheFile) {
    const std::string target = dir_ + "/missing/case.ach";
    auto saved = saveProject(target, exampleProject(), true);
    ASSERT_FALSE(saved);
    const std::string prefix = "Could not save " + target + ": " + target + ".tmp-";
    EXPECT_TRUE(saved.error().text.starts_with(prefix)) << saved.error().text;
    EXPECT_TRUE(saved.error().text.ends_with(": No such file or directory (os error 2)"))
        << saved.error().text;
}

// A process id that no process has: a child that has been waited for.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(ProjectCommands, ASaveRemovesWhatKilledSavesOfTheSameDocumentLeft) {
    const std::string target = path("case.ach");
    const pid_t gone = endedProcess();
    const pid_t live = ::getppid();
    const std::vector<std::string> stale = {
        fmt::format("case.ach.tmp-{}", gone),
        fmt::format("case.ach.tmp-{}-3-123456789", gone),
    };
    const std::vector<std::string> kept = {
        fmt::format("case.ach.tmp-{}", live),     // its process may still be writing it
        fmt::format("case.ach.tmp-{}", getpid()), // this process's own
        fmt::format("other.ach.tmp-{}", gone),    // another document's
        fmt::format("case.ach.tmp-{}x", gone),    // not the pattern
        fmt::format("case.ach.tmp-{}-3", gone),   "case.ach.tmp-", "case.ach.bak",
    };
    for (const auto& name : stale) {
        std::ofstream(path(name)) << "half a document";
    }
    for (const auto& name : kept) {
        std::ofstream(path(name)) << "someone's";
    }
    ASSERT_TRUE(saveProject(target, exampleProject(), true));
    for (const auto& name : stale) {
        EXPECT_NE(::access(path(name).c_str(), F_OK), 0) << name;
    }
    for (const auto& name : kept) {
        EXPECT_EQ(::access(path(name).c_str(), F_OK), 0) << name;
    }
}

std::string saveArgs(const std::string& path) {
    JsonWriter out;
    out.beginObject();
    out.key("path");
    out.string(path);
    out.key("project");
    writeJson(out, exampleProject());
    out.key("emitMarker");
    out.boolean(true);
    out.endObject();
    return out.take();
}

TEST_F(ProjectCommands, SavingOverAReadOnlyFileAsksFirstNamingIt) {
    const std::string target = path("locked.ach");
    std::ofstream(target) << "before";
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    testing::HostFixture app;

    app.shell.scriptDialog(false);
    EXPECT_EQ(app.failure("save_project", saveArgs(target)),
              "Could not save " + target + ": the file is read-only");
    EXPECT_EQ(readFileText(target), "before");
    const auto shown = app.shell.shown();
    ASSERT_EQ(shown.size(), 1u);
    const auto& question = std::get<MessageDialog>(shown[0]);
    EXPECT_EQ(question.text, target + ": the file is read-only. Save over it anyway?");
    EXPECT_EQ(question.confirmLabel, "Save Anyway");

    app.shell.scriptDialog(true);
    EXPECT_EQ(app.result("save_project", saveArgs(target)), "null");
    EXPECT_EQ(loadProject(target).value().project, exampleProject());
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u); // still read-only

    // A writable file is saved without a question.
    const std::string open = path("open.ach");
    EXPECT_EQ(app.result("save_project", saveArgs(open)), "null");
    EXPECT_EQ(app.shell.shown().size(), 2u);
}

} // namespace
} // namespace veradin
