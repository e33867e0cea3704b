/*
 * Checks which links isOpenableLink accepts and that the open_link command follows the same rule.
 * An accepted link must reach the shell as written, and a refused one must open nothing and be
 * named in the error. The last test separates a refusal by the link rule from a refusal by the
 * shell.
 */
#include "commands/open_link.hpp"
#include "document/json_writer.hpp"
#include "host_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veradin {
namespace {

using testing::HostFixture;

// The link as the page sends it, inside a JSON string.
std::string argsFor(const std::string& link) {
    // Written through JsonWriter because some links hold characters, such as a newline, that
    // cannot stand unescaped in a JSON string.
    JsonWriter args;
    args.beginObject();
    args.key("link");
    args.string(link);
    args.endObject();
    return args.text();
}

TEST(OpenLink, OpensWebAndFileLinksOnlyInAnyLetterCase) {
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://example.org/report?id=7#p2", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/A%20B", true},
        {"Http://example.org/", true},
        {"file:///home/analyst/source.pdf", true},
        {"FILE:///tmp/x", true},
        {"file://localhost/tmp/x", true},
        {"", false},
        {"example.org/report", false}, // relative text
        {"/home/analyst/source.pdf", false},
        {"report.pdf", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"mailto:analyst@example.org", false},
        {"ftp://example.org/file", false},
        {"https://example.org/a b", false}, // a link with spaces
        {" https://example.org/", false},
        {"https://example.org/\n", false},
        {"https:", false},
        {"https:///path", false},
        {"https:example.org", false},
        {"file:relative.pdf", false},
        {"https://example.org/%zz", false},
        {"https://example.org/%4", false},
        {"https://\xC3\xA9xample.org/", false},
        {":https://example.org", false},
        {"1http://example.org", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // A new host for each case, so the list of opened links holds at most the link under test.
        HostFixture fixture;
        EXPECT_EQ(isOpenableLink(c.link), c.opens);
        if (c.opens) {
            EXPECT_EQ(fixture.result("open_link", argsFor(c.link)), "null");
            EXPECT_EQ(fixture.shell.openedLinks(), std::vector<std::string>{c.link});
        } else {
            EXPECT_EQ(fixture.failure("open_link", argsFor(c.link)),
                      std::string(c.link) + ": only web and file links can be opened");
            EXPECT_TRUE(fixture.shell.openedLinks().empty());
        }
    }
}

TEST(OpenLink, AShellWithoutWindowsRefusesEvenAGoodLink) {
    HostFixture fixture(HeadlessShell::Options{.noWindows = "no windows here"});
    // This link passes the rule, so the message is the shell's own.
    EXPECT_EQ(fixture.failure("open_link", argsFor("https://example.org/")), "no windows here");
    // The link is judged first, so a bad one gets its own message everywhere.
    EXPECT_EQ(fixture.failure("open_link", argsFor("javascript:alert(1)")),
              "javascript:alert(1): only web and file links can be opened");
}

} // namespace
} // namespace veradin
