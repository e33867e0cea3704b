#include "startup/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veradin {
namespace {

using Args = std::vector<std::string>;
using Action = CommandLine::Action;

TEST(ParseCommandLine, ReadsOptionsAndKeepsOperandsInOrder) {
    struct Case {
        Args args;
        Action action;
        bool automation;
        Args operands;
    };
    const Case cases[] = {
        {{}, Action::Run, false, {}},
        {{"a.ach", "--automation", "b.achz"}, Action::Run, true, {"a.ach", "b.achz"}},
        {{"--version"}, Action::Version, false, {}},
        {{"-h"}, Action::Help, false, {}},
        // Help wins over the version wherever it stands, as in GLib applications.
        {{"--version", "--help"}, Action::Help, false, {}},
        {{"a.ach", "--help", "--automation"}, Action::Help, true, {"a.ach"}},
        // After "--" everything is a document, even a name that looks like an option.
        {{"--", "--help.ach", "-x"}, Action::Run, false, {"--help.ach", "-x"}},
        {{"-", "--", "--"}, Action::Run, false, {"-", "--"}},
    };
    for (const auto& c : cases) {
        auto line = parseCommandLine(c.args);
        ASSERT_TRUE(line) << testing::PrintToString(c.args) << ": " << line.error().text;
        EXPECT_EQ(line.value().action, c.action) << testing::PrintToString(c.args);
        EXPECT_EQ(line.value().automation, c.automation) << testing::PrintToString(c.args);
        EXPECT_EQ(line.value().operands, c.operands) << testing::PrintToString(c.args);
    }
}

TEST(ParseCommandLine, RefusesAnOptionItDoesNotKnowEvenNextToHelp) {
    for (const Args& args :
         {Args{"--verbose"}, Args{"--help", "-v"}, Args{"a.ach", "--Help"}, Args{"--version=1"}}) {
        auto line = parseCommandLine(args);
        ASSERT_FALSE(line) << testing::PrintToString(args);
    }
    EXPECT_EQ(parseCommandLine(Args{"a.ach", "--verbose"}).error().text,
              "veradin: unknown option --verbose");
}

TEST(CommandLineTexts, NameTheVersionAndEveryOption) {
    EXPECT_EQ(versionText("1.2.3"), "Veradin 1.2.3\n");
    std::string help = helpText("1.2.3");
    EXPECT_TRUE(help.starts_with("Usage: veradin [OPTION...] [DOCUMENT.ach|DOCUMENT.achz]\n"));
    // The spaces belong to the expected text: they pin the column layout, in which options without
    // a short form are indented to line up with the long names.
    for (const char* expected :
         {"Veradin 1.2.3", "  -h, --help ", "      --version ", "      --automation "}) {
        EXPECT_NE(help.find(expected), std::string::npos) << expected;
    }
}

} // namespace
} // namespace veradin
