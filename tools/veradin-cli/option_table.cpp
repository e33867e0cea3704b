#include "option_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace veradin::cli {

namespace {

constexpr OptionSpec kMatrix{"matrix", "M", OptionKind::text,
                             "Only the matrix with this exact name or, failing that, this "
                             "1-based number. Without it every matrix is reported, in document "
                             "order."};
constexpr OptionSpec kJson{"json", "", OptionKind::flag,
                           "Print one JSON document holding, for each matrix, the command's own "
                           "result."};
// The default is only told here. The parser adds no entry for an option that was not given, so the
// verb itself must supply the 3.
constexpr OptionSpec kThreshold{"threshold", "DB", OptionKind::number,
                                "The lead in decibans below which a row counts as decisive; 3 "
                                "unless given."};
constexpr OptionSpec kForce{"force", "", OptionKind::flag, "Replace OUT when it exists."};
// The value text does double duty: it is shown in usage lines, and validValue splits it at each
// bar to get the accepted words.
constexpr OptionSpec kTo{"to", "ach|achz", OptionKind::choice,
                         "The format to write when OUT is - (standard output)."};

constexpr std::array kInfoOptions{
    OptionSpec{"json", "", OptionKind::flag,
               "Print one JSON document: the path, and each matrix's name, numbers of "
               "hypotheses and evidence rows, and ratingsQuestion."}};
constexpr std::array kScoreOptions{kMatrix, kJson};
constexpr std::array kDecisiveOptions{kMatrix, kThreshold, kJson};
constexpr std::array kRobustnessOptions{kMatrix, kJson};
constexpr std::array kIndicatorsOptions{kMatrix, kJson};
constexpr std::array kSourcesOptions{kMatrix, kJson};
constexpr std::array kConvertOptions{kForce, kTo};
constexpr std::array kTeamOptions{
    OptionSpec{"matrix", "M", OptionKind::text,
               "Only the matrix of YOURS with this exact name or, failing that, this 1-based "
               "number; each copy's matrix of the same name, or else in the same place, is "
               "compared with it. Without it every matrix of YOURS is compared, in document "
               "order."},
    OptionSpec{"json", "", OptionKind::flag,
               "Print one JSON document holding, for each matrix, compare_copies's own "
               "result."}};

constexpr std::array kVerbs{
    VerbSpec{"info", "FILE", 1, 1, "list a document's matrices and their sizes",
             "Lists the matrices of FILE in document order with their numbers of hypotheses and "
             "evidence rows, and whether their ratings are legacy ones (entered as consistent or "
             "inconsistent and not yet reviewed) or say how expected each item is.",
             kInfoOptions},
    VerbSpec{"score", "FILE", 1, 1, "score a document's matrices as the window does",
             "For each matrix: the hypotheses in rank order with their weight of evidence and "
             "their score relative to the leader, in decibans with one decimal, their "
             "Inconsistency Score and Weighted Inconsistency; then the evidence rows by "
             "diagnosticity. The numbers come from the same code as the window's.",
             kScoreOptions},
    VerbSpec{"decisive", "FILE", 1, 1, "list the evidence the lead depends on",
             "For each matrix, the rows that \"Which evidence is decisive?\" lists in the window: "
             "each row without which another hypothesis would lead, or the leader would lead by "
             "less than the threshold.",
             kDecisiveOptions},
    VerbSpec{"robustness", "FILE", 1, 1, "how many ratings would change the lead",
             "For each matrix, the leading hypothesis and, for every other hypothesis, the "
             "fewest ratings that would have to be different for it to lead, with those "
             "changes: the leader's ratings made very unexpected and the challenger's very "
             "expected.",
             kRobustnessOptions},
    VerbSpec{"indicators", "FILE", 1, 1, "what seeing each indicator would do to the lead",
             "For each matrix, what \"What would change the picture?\" lists in the window: for "
             "each indicator (a row marked \"Watch for this\", rated as it would be if seen and "
             "counted in no score until it is), who would lead if it were seen and by how much, "
             "those that change the leader first; then the strongest single item that could "
             "come between the leader and the runner-up.",
             kIndicatorsOptions},
    VerbSpec{"sources", "FILE", 1, 1, "which sources the lead rests on",
             "For each matrix, what \"Which sources does the lead rest on?\" shows in the "
             "window. Rows with the same source link (compared without the spaces around it, "
             "the case of its scheme and host, and a trailing slash) share a source; a row "
             "without a link is a source of its own. It says how many rows share a source and "
             "who leads when each source counts once (each of its k rows at 1/k of its weight); "
             "then who leads without all the rows of each shared source, and of each single row "
             "without which another hypothesis would lead or the leader would lead by less than "
             "3 dB. Sources that change the leader come first, then the smallest leads.",
             kSourcesOptions},
    VerbSpec{"convert", "IN OUT", 2, 2, "write a document as .ach or .achz",
             "Reads IN and writes OUT as an .ach or .achz document, by OUT's extension as Save "
             "chooses it. OUT is replaced in one step, so a failure never leaves part of it. OUT "
             "must not exist unless --force is given, and must never be IN itself, also through "
             "a link. IN may be - for standard input; OUT may be - for standard output, with --to "
             "naming the format.",
             kConvertOptions},
    VerbSpec{"team", "YOURS OTHER...", 2, std::numeric_limits<std::size_t>::max(),
             "compare analysts' copies of one document",
             "Compares YOURS with the copies of it that other analysts rated, each named by its "
             "file name without the extension. Hypotheses and evidence rows are lined up by the "
             "identity Veradin gives them or, where a document has none, by exact name. For "
             "each matrix: the share of cells the team agrees on (a cell is disputed when two "
             "ratings are two or more levels apart, or one is not applicable and another is "
             "not) and each copy's share rated as yours; each analyst's leading hypothesis; the "
             "team's ranking, by the mean of the analysts' weights of evidence, beside each "
             "analyst's weights; the disputed cells whose outcome changes the team's leader or "
             "brings its lead under 3 dB, with every analyst's rating and the team's leader "
             "for each rating given; and what is only in a copy. A copy that cannot be read is "
             "named with its message and the run fails. YOURS or one OTHER may be - for standard "
             "input.",
             kTeamOptions},
    VerbSpec{"call",
             "COMMAND [JSON-ARGS | -]",
             1,
             2,
             "run one of the application's commands",
             "Runs COMMAND with a JSON object of arguments (- reads it from standard input) and "
             "prints its JSON result. A command that needs a window fails with a line saying so.",
             {}},
    VerbSpec{"commands",
             "",
             0,
             0,
             "list the commands that call runs",
             "Lists the names of the commands that call can run, one a line.",
             {}},
};

constexpr std::string_view kProgram = "veradin-cli";
constexpr std::string_view kPurpose =
    "Reads Veradin documents (.ach and .achz files of the Analysis of Competing Hypotheses) "
    "and reports on them with the same code as the application's window.";
constexpr std::string_view kFileNote = "FILE may be - for standard input.";
constexpr std::string_view kExitStatus =
    "0 on success; 1 when a document or command fails, with its one-line message on standard "
    "error; 2 for a usage error, with the usage line.";
constexpr std::string_view kColour = "Human output is coloured only when standard output is a "
                                     "terminal and NO_COLOR is not set.";

// Added to a verb's option list by helpText only. It is not in the verbs' own rows, since
// parseVerbWords looks for help before it matches options.
constexpr OptionSpec kHelp{"help", "", OptionKind::flag, "Show this help and exit."};
// These rows are for display in the help and the manual page. parseCommandLine compares the words
// itself, so a row added here is not accepted until it is handled there too.
constexpr std::array kGlobalOptions{
    OptionSpec{"help", "", OptionKind::flag,
               "Show this help and exit; after a verb, that verb's help."},
    OptionSpec{"version", "", OptionKind::flag, "Show the version and exit."},
};

// A hidden option: the build writes the manual page with it.
constexpr std::string_view kManualPage = "--manual-page";

bool isHelp(std::string_view word) {
    return word == "--help" || word == "-h";
}

// Every option is shown in brackets as optional; score gives "veradin-cli score FILE [--matrix M]
// [--json]".
std::string verbLine(const VerbSpec& verb) {
    std::string line = fmt::format("{} {}", kProgram, verb.name);
    if (!verb.operands.empty()) {
        line += fmt::format(" {}", verb.operands);
    }
    for (const auto& option : verb.options) {
        line += option.value.empty() ? fmt::format(" [--{}]", option.name)
                                     : fmt::format(" [--{} {}]", option.name, option.value);
    }
    return line;
}

std::string optionLabel(const OptionSpec& option) {
    return option.value.empty() ? fmt::format("--{}", option.name)
                                : fmt::format("--{} {}", option.name, option.value);
}

// `text` broken into lines of at most `width` columns, each after `indent` spaces.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width = 79) {
    std::string out;
    std::size_t column = 0;
    while (!text.empty()) {
        // Without a further space find returns npos, and the minimum makes the rest of the text
        // the last word. The same clamp below keeps remove_prefix from going past the end.
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // The column includes the indent, and the 1 is the space before the word. At column 70 a
        // word of 8 ends at 79 and stays; a word of 9 moves to the next line. A word wider than a
        // line is never split.
        if (column > 0 && column + 1 + word.size() > width) {
            out += '\n';
            column = 0;
        }
        if (column == 0) {
            out.append(indent, ' ');
            column = indent;
        } else {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out + '\n';
}

// A list of labels and their explanations, the explanations in one column.
template <typename Item, typename Label, typename Help>
std::string labelledList(std::span<const Item> items, Label label, Help help) {
    std::size_t width = 0;
    for (const auto& item : items) {
        width = std::max(width, label(item).size());
    }
    std::string out;
    for (const auto& item : items) {
        const std::string text = label(item);
        // The 4 is the two spaces before the label and the two after it. With "--matrix M" as the
        // widest label, 10 characters, explanations start after 14 columns. wrapped indents its
        // first line too, so that much is cut off and the label takes its place. An explanation
        // must not be empty, or the cut would start past the end of the body and throw.
        const std::string body = wrapped(help(item), width + 4);
        out += fmt::format("  {:<{}}  {}", text, width, body.substr(width + 4));
    }
    return out;
}

std::string optionList(std::span<const OptionSpec> options) {
    return labelledList(options, optionLabel, [](const OptionSpec& option) { return option.help; });
}

bool validValue(const OptionSpec& option, std::string_view value) {
    switch (option.kind) {
    case OptionKind::flag:
    case OptionKind::text:
        return true;
    case OptionKind::number: {
        double number = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        // The number must use up the whole value, so "3dB" is refused. from_chars also reads "inf"
        // and "nan", which isfinite keeps out. Only the form is checked: a negative number passes.
        return error == std::errc{} && end == value.data() + value.size() && std::isfinite(number);
    }
    case OptionKind::choice: {
        std::string_view words = option.value;
        // Takes one word at a time from a text such as "ach|achz" and compares it whole, so
        // neither "ac" nor an empty value matches.
        while (!words.empty()) {
            const std::size_t bar = std::min(words.find('|'), words.size());
            if (words.substr(0, bar) == value) {
                return true;
            }
            words.remove_prefix(std::min(bar + 1, words.size()));
        }
        return false;
    }
    }
    return false;
}

// Reads the words after the verb in one pass, stopping at the first one it must refuse. Options
// may stand before, between or after operands, so operands are only counted once all words are
// read.
Result<Invocation, UsageError> parseVerbWords(const VerbSpec& verb,
                                              std::span<const std::string_view> words) {
    // The error carries the verb, so main shows that verb's usage line and not the whole list.
    auto refuse = [&](std::string reason) { return UsageError{std::move(reason), &verb}; };
    Invocation invocation{&verb, {}, {}};
    // Help is looked for before anything is checked, so "score --wrong --help" shows the help and
    // not an error. It wins even where it stands as another option's value. After "--" the same
    // word is an ordinary operand.
    if (std::any_of(words.begin(), std::find(words.begin(), words.end(), "--"), isHelp)) {
        invocation.options.emplace("help", "");
        return invocation;
    }
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // A lone "-" names a standard stream, so it is an operand despite its dash. After "--"
        // every word is one, which lets a file name start with a dash.
        if (optionsEnded || word == "-" || !word.starts_with('-')) {
            invocation.operands.emplace_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Split at the first equals sign, so "--matrix=a=b" has the value "a=b". Without one,
        // substr takes the whole word as the name.
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const auto option =
            std::find_if(verb.options.begin(), verb.options.end(),
                         [&](const OptionSpec& o) { return name == fmt::format("--{}", o.name); });
        // Words with a single dash, such as "-x", end here as well, since table names are compared
        // with two dashes in front.
        if (option == verb.options.end()) {
            return refuse(fmt::format("{} has no option {}", verb.name, name));
        }
        // emplace would keep the first value and drop the second without a word, so a repeat is
        // refused.
        if (invocation.has(option->name)) {
            return refuse(fmt::format("{} is given twice", name));
        }
        std::string value;
        if (option->kind == OptionKind::flag) {
            if (equals != std::string_view::npos) {
                return refuse(fmt::format("{} takes no value", name));
            }
        } else if (equals != std::string_view::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            // The next word is taken whatever it looks like, so "--threshold -3" works and
            // "--matrix --json" asks for a matrix named "--json". Moving i on keeps the value from
            // being read again as an operand or option.
            value = words[++i];
        } else {
            return refuse(fmt::format("{} needs a value: {}", name, option->value));
        }
        // A flag arrives here with an empty value and always passes.
        if (!validValue(*option, value)) {
            return refuse(
                option->kind == OptionKind::number
                    ? fmt::format("{} needs a number, not \"{}\"", name, value)
                    : fmt::format("{} must be {}, not \"{}\"", name, option->value, value));
        }
        invocation.options.emplace(option->name, std::move(value));
    }
    const std::size_t count = invocation.operands.size();
    if (count < verb.minOperands) {
        return refuse(fmt::format("{} needs {}", verb.name, verb.operands));
    }
    if (count > verb.maxOperands) {
        // The index maxOperands is the first operand too many: score takes one, so its message
        // names the second.
        return refuse(fmt::format("{} does not take \"{}\"", verb.name,
                                  invocation.operands[verb.maxOperands]));
    }
    return invocation;
}

// Text for a line of man(7) markup: backslashes and dashes escaped, and a line that would
// start with a control character made literal.
std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // A bare dash may be typeset as a hyphen, which no longer matches when copied into a
            // shell; the escaped form stays a minus sign, so "--json" becomes two escaped dashes
            // and "json".
            out += "\\-";
        } else {
            out += c;
        }
    }
    // The inserted escape prints nothing but keeps the dot or quote from being read as a request.
    // Only the start of the text is guarded, so callers must pass text without line breaks.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

std::string roffOptions(std::span<const OptionSpec> options) {
    std::string out;
    for (const auto& option : options) {
        // The .TP request takes the next line as the label and the one after as its indented body,
        // so label and help must each stay on one line.
        out += fmt::format(".TP\n.B {}\n{}\n", roff(optionLabel(option)), roff(option.help));
    }
    return out;
}

} // namespace

std::span<const VerbSpec> verbTable() {
    return kVerbs;
}

// The pointer is into the constant table and stays valid for the whole run, so Invocation and
// UsageError can keep it.
const VerbSpec* findVerb(std::string_view name) {
    const auto verb = std::find_if(kVerbs.begin(), kVerbs.end(),
                                   [&](const VerbSpec& v) { return v.name == name; });
    return verb == kVerbs.end() ? nullptr : &*verb;
}

// Tells an option that is absent, which gives nothing, from one given with an empty value:
// "--matrix=" gives an empty string.
std::optional<std::string> Invocation::value(std::string_view option) const {
    const auto found = options.find(option);
    if (found == options.end()) {
        return std::nullopt;
    }
    return found->second;
}

Result<Invocation, UsageError> parseCommandLine(std::span<const std::string_view> arguments) {
    if (arguments.empty()) {
        // With no reason and no verb, main prints just the usage of all verbs.
        return UsageError{};
    }
    const std::string_view first = arguments.front();
    // These two count only as the first and sole word. After a verb, "--version" is refused as an
    // option that the verb does not have.
    for (const std::string_view global : {std::string_view("--version"), kManualPage}) {
        if (first == global) {
            if (arguments.size() > 1) {
                return UsageError{fmt::format("{} takes nothing more", first)};
            }
            // The two dashes are dropped so that main can ask for the option by its bare name. The
            // verb is null here, so main must deal with these options before it runs a verb.
            return Invocation{nullptr, {}, {{std::string(first.substr(2)), ""}}};
        }
    }
    if (isHelp(first)) {
        // Further words are ignored, so "--help score" shows the general help; "score --help"
        // shows the verb's.
        return Invocation{nullptr, {}, {{"help", ""}}};
    }
    const VerbSpec* verb = findVerb(first);
    if (verb == nullptr) {
        return UsageError{first.starts_with('-') ? fmt::format("unknown option {}", first)
                                                 : fmt::format("unknown verb \"{}\"", first)};
    }
    return parseVerbWords(*verb, arguments.subspan(1));
}

std::string usageText(const VerbSpec* verb) {
    if (verb != nullptr) {
        return fmt::format("usage: {}\n", verbLine(*verb));
    }
    std::string out;
    for (const auto& each : kVerbs) {
        // The seven spaces are as wide as "usage: ", so the later verbs line up under the first.
        out += fmt::format("{}{}\n", out.empty() ? "usage: " : "       ", verbLine(each));
    }
    return out + fmt::format("       {} --help | --version\n", kProgram);
}

std::string helpText(const VerbSpec* verb) {
    if (verb != nullptr) {
        // Copied because the table is constant and the help row has to be added at the end.
        std::vector<OptionSpec> options(verb->options.begin(), verb->options.end());
        options.push_back(kHelp);
        std::string out = usageText(verb) + '\n' + wrapped(verb->description, 0);
        // Looks for the word in the operand text of the row. convert has "IN OUT" and so gets no
        // note; its description explains "-" itself.
        if (verb->operands.find("FILE") != std::string_view::npos) {
            out += "\n" + wrapped(kFileNote, 0);
        }
        return out + "\nOptions:\n" + optionList(options);
    }
    std::string out = usageText(nullptr) + '\n' + wrapped(kPurpose, 0) + "\nVerbs:\n";
    out += labelledList(
        std::span<const VerbSpec>(kVerbs), [](const VerbSpec& v) { return std::string(v.name); },
        [](const VerbSpec& v) { return v.summary; });
    out += "\nOptions:\n" + optionList(kGlobalOptions) + '\n';
    // Joined before wrapping so that the sentences run on as one paragraph.
    out += wrapped(
        fmt::format("{} {} {} VERB --help tells more about a verb.", kFileNote, kColour, kProgram),
        0);
    return out + '\n' + wrapped(fmt::format("Exit status: {}", kExitStatus), 0);
}

std::string manualPage(std::string_view version) {
    std::string out =
        fmt::format(".TH VERADIN\\-CLI 1 \"\" \"Veradin {}\" \"User Commands\"\n", roff(version));
    out +=
        fmt::format(".SH NAME\n{} \\- read, score and convert Veradin documents\n", roff(kProgram));
    // Filling is off between .nf and .fi, so each verb keeps its own line in the synopsis.
    out += ".SH SYNOPSIS\n.nf\n";
    for (const auto& verb : kVerbs) {
        out += roff(verbLine(verb)) + '\n';
    }
    out += roff(fmt::format("{} --help | --version", kProgram)) + "\n.fi\n";
    out += fmt::format(".SH DESCRIPTION\n{}\n.PP\n{}\n", roff(kPurpose), roff(kFileNote));
    out += ".SH VERBS\n";
    for (const auto& verb : kVerbs) {
        out += fmt::format(".SS {}\n{}\n", roff(verbLine(verb)), roff(verb.description));
        if (!verb.options.empty()) {
            // The .RS and .RE pair sets the options in under their verb. Verbs without options,
            // such as call, get no empty block.
            out += ".RS\n" + roffOptions(verb.options) + ".RE\n";
        }
    }
    out += ".SH OPTIONS\n" + roffOptions(kGlobalOptions);
    out += fmt::format(".SH EXIT STATUS\n{}\n", roff(kExitStatus));
    out += fmt::format(".SH ENVIRONMENT\n.TP\n.B NO_COLOR\n{}\n", roff(kColour));
    // This text is markup already and skips roff, so a dash or backslash added to it must be
    // escaped by hand.
    out += ".TP\n.B XDG_DATA_HOME\nWhere call finds the application's settings, as the "
           "application does.\n";
    return out;
}

} // namespace veradin::cli
