// The command line's grammar, and the help, manual page and completion written from its table.

#include "cli_run.hpp"
#include "option_table.hpp"
#include "startup/app_config.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace veradin::cli;

// Lets a test write its words as a braced list. The vector ends with this call, but the tests pass
// string literals, whose characters live on, so views into them stay valid in the result.
veradin::Result<Invocation, UsageError> parse(std::vector<std::string_view> words) {
    return parseCommandLine(words);
}

TEST(ParseCommandLine, ReadsOperandsAndOptionsInAnyOrder) {
    // Mixes both ways to give a value, --threshold=1.5 and --matrix Two. A lone dash counts as an
    // operand, not as an option.
    auto parsed = parse({"decisive", "--threshold=1.5", "-", "--json", "--matrix", "Two"});
    ASSERT_TRUE(parsed.ok()) << parsed.error().reason;
    EXPECT_EQ(parsed.value().verb->name, "decisive");
    EXPECT_EQ(parsed.value().operands, std::vector<std::string>{"-"});
    EXPECT_EQ(parsed.value().value("threshold"), "1.5");
    EXPECT_EQ(parsed.value().value("matrix"), "Two");
    EXPECT_TRUE(parsed.value().has("json"));
    EXPECT_FALSE(parsed.value().has("force"));

    // After a bare -- each word is an operand, so a file may be called --json.
    auto afterDashes = parse({"info", "--", "--json"});
    ASSERT_TRUE(afterDashes.ok());
    EXPECT_EQ(afterDashes.value().operands, std::vector<std::string>{"--json"});
    EXPECT_FALSE(afterDashes.value().has("json"));

    // --help wins over an unknown option and over the missing IN and OUT, and the verb is kept so
    // that its own help can be shown.
    auto help = parse({"convert", "--bogus", "--help"});
    ASSERT_TRUE(help.ok());
    EXPECT_TRUE(help.value().has("help"));
    EXPECT_EQ(help.value().verb->name, "convert");
}

TEST(ParseCommandLine, RefusesWhatTheTableDoesNotAllow) {
    // No words at all is a failure with an empty reason, as there is nothing to complain about by
    // name. 1e999 is too large for a double and nan is not a usable threshold, so both are refused
    // like plain text.
    const struct {
        std::vector<std::string_view> words;
        const char* reason;
    } cases[] = {
        {{}, ""},
        {{"frobnicate"}, "unknown verb \"frobnicate\""},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--version", "info"}, "--version takes nothing more"},
        {{"info"}, "info needs FILE"},
        {{"info", "a.ach", "b.ach"}, "info does not take \"b.ach\""},
        {{"info", "a.ach", "--matrix", "1"}, "info has no option --matrix"},
        {{"score", "a.ach", "-m"}, "score has no option -m"},
        {{"score", "a.ach", "--json", "--json"}, "--json is given twice"},
        {{"score", "a.ach", "--json=yes"}, "--json takes no value"},
        {{"score", "a.ach", "--matrix"}, "--matrix needs a value: M"},
        {{"decisive", "a.ach", "--threshold", "three"},
         "--threshold needs a number, not \"three\""},
        {{"decisive", "a.ach", "--threshold=1e999"}, "--threshold needs a number, not \"1e999\""},
        {{"decisive", "a.ach", "--threshold=nan"}, "--threshold needs a number, not \"nan\""},
        {{"convert", "a.ach", "-", "--to", "xml"}, "--to must be ach|achz, not \"xml\""},
        {{"convert", "a.ach"}, "convert needs IN OUT"},
        {{"commands", "x"}, "commands does not take \"x\""},
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.words);
        // Fatal, because the next line reads error(), which has a meaning only when parsing
        // failed.
        ASSERT_FALSE(parsed.ok()) << fmt::format("{}", fmt::join(c.words, " "));
        EXPECT_EQ(parsed.error().reason, c.reason);
    }
}

TEST(HelpAndManualPage, NameEveryVerbAndOptionOfTheTable) {
    // A made-up version, which must turn up in the page's title; this shows that the page uses its
    // argument and not the built-in product version.
    const std::string manual = manualPage("9.8.7");
    const std::string overall = helpText(nullptr);
    // Driven by the table, so a new verb or option is covered without touching this test.
    for (const VerbSpec& verb : verbTable()) {
        const std::string own = helpText(&verb);
        EXPECT_TRUE(own.starts_with(usageText(&verb))) << verb.name;
        // The two spaces before and the one after keep a verb from being found inside a longer
        // word or in running text.
        EXPECT_NE(overall.find(fmt::format("  {} ", verb.name)), std::string::npos) << verb.name;
        EXPECT_NE(manual.find(fmt::format(".SS veradin\\-cli {}", verb.name)), std::string::npos)
            << verb.name;
        // --help is not among a verb's own options in the table, so the loop that follows would
        // not cover it.
        EXPECT_NE(own.find("  --help"), std::string::npos) << verb.name;
        for (const OptionSpec& option : verb.options) {
            EXPECT_NE(own.find(fmt::format("  --{}", option.name)), std::string::npos)
                << verb.name << " --" << option.name;
            // The manual page source writes a hyphen as \-, and the backslashes are doubled again
            // for C++.
            EXPECT_NE(manual.find(fmt::format(".B \\-\\-{}", option.name)), std::string::npos)
                << verb.name << " --" << option.name;
        }
    }
    EXPECT_NE(manual.find("\"Veradin 9.8.7\""), std::string::npos);
}

TEST(HelpAndManualPage, TheBuiltManualPageFormatsWithoutWarnings) {
    const std::string built = cli_test::readFileText(VERADIN_CLI_MAN);
    EXPECT_EQ(built, manualPage(veradin::kProductVersion));
    // What lintian runs on a manual page; any line it prints is a fault in the markup.
    EXPECT_EQ(cli_test::shellOutput(
                  fmt::format("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E "
                              "UTF-8 -l -Tutf8 -Z {} 2>&1 >/dev/null",
                              cli_test::quoted(VERADIN_CLI_MAN))),
              "");
}

// The words bash would offer after `line` (the word being completed last, maybe empty).
std::string complete(const std::string& line, const std::string& folder = "/nonexistent") {
    // Fills in the variables bash sets for a completion function, then prints the offers sorted on
    // one line. "veradin-cli sc" gives two words and index 1. A trailing space means a new word
    // has begun, so an empty one is added and the index moves on. The completion file is sourced
    // after the cd, so its path must be absolute. Doubled braces are fmt's way to write one.
    const std::string script = fmt::format(
        "cd {} 2>/dev/null; source {}; COMP_WORDS=({}); COMP_CWORD=$((${{#COMP_WORDS[@]}} - 1)); "
        "[[ {} == *' ' ]] && {{ COMP_WORDS+=(''); COMP_CWORD=$((COMP_CWORD + 1)); }}; "
        "_veradin_cli; printf '%s\\n' \"${{COMPREPLY[@]}}\" | sort | tr '\\n' ' '",
        cli_test::quoted(folder), cli_test::quoted(VERADIN_CLI_COMPLETION), line,
        cli_test::quoted(line));
    return cli_test::shellOutput("bash -c " + cli_test::quoted(script));
}

TEST(BashCompletion, OffersEachVerbsOptionsFromTheTable) {
    std::string verbs;
    for (const VerbSpec& verb : verbTable()) {
        verbs += fmt::format("{} ", verb.name);
        // Added by hand because the table does not list it with the verbs' options.
        std::vector<std::string> options{"--help"};
        for (const OptionSpec& option : verb.options) {
            options.push_back(fmt::format("--{}", option.name));
        }
        // complete() sorts its offers, so the expected names are sorted too and their order in the
        // table does not count.
        std::sort(options.begin(), options.end());
        EXPECT_EQ(complete(fmt::format("veradin-cli {} x.ach --", verb.name)),
                  fmt::format("{} ", fmt::join(options, " ")))
            << verb.name;
    }
    EXPECT_EQ(complete("veradin-cli convert a.ach - --to "), "ach achz ");
    EXPECT_EQ(complete("veradin-cli sc"), "score ");
    // The program may also be called by its full path, and after call the names of commands are
    // offered.
    EXPECT_EQ(complete(std::string(VERADIN_CLI) + " call save_pro"), "save_project ");
    // The empty second word stands for a press of Tab after the space. Each verb is searched for,
    // not compared as a whole list, so other offers may stand beside them.
    const std::string first = complete("veradin-cli ");
    for (const VerbSpec& verb : verbTable()) {
        EXPECT_NE(first.find(fmt::format("{} ", verb.name)), std::string::npos) << verb.name;
    }
}

// Adds nothing to the base but a suite name: GoogleTest does not let TEST and TEST_F share one,
// and this test needs the folder dir_.
class CompletionFiles : public cli_test::Cli {};

TEST_F(CompletionFiles, OffersDocumentsAndFoldersOnly) {
    // Empty files will do, as completion goes by their names. b.ACHZ checks that capitals are
    // accepted, and notes.txt must be left out.
    for (const char* name : {"a.ach", "b.ACHZ", "notes.txt"}) {
        std::ofstream(dir_ / name) << "";
    }
    std::filesystem::create_directory(dir_ / "cases");
    EXPECT_EQ(complete("veradin-cli score ", dir_.string()), "a.ach b.ACHZ cases ");
    // The second operand of convert is completed in the same way as the first.
    EXPECT_EQ(complete("veradin-cli convert a.ach ", dir_.string()), "a.ach b.ACHZ cases ");
}

} // namespace
