#pragma once

// The one table of veradin-cli's verbs and options. The command-line parser, every --help
// text and the manual page are all written from it, so they cannot drift apart.

#include "document/result.hpp"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veradin::cli {

enum class OptionKind {
    flag,   // no value
    text,   // any text
    number, // a finite decimal number
    choice, // one of the words of `value`, separated by '|'
};

struct OptionSpec {
    std::string_view name;  // without the two dashes
    std::string_view value; // the value's placeholder in usage lines; empty for a flag
    OptionKind kind = OptionKind::flag;
    std::string_view help;
};

struct VerbSpec {
    std::string_view name;
    std::string_view operands; // as the usage line shows them
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;
    std::string_view summary;     // one line, for the list of verbs
    std::string_view description; // a paragraph, for the verb's --help and the manual page
    std::span<const OptionSpec> options;
};

std::span<const VerbSpec> verbTable();
const VerbSpec* findVerb(std::string_view name);

// A parsed command line. Without a verb it asked for the overall --help or --version.
struct Invocation {
    const VerbSpec* verb = nullptr;
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> options; // name → value ("" for a flag)

    bool has(std::string_view option) const { return options.contains(option); }
    std::optional<std::string> value(std::string_view option) const;
};

// What was wrong with a command line, and for which verb (null: before a verb was known).
struct UsageError {
    std::string reason; // empty when there was nothing at all to run
    const VerbSpec* verb = nullptr;
};

// `arguments` are the words after the program's name.
Result<Invocation, UsageError> parseCommandLine(std::span<const std::string_view> arguments);

// "usage: veradin-cli score FILE [--matrix M] [--json]"; every verb's line for null.
std::string usageText(const VerbSpec* verb);
// The full --help text of a verb, or of the program for null.
std::string helpText(const VerbSpec* verb);
// The manual page veradin-cli(1) in man(7) markup.
std::string manualPage(std::string_view version);

} // namespace veradin::cli
