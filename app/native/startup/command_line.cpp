#include "startup/command_line.hpp"

#include <fmt/format.h>

#include <array>

namespace veradin {
namespace {

enum class Flag { Help, Version, Automation };

struct Option {
    Flag flag;
    std::string_view shortName; // empty when there is none
    std::string_view longName;
    std::string_view help;
};

// The one table the parser and the help text both read.
constexpr std::array kOptions = {
    Option{Flag::Help, "-h", "--help", "Show this help and exit"},
    Option{Flag::Version, "", "--version", "Show the version and exit"},
    Option{Flag::Automation, "", "--automation",
           "Let WebKitWebDriver drive the main window (for tests)"},
};

const Option* findOption(std::string_view argument) {
    for (const auto& option : kOptions) {
        if (argument == option.longName ||
            (!option.shortName.empty() && argument == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

} // namespace

Status<CommandLine> parseCommandLine(std::span<const std::string> args) {
    CommandLine line;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (const auto& argument : args) {
        // A lone "-" is an operand, as it is for most tools.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            line.operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (const Option* option = findOption(argument); option == nullptr) {
            return Failure{fmt::format("veradin: unknown option {}", argument)};
        } else {
            help = help || option->flag == Flag::Help;
            version = version || option->flag == Flag::Version;
            line.automation = line.automation || option->flag == Flag::Automation;
        }
    }
    if (help) {
        line.action = CommandLine::Action::Help;
    } else if (version) {
        line.action = CommandLine::Action::Version;
    }
    return line;
}

std::string helpText(std::string_view version) {
    std::string text = fmt::format("Usage: veradin [OPTION...] [DOCUMENT.ach|DOCUMENT.achz]\n"
                                   "\n"
                                   "Veradin {}: the Analysis of Competing Hypotheses.\n"
                                   "Opens the document when one is given; when Veradin is "
                                   "already running,\n"
                                   "the running window opens it.\n"
                                   "\n"
                                   "Options:\n",
                                   version);
    for (const auto& option : kOptions) {
        std::string names = option.shortName.empty()
                                ? fmt::format("    {}", option.longName)
                                : fmt::format("{}, {}", option.shortName, option.longName);
        text += fmt::format("  {:<16}  {}\n", names, option.help);
    }
    return text;
}

std::string versionText(std::string_view version) {
    return fmt::format("Veradin {}\n", version);
}

} // namespace veradin
