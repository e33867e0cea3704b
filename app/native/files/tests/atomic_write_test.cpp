#include "files/atomic_write.hpp"
#include "temporary_folder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>

namespace veradin {
namespace {

// The failure text of an atomic write, nothing when it succeeded.
std::optional<std::string> writeAtomically(const std::string& path, std::string_view bytes) {
    auto written = writeFileAtomically(path, bytes);
    if (written) {
        return std::nullopt;
    }
    return written.error().text;
}

// Each test gets its own fixture and so its own folder. `folder_` is declared before `dir_`
// because `dir_` is initialised from it.
class WriteFileAtomically : public ::testing::Test {
  protected:
    TemporaryFolder folder_;
    const std::string dir_ = folder_.string();

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Returns the names directly inside the folder, dot files included and subdirectories not
    // entered. A folder that cannot be opened gives an empty set, which fails a comparison with
    // expected names.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") {
                    names.insert(name);
                }
            }
            ::closedir(d);
        }
        return names;
    }

    // The stream is a temporary, closed at the end of the statement, so the content can be read by
    // the next line. An existing file is truncated first.
    static void write(const std::string& file, const std::string& content) {
        std::ofstream(file, std::ios::binary) << content;
    }

    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    static mode_t modeOf(const std::string& file) {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    // The link's own text; empty when `file` is no link.
    static std::string linkTarget(const std::string& file) {
        char buffer[4096];
        const ssize_t length = ::readlink(file.c_str(), buffer, sizeof buffer);
        // readlink writes no terminating NUL, so the string must be built from the returned
        // length.
        return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
    }
};

TEST_F(WriteFileAtomically, NewFileGetsContentAndDefaultMode) {
    // A fixed umask makes the expected mode independent of who runs the test: 0666 without 022 is
    // 0644.
    const mode_t previous = ::umask(022);
    EXPECT_EQ(writeAtomically(path("doc.ach"), "hello"), std::nullopt);
    ::umask(previous);
    EXPECT_EQ(readFileText(path("doc.ach")), "hello");
    EXPECT_EQ(modeOf(path("doc.ach")), 0644u);
    EXPECT_EQ(entries(), std::set<std::string>{"doc.ach"});
}

TEST_F(WriteFileAtomically, ReplacingKeepsTheTargetsPermissions) {
    // The old text is longer than the new one, so bytes left over from it would show in the
    // comparison.
    write(path("doc.ach"), "old content that is longer");
    // 0600 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // took the default mode would be noticed there.
    ASSERT_EQ(::chmod(path("doc.ach").c_str(), 0600), 0);
    EXPECT_EQ(writeAtomically(path("doc.ach"), "new"), std::nullopt);
    EXPECT_EQ(readFileText(path("doc.ach")), "new");
    EXPECT_EQ(modeOf(path("doc.ach")), 0600u);
    EXPECT_EQ(entries(), std::set<std::string>{"doc.ach"});
}

// A save through a link replaces the file the link names and leaves the link a link, so
// every other name of that file sees the new content.
TEST_F(WriteFileAtomically, SavingThroughLinksReplacesTheirTargetAndKeepsTheLinks) {
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    write(path("real.ach"), "old content");
    ASSERT_EQ(::chmod(path("real.ach").c_str(), 0640), 0);
    // A relative target counts from the link's own directory: sub/hop -> ../real.ach.
    ASSERT_EQ(::symlink("../real.ach", path("sub/hop").c_str()), 0);
    ASSERT_EQ(::symlink("sub/hop", path("doc.ach").c_str()), 0);
    // The chain is now absolute.ach -> doc.ach -> sub/hop -> real.ach, mixing one absolute target
    // with two relative ones.
    ASSERT_EQ(::symlink(path("doc.ach").c_str(), path("absolute.ach").c_str()), 0);

    EXPECT_EQ(writeAtomically(path("absolute.ach"), "new"), std::nullopt);
    EXPECT_EQ(readFileText(path("real.ach")), "new");
    // The mode comes from the file at the end of the chain, not from a link on the way.
    EXPECT_EQ(modeOf(path("real.ach")), 0640u);
    EXPECT_EQ(linkTarget(path("absolute.ach")), path("doc.ach"));
    EXPECT_EQ(linkTarget(path("doc.ach")), "sub/hop");
    EXPECT_EQ(linkTarget(path("sub/hop")), "../real.ach");
    // Only the top folder is listed, so sub/hop appears as "sub"; a temporary left beside real.ach
    // would show up here.
    EXPECT_EQ(entries(), (std::set<std::string>{"absolute.ach", "doc.ach", "real.ach", "sub"}));
    ::unlink(path("sub/hop").c_str());
}

TEST_F(WriteFileAtomically, ADanglingLinkIsWrittenThroughToItsTarget) {
    // later.ach does not exist yet, so the write has to create it rather than replace it.
    ASSERT_EQ(::symlink("later.ach", path("doc.ach").c_str()), 0);
    // With no old file to copy a mode from, the umask decides: 0666 without 027 is 0640.
    const mode_t previous = ::umask(027);
    EXPECT_EQ(writeAtomically(path("doc.ach"), "first"), std::nullopt);
    ::umask(previous);
    EXPECT_EQ(linkTarget(path("doc.ach")), "later.ach");
    EXPECT_EQ(readFileText(path("later.ach")), "first");
    EXPECT_EQ(modeOf(path("later.ach")), 0640u);
    EXPECT_EQ(entries(), (std::set<std::string>{"doc.ach", "later.ach"}));
}

TEST_F(WriteFileAtomically, ALinkLoopIsRefusedAndLeftAsItWas) {
    // The two links name each other, so following them never reaches a file. The expected text
    // starts with the path the caller gave, and 40 is ELOOP on Linux.
    ASSERT_EQ(::symlink("b.ach", path("a.ach").c_str()), 0);
    ASSERT_EQ(::symlink("a.ach", path("b.ach").c_str()), 0);
    EXPECT_EQ(writeAtomically(path("a.ach"), "x"),
              path("a.ach") + ": Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(linkTarget(path("a.ach")), "b.ach");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.ach", "b.ach"}));
}

TEST_F(WriteFileAtomically, StaleTemporaryNameIsSkippedAndLeftAlone) {
    // This is the name the write would use first: the file name, ".tmp-" and the process id. With
    // it taken, the write has to pick another, and the final listing shows that other name is gone
    // too.
    const std::string stale = "doc.achz.tmp-" + std::to_string(::getpid());
    write(path(stale), "stale");
    EXPECT_EQ(writeAtomically(path("doc.achz"), "fresh"), std::nullopt);
    EXPECT_EQ(readFileText(path("doc.achz")), "fresh");
    EXPECT_EQ(readFileText(path(stale)), "stale");
    EXPECT_EQ(entries(), (std::set<std::string>{"doc.achz", stale}));
}

TEST_F(WriteFileAtomically, MissingDirectoryNamesTheTemporaryPath) {
    // The parent directory is missing and is not created by the write. Creating the temporary is
    // the step that fails, so the message names that path and not the target.
    const std::string target = path("missing/doc.ach");
    const std::string temporary = path("missing/doc.ach.tmp-" + std::to_string(::getpid()));
    EXPECT_EQ(writeAtomically(target, "x"), temporary + ": No such file or directory (os error 2)");
}

TEST_F(WriteFileAtomically, RefusesTargetsThatAreNotFileNames) {
    // The first four have no usable last component; the last holds the byte 0xff, which cannot
    // occur in UTF-8.
    for (const std::string& target : {std::string(""), std::string("/"), dir_ + "/..",
                                      std::string("."), std::string("bad\xff.ach")}) {
        EXPECT_EQ(writeAtomically(target, "x"), target + ": not a file name") << target;
    }
}

TEST_F(WriteFileAtomically, FailedRenameLeavesTargetAndNoTemporary) {
    // A directory in the way makes the final rename fail after the data was written.
    ASSERT_EQ(::mkdir(path("doc.ach").c_str(), 0755), 0);
    write(path("doc.ach/inside"), "keep");
    const auto failure = writeAtomically(path("doc.ach"), "new");
    ASSERT_TRUE(failure.has_value());
    // Unlike the missing-directory failure, this text carries no path, so a caller has to add one
    // if it wants the file named.
    EXPECT_EQ(*failure, "Is a directory (os error 21)");
    EXPECT_EQ(readFileText(path("doc.ach/inside")), "keep");
    EXPECT_EQ(entries(), std::set<std::string>{"doc.ach"});
    ::unlink(path("doc.ach/inside").c_str());
}

TEST_F(WriteFileAtomically, FailedWriteLeavesTargetByteForByte) {
    write(path("doc.ach"), "original");
    // A file-size limit makes the write fail part-way; ignore the signal it raises.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // The default action of SIGXFSZ ends the process; once ignored, the write returns EFBIG (27)
    // instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
    // restored without privileges.
    rlimit small = previous;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 64 bytes against a limit of 4: the write cannot complete, whatever part of it reaches the
    // temporary.
    const auto failure = writeAtomically(path("doc.ach"), std::string(64, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and handler are back before the first assertion, since a failing ASSERT leaves the
    // test at once and would pass them on to later tests.
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "File too large (os error 27)");
    EXPECT_EQ(readFileText(path("doc.ach")), "original");
    EXPECT_EQ(entries(), std::set<std::string>{"doc.ach"});
}

// A library that writes by name gets the temporary file and reopens it; what it wrote
// replaces the target, and what it fails on leaves the target as it was.
TEST_F(WriteFileAtomically, AFillerWritesTheTemporaryFileByName) {
    write(path("book.xlsx"), "old");
    auto byName = [](const std::string& content) {
        return [content](const std::string& temporaryPath) -> Status<std::monostate> {
            std::ofstream(temporaryPath, std::ios::binary | std::ios::trunc) << content;
            return std::monostate{};
        };
    };
    ASSERT_TRUE(writeFileAtomicallyBy(path("book.xlsx"), byName("new")).ok());
    EXPECT_EQ(readFileText(path("book.xlsx")), "new");
    const auto failing = [](const std::string& temporaryPath) -> Status<std::monostate> {
        std::ofstream(temporaryPath, std::ios::binary) << "half";
        return Failure{"the library gave up"};
    };
    const auto failed = writeFileAtomicallyBy(path("book.xlsx"), failing);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text, "the library gave up");
    EXPECT_EQ(readFileText(path("book.xlsx")), "new");
    EXPECT_EQ(entries(), std::set<std::string>{"book.xlsx"});
}

} // namespace
} // namespace veradin
