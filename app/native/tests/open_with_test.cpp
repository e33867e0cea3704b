#include "commands/open_with.hpp"
#include "files/absolute_path.hpp"
#include "host_fixture.hpp"
#include "state/shared_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veradin {
namespace {

using testing::HostFixture;

TEST(AbsolutePath, AbsoluteLexicallyFollowsPosixResolutionWithoutTheFileSystem) {
    // Dot segments and repeated slashes vanish, but ".." stays, because the directory before it
    // may be a symbolic link and dropping both could name another file. Exactly two leading
    // slashes are kept, as POSIX lets them have a special meaning, while three collapse to one. A
    // trailing slash survives as a single one.
    const std::tuple<const char*, const char*> cases[] = {
        {"a.ach", "/home/u/a.ach"},
        {"./a.ach", "/home/u/a.ach"},
        {"d/./e//a.ach", "/home/u/d/e/a.ach"},
        {"../a.ach", "/home/u/../a.ach"},
        {"d/../a.ach", "/home/u/d/../a.ach"},
        {"/x//y/./a.ach", "/x/y/a.ach"},
        {"//net/a.ach", "//net/a.ach"},
        {"///x/a.ach", "/x/a.ach"},
        {"d.ach/", "/home/u/d.ach/"},
        {"/x/d.ach//", "/x/d.ach/"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(absoluteLexically(path, "/home/u"), expected) << path;
    }
    // A base that already ends in a slash must not give "//a.ach", which would fall under the
    // two-slash rule.
    EXPECT_EQ(absoluteLexically("a.ach", "/"), "/a.ach");
}

TEST(PendingFromArguments, TakesTheLastDocumentArgumentMadeAbsolute) {
    using Args = std::vector<std::string>;
    const std::string cwd = "/work/dir";
    auto pending = [&](Args args) { return pendingFromArguments(args, cwd); };

    EXPECT_EQ(pending({"a.ach", "b.achz"}), "/work/dir/b.achz");
    // The last argument that qualifies wins, not the last argument: the flag and the text file are
    // passed over.
    EXPECT_EQ(pending({"b.achz", "--flag", "notes.txt"}), "/work/dir/b.achz");
    EXPECT_EQ(pending({"UPPER.ACHZ"}), "/work/dir/UPPER.ACHZ");
    EXPECT_EQ(pending({"Mixed.AcH"}), "/work/dir/Mixed.AcH");
    EXPECT_EQ(pending({"a.ach.txt"}), std::nullopt);
    // A name that is nothing but the extension has no stem and is not taken as a document, with or
    // without a directory before it.
    EXPECT_EQ(pending({".ach"}), std::nullopt);
    EXPECT_EQ(pending({"d/.achz"}), std::nullopt);
    EXPECT_EQ(pending({".."}), std::nullopt);
    EXPECT_EQ(pending({}), std::nullopt);
    EXPECT_EQ(pending({"./x/../y.ach"}), "/work/dir/x/../y.ach");
    EXPECT_EQ(pending({"/abs//p/./q.ach"}), "/abs/p/q.ach");
    EXPECT_EQ(pending({"//host/q.ach"}), "//host/q.ach");
    // Not UTF-8 text: skipped, the earlier document stays.
    EXPECT_EQ(pending({"good.ach", std::string("bad\xff.ach")}), "/work/dir/good.ach");
    // Existence is not checked, and without a working directory the argument stays as given.
    EXPECT_EQ(pendingFromArguments(Args{"./rel.ach"}, std::nullopt), "./rel.ach");
}

TEST(LocalPathFromUrl, AcceptsOnlyLocalFileUrlsAndDecodesThem) {
    // The scheme and "localhost" match in any letter case, and any other host, a port or a user
    // name rules the URL out. Escapes are decoded once, so %2F becomes a slash, while a malformed
    // one such as "%zz" stays as typed. Decoded text holding a NUL or invalid UTF-8 gives no path.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///tmp/a.ach", "/tmp/a.ach"},
        {"file://localhost/tmp/a.ach", "/tmp/a.ach"},
        {"FILE://LocalHost/tmp/a.ach", "/tmp/a.ach"},
        {"file:/tmp/a.ach", "/tmp/a.ach"},
        {"file:///tmp/with%20space%2Fslash.ach", "/tmp/with space/slash.ach"},
        {"file:///tmp/%C3%A9t%C3%A9.achz", "/tmp/\xC3\xA9t\xC3\xA9.achz"},
        {"file:///tmp/100%.ach", "/tmp/100%.ach"},
        {"file:///tmp/%zz%4", "/tmp/%zz%4"},
        {"file:///tmp/a.ach?query#fragment", "/tmp/a.ach"},
        {"file:///", "/"},
        {"file://server/share/a.ach", std::nullopt},
        {"file://127.0.0.1/a.ach", std::nullopt},
        {"file://[::1]/a.ach", std::nullopt},
        {"file://localhost:80/a.ach", std::nullopt},
        {"file://user@localhost/a.ach", std::nullopt},
        {"file://", std::nullopt},
        {"file://localhost", std::nullopt},
        {"file:relative.ach", std::nullopt},
        {"http://localhost/a.ach", std::nullopt},
        {"sftp:///a.ach", std::nullopt},
        {"/tmp/a.ach", std::nullopt},
        {"", std::nullopt},
        {":", std::nullopt},
        {"file:///tmp/nul%00.ach", std::nullopt},
        {"file:///tmp/bad%FF.ach", std::nullopt},
    };
    for (const auto& [url, path] : cases) {
        EXPECT_EQ(localPathFromUrl(url), path) << url;
    }
}

TEST(HandleOpenedFiles, StoresTheLastLocalFileUntilThePageIsReady) {
    HostFixture fixture(std::string("/from/argv.ach"));
    auto pending = fixture.host->state().find<PendingOpen>();

    // Only the last qualifying URL counts, and it replaces the command-line document.
    fixture.shell.openFiles({"file:///one.ach", "file:///two%20x.achz", "http://h/three.ach"});
    // Neither URL is local, so this hand-over must leave the stored "/two x.achz" in place rather
    // than clear it.
    fixture.shell.openFiles({"https://example.com/x.ach", "file://elsewhere/y.ach"});
    EXPECT_TRUE(fixture.shell.events().empty());
    // This first call does two things: it empties the store and switches later hand-overs to
    // events.
    EXPECT_EQ(fixture.result("take_pending_open"), R"("/two x.achz")");
    EXPECT_TRUE(pending->isReady());

    // Ready: a hand-over goes to the page at once and nothing is left waiting.
    fixture.shell.openFiles({"file:///late/a.ach", "file://localhost/late/b%23c.ach"});
    // Two files in one hand-over still make one event, for the last of them; its %23 arrives
    // decoded as "#".
    ASSERT_EQ(fixture.shell.events().size(), 1U);
    EXPECT_EQ(fixture.shell.events()[0],
              (HeadlessShell::Event{"menu", R"({"id":"open-path:/late/b#c.ach"})"}));
    EXPECT_EQ(fixture.result("take_pending_open"), "null");

    // Nothing local: nothing happens.
    fixture.shell.openFiles({"mailto:a@b", "file://host/x"});
    fixture.shell.openFiles({});
    EXPECT_EQ(fixture.shell.events().size(), 1U);
}

TEST(TakePendingOpen, ReturnsTheDocumentOnceAndSaysReadyOnce) {
    HostFixture fixture(std::string("/docs/start.achz"));
    EXPECT_EQ(fixture.result("take_pending_open"), R"("/docs/start.achz")");
    EXPECT_EQ(fixture.result("take_pending_open"), "null");
    // Two calls were made, yet the ready line appears once.
    EXPECT_EQ(fixture.shell.diagnostics(), std::vector<std::string>{"ACH: frontend ready"});

    HostFixture empty;
    // Having no document to return does not hold back the ready signal.
    EXPECT_EQ(empty.result("take_pending_open"), "null");
    EXPECT_EQ(empty.shell.diagnostics(), std::vector<std::string>{"ACH: frontend ready"});
}

TEST(TakePendingOpen, ADocumentStoredAfterStartUpButBeforeTheFirstCallIsReturned) {
    HostFixture fixture;
    fixture.shell.openFiles({"file:///early.ach"});
    EXPECT_EQ(fixture.result("take_pending_open"), R"("/early.ach")");
    EXPECT_TRUE(fixture.shell.events().empty());
}

} // namespace
} // namespace veradin
