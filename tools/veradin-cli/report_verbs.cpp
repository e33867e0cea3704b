// info, score, decisive and robustness: a document's matrices, their scores, their decisive
// rows and how many ratings would change the lead.

#include "document_input.hpp"
#include "verbs.hpp"

#include "document/json_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace veradin::cli {

namespace {

// The window's texts that the reports repeat.
constexpr std::string_view kNoMatrix = "This project has no matrix.";
constexpr std::string_view kNoDecisive = "No single row changes the leading hypothesis.";
constexpr double kDefaultThresholdDb = 3;

struct MatrixAnswer {
    std::size_t index = 0;
    std::string json; // the command's result, exactly as it gave it
};

const std::string& text(const JsonValue& object, std::string_view key) {
    return object.find(key)->asString();
}

const JsonArray& array(const JsonValue& object, std::string_view key) {
    return object.find(key)->asArray();
}

double number(const JsonValue* value) {
    return value != nullptr && value->isNumber() ? value->asDouble() : NAN;
}

std::optional<std::size_t> index(const JsonValue* value, std::size_t size) {
    if (value == nullptr || !value->isNumber()) {
        return std::nullopt;
    }
    const double i = value->asDouble();
    return i >= 0 && i < static_cast<double>(size) ? std::optional(static_cast<std::size_t>(i))
                                                   : std::nullopt;
}

// "E12" for the row whose number is 12; a row the matrix does not have by its position.
std::string evidenceLabel(const JsonValue& matrix, const JsonValue* row) {
    const JsonArray& evidence = array(matrix, "evidence");
    if (auto i = index(row, evidence.size())) {
        return "E" + printable(text(evidence[*i], "number"));
    }
    return fmt::format("E{}", row != nullptr && row->isNumber() ? row->asDouble() + 1 : 0);
}

// Opens FILE and asks `command` about each chosen matrix, with `extra` arguments beside it.
Result<std::pair<OpenedDocument, std::vector<MatrixAnswer>>, Failure>
askAboutMatrices(CommandSession& session, const Invocation& invocation, std::string_view command,
                 const JsonObject& extra = {}) {
    auto document = openDocument(session, invocation.operands.at(0));
    if (!document) {
        return std::move(document).takeError();
    }
    auto chosen = selectMatrices(document.value(), invocation.value("matrix"));
    if (!chosen) {
        return std::move(chosen).takeError();
    }
    std::vector<MatrixAnswer> answers;
    for (std::size_t i : chosen.value()) {
        // The matrix is lent to the call and taken back: a large one is costly to copy.
        JsonValue& matrix = document.value().matrices()[i];
        JsonValue args(JsonObject{});
        auto& members = std::get<JsonObject>(args.storage());
        members.emplace_back("matrix", std::move(matrix)); // a braced list would copy it
        members.insert(members.end(), extra.begin(), extra.end());
        auto outcome = session.call(command, args);
        matrix = std::move(members.front().second);
        if (!outcome) {
            return std::move(outcome).takeError();
        }
        answers.push_back(MatrixAnswer{i, std::move(outcome).value().text});
    }
    return std::pair{std::move(document).value(), std::move(answers)};
}

// [{"matrix": NAME, KEY: RESULT}, ...] with each result as the command wrote it.
std::string answersJson(const OpenedDocument& document, const std::vector<MatrixAnswer>& answers,
                        std::string_view key) {
    std::string out = "[";
    for (const auto& answer : answers) {
        out += fmt::format("{}{{\"matrix\":{},\"{}\":{}}}", out.size() > 1 ? "," : "",
                           quotedJson(text(document.matrices()[answer.index], "name")), key,
                           answer.json);
    }
    return out + "]\n";
}

// One block per matrix under its heading, blocks apart by a blank line.
template <typename Block>
std::string humanReport(const OpenedDocument& document, const std::vector<MatrixAnswer>& answers,
                        const Style& style, Block block) {
    if (document.matrices().empty()) {
        return fmt::format("{}\n", kNoMatrix);
    }
    std::string out;
    for (const auto& answer : answers) {
        const JsonValue& matrix = document.matrices()[answer.index];
        auto result = parseJson(answer.json);
        out += fmt::format("{}{}\n", out.empty() ? "" : "\n",
                           style.heading(fmt::format("Matrix {}: {}", answer.index + 1,
                                                     printable(text(matrix, "name")))));
        out += block(matrix, result.ok() ? result.value() : JsonValue());
    }
    return out;
}

std::string scoreBlock(const JsonValue& matrix, const JsonValue& scores) {
    const JsonArray& hypotheses = array(matrix, "hypotheses");
    const JsonArray empty;
    auto list = [&](std::string_view key) -> const JsonArray& {
        const JsonValue* value = scores.isObject() ? scores.find(key) : nullptr;
        return value != nullptr && value->isArray() ? value->asArray() : empty;
    };
    auto at = [](const JsonArray& values, std::size_t i) {
        return i < values.size() ? &values[i] : nullptr;
    };
    TextTable ranking({{"Rank", TextTable::Align::right},
                       {"Weight (dB)", TextTable::Align::right},
                       {"Relative (dB)", TextTable::Align::right},
                       {"Inconsistency", TextTable::Align::right},
                       {"Weighted", TextTable::Align::right},
                       {"Hypothesis", TextTable::Align::left}});
    const JsonArray& order = list("order");
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        const auto h = index(&order[rank], hypotheses.size());
        if (!h) {
            continue;
        }
        ranking.add({std::to_string(rank + 1), formatDecibans(number(at(list("absolute"), *h))),
                     formatDecibans(number(at(list("relative"), *h))),
                     formatPlainNumber(number(at(list("legacy"), *h))),
                     formatPlainNumber(number(at(list("legacyWeighted"), *h))),
                     printable(text(hypotheses[*h], "name"))});
    }

    // Most diagnostic first; equal rows keep their document order, as in the window.
    const JsonArray& evidence = array(matrix, "evidence");
    const JsonArray& diagnosticity = list("diagnosticity");
    auto spread = [&](std::size_t row) {
        const double value = number(at(diagnosticity, row));
        return std::isfinite(value) ? value : 0.0;
    };
    std::vector<std::size_t> rows(evidence.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return spread(a) > spread(b); });
    TextTable byDiagnosticity({{"Diagnosticity (dB)", TextTable::Align::right},
                               {"Row", TextTable::Align::left},
                               {"Evidence", TextTable::Align::left}});
    for (std::size_t row : rows) {
        const JsonValue position(JsonValue::Storage(static_cast<std::uint64_t>(row)));
        byDiagnosticity.add({formatDecibans(number(at(diagnosticity, row))),
                             evidenceLabel(matrix, &position),
                             printable(text(evidence[row], "name"))});
    }
    return ranking.render(2) + '\n' + byDiagnosticity.render(2);
}

std::string decisiveBlock(const JsonValue& matrix, const JsonValue& carrying) {
    const JsonArray& hypotheses = array(matrix, "hypotheses");
    const JsonValue* rows = carrying.isObject() ? carrying.find("rows") : nullptr;
    std::string out;
    for (const JsonValue& entry :
         rows != nullptr && rows->isArray() ? rows->asArray() : JsonArray{}) {
        const auto leader = index(entry.find("leader"), hypotheses.size());
        const JsonValue* flips = entry.find("flips");
        out += fmt::format(
            "  Without {}, {} leads by {} dB.{}\n", evidenceLabel(matrix, entry.find("row")),
            leader ? printable(text(hypotheses[*leader], "name")) : "",
            formatDecibans(number(entry.find("margin"))),
            flips != nullptr && flips->isBool() && flips->asBool() ? " (changes the leader)" : "");
    }
    if (!out.empty()) {
        return out;
    }
    const JsonValue* smallest = carrying.isObject() ? carrying.find("smallestMargin") : nullptr;
    if (smallest == nullptr || !smallest->isArray() || smallest->asArray().size() != 2) {
        return fmt::format("  {}\n", kNoDecisive);
    }
    return fmt::format("  {} Smallest margin after removing {}: {} dB.\n", kNoDecisive,
                       evidenceLabel(matrix, &smallest->asArray()[0]),
                       formatDecibans(number(&smallest->asArray()[1])));
}

// "very unexpected" for veryUnexpected: the window's rating label in running text.
std::string ratingText(const JsonValue* value) {
    static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
        {"veryUnexpected", "very unexpected"}, {"unexpected", "unexpected"},
        {"noBearing", "no bearing"},           {"expected", "expected"},
        {"veryExpected", "very expected"},
    };
    const std::string_view name =
        value != nullptr && value->isString() ? std::string_view(value->asString()) : "";
    for (const auto& [key, label] : kLabels) {
        if (key == name) {
            return std::string(label);
        }
    }
    return "not applicable";
}

std::string robustnessBlock(const JsonValue& matrix, const JsonValue& robustness) {
    const JsonArray& hypotheses = array(matrix, "hypotheses");
    auto hypothesisName = [&](const JsonValue* value) {
        const auto h = index(value, hypotheses.size());
        return h ? printable(text(hypotheses[*h], "name")) : std::string();
    };
    const JsonValue* leader = robustness.isObject() ? robustness.find("leader") : nullptr;
    if (!index(leader, hypotheses.size())) {
        return "  No hypothesis leads.\n";
    }
    std::string out = fmt::format("  {} leads.\n", hypothesisName(leader));
    const JsonValue* challengers = robustness.find("challengers");
    for (const JsonValue& challenger :
         challengers != nullptr && challengers->isArray() ? challengers->asArray() : JsonArray{}) {
        const std::string behind =
            fmt::format("  {} ({} dB behind)", hypothesisName(challenger.find("hypothesis")),
                        formatDecibans(number(challenger.find("behindDb"))));
        const JsonValue* fewest = challenger.find("ratingsToOvertake");
        if (fewest == nullptr || !fewest->isNumber()) {
            out += behind + ": no change of ratings in the two columns puts it ahead.\n";
            continue;
        }
        const double count = fewest->asDouble();
        out += fmt::format("{} would lead with {} rating{} changed:\n", behind, count,
                           count == 1 ? "" : "s");
        const JsonValue* changes = challenger.find("changes");
        for (const JsonValue& change :
             changes != nullptr && changes->isArray() ? changes->asArray() : JsonArray{}) {
            out += fmt::format("    {} under {}: {} -> {}\n",
                               evidenceLabel(matrix, change.find("evidence")),
                               hypothesisName(change.find("hypothesis")),
                               ratingText(change.find("from")), ratingText(change.find("to")));
        }
    }
    return out;
}

std::string infoJson(const OpenedDocument& document) {
    JsonWriter out;
    out.beginObject();
    out.key("path");
    out.string(document.path);
    out.key("matrices");
    out.beginArray();
    for (const JsonValue& matrix : document.matrices()) {
        out.beginObject();
        out.key("name");
        out.string(text(matrix, "name"));
        out.key("hypotheses");
        out.integer(static_cast<std::int64_t>(array(matrix, "hypotheses").size()));
        out.key("evidence");
        out.integer(static_cast<std::int64_t>(array(matrix, "evidence").size()));
        out.key("ratingsQuestion");
        out.string(text(matrix, "ratingsQuestion"));
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return out.take() + '\n';
}

std::string infoText(const OpenedDocument& document, const Style& style) {
    const JsonArray& matrices = document.matrices();
    const std::size_t count = matrices.size();
    std::string out = style.heading(fmt::format(
        "{}: {}", printable(document.path),
        count == 0 ? "no matrix" : fmt::format("{} matri{}", count, count == 1 ? "x" : "ces")));
    out += '\n';
    if (count == 0) {
        return out;
    }
    TextTable table({{"#", TextTable::Align::right},
                     {"Hypotheses", TextTable::Align::right},
                     {"Evidence", TextTable::Align::right},
                     {"Ratings", TextTable::Align::left},
                     {"Matrix", TextTable::Align::left}});
    for (std::size_t i = 0; i < count; ++i) {
        const JsonValue& matrix = matrices[i];
        table.add({std::to_string(i + 1), std::to_string(array(matrix, "hypotheses").size()),
                   std::to_string(array(matrix, "evidence").size()),
                   text(matrix, "ratingsQuestion") == "expectedness" ? "expectedness" : "legacy",
                   printable(text(matrix, "name"))});
    }
    return out + table.render(2);
}

VerbError failed(Failure failure) {
    return VerbError{std::move(failure.text)};
}

// A verb that asks `command` about each chosen matrix: the answers as JSON under `key`, or
// each matrix's `block` of text.
template <typename Block>
VerbOutcome matrixReport(CommandSession& session, const Invocation& invocation, const Style& style,
                         std::string_view command, std::string_view key, Block block,
                         const JsonObject& extra = {}) {
    auto asked = askAboutMatrices(session, invocation, command, extra);
    if (!asked) {
        return failed(std::move(asked).takeError());
    }
    const auto& [document, answers] = asked.value();
    return invocation.has("json") ? answersJson(document, answers, key)
                                  : humanReport(document, answers, style, block);
}

} // namespace

VerbOutcome runInfo(CommandSession& session, const Invocation& invocation, const Style& style) {
    auto document = openDocument(session, invocation.operands.at(0));
    if (!document) {
        return failed(std::move(document).takeError());
    }
    return invocation.has("json") ? infoJson(document.value()) : infoText(document.value(), style);
}

VerbOutcome runScore(CommandSession& session, const Invocation& invocation, const Style& style) {
    return matrixReport(session, invocation, style, "score_matrix", "scores", scoreBlock);
}

VerbOutcome runDecisive(CommandSession& session, const Invocation& invocation, const Style& style) {
    const auto threshold = invocation.value("threshold");
    double thresholdDb = kDefaultThresholdDb;
    if (threshold) {
        // The option table let through only a finite number.
        std::from_chars(threshold->data(), threshold->data() + threshold->size(), thresholdDb);
    }
    return matrixReport(session, invocation, style, "carrying_rows", "decisive", decisiveBlock,
                        {{"thresholdDb", JsonValue(JsonValue::Storage(thresholdDb))}});
}

VerbOutcome runRobustness(CommandSession& session, const Invocation& invocation,
                          const Style& style) {
    return matrixReport(session, invocation, style, "lead_robustness", "robustness",
                        robustnessBlock);
}

} // namespace veradin::cli
