// info, score, decisive, robustness, indicators and sources: a document's matrices, their
// scores, their decisive rows, how many ratings would change the lead, what the indicators to
// watch would do if seen and which sources the lead rests on.

#include "document_input.hpp"
#include "verbs.hpp"

#include "commands/scoring.hpp"
#include "document/json_writer.hpp"
#include "score/score_json.hpp"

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
constexpr std::string_view kNoIndicators =
    "No indicators to watch. Mark a row \"Watch for this\" to see what seeing it would do.";
// Used by runDecisive when the command line gives no threshold option.
constexpr double kDefaultThresholdDb = 3;

// "E12" for the row whose number is 12.
std::string evidenceLabel(const Matrix& matrix, std::size_t row) {
    // The row's number is text from the document, so it passes through printable like a name; at()
    // throws for a row outside the matrix.
    return fmt::format("E{}", printable(matrix.evidence.at(row).number));
}

// `h` is the hypothesis's position in the document, not its rank, so callers must translate a rank
// through ScoreResult::order first.
std::string hypothesisName(const Matrix& matrix, std::size_t h) {
    return printable(matrix.hypotheses.at(h).name);
}

std::string scoreBlock(const Matrix& matrix, const ScoreResult& scores) {
    TextTable ranking({{"Rank", TextTable::Align::right},
                       {"Weight (dB)", TextTable::Align::right},
                       {"Relative (dB)", TextTable::Align::right},
                       {"Inconsistency", TextTable::Align::right},
                       {"Weighted", TextTable::Align::right},
                       {"Hypothesis", TextTable::Align::left}});
    for (std::size_t rank = 0; rank < scores.order.size(); ++rank) {
        const std::size_t h = scores.order[rank];
        ranking.add({std::to_string(rank + 1), formatDecibans(scores.absolute.at(h)),
                     formatDecibans(scores.relative.at(h)), formatPlainNumber(scores.legacy.at(h)),
                     formatPlainNumber(scores.legacyWeighted.at(h)), hypothesisName(matrix, h)});
    }

    // Most diagnostic first; equal rows keep their document order, as in the window.
    auto spread = [&](std::size_t row) {
        const double value = scores.diagnosticity.at(row);
        return std::isfinite(value) ? value : 0.0;
    };
    // Indicators count in no score: they have no diagnosticity and are not listed.
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < matrix.evidence.size(); ++row) {
        if (!matrix.evidence[row].indicator) {
            rows.push_back(row);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return spread(a) > spread(b); });
    TextTable byDiagnosticity({{"Diagnosticity (dB)", TextTable::Align::right},
                               {"Row", TextTable::Align::left},
                               {"Evidence", TextTable::Align::left}});
    for (std::size_t row : rows) {
        byDiagnosticity.add({formatDecibans(scores.diagnosticity.at(row)),
                             evidenceLabel(matrix, row), printable(matrix.evidence[row].name)});
    }
    return ranking.render(2) + '\n' + byDiagnosticity.render(2);
}

std::string decisiveBlock(const Matrix& matrix, const DecisiveRowsResult& decisive) {
    std::string out;
    for (const DecisiveRow& entry : decisive.rows) {
        out +=
            fmt::format("  Without {}, {} leads by {} dB.{}\n", evidenceLabel(matrix, entry.row),
                        entry.leader ? hypothesisName(matrix, *entry.leader) : "",
                        formatDecibans(entry.margin), entry.flips ? " (changes the leader)" : "");
    }
    if (!out.empty()) {
        return out;
    }
    if (!decisive.smallestMargin) {
        return fmt::format("  {}\n", kNoDecisive);
    }
    return fmt::format("  {} Smallest margin after removing {}: {} dB.\n", kNoDecisive,
                       evidenceLabel(matrix, decisive.smallestMargin->row),
                       formatDecibans(decisive.smallestMargin->margin));
}

// "very unexpected" for veryUnexpected: the window's rating label in running text.
std::string_view ratingText(Rating rating) {
    // In the order of Rating.
    static constexpr std::string_view kLabels[] = {"very unexpected", "unexpected", "no bearing",
                                                   "expected", "very expected"};
    // The enumerator's value is the index, unchecked. Reordering Rating or adding an enumerator
    // needs the same change here, since the compiler will not notice a mismatch.
    return kLabels[static_cast<std::size_t>(rating)];
}

// Names the leader, then gives each challenger in the order received, with the rating changes that
// would put it ahead.
std::string robustnessBlock(const Matrix& matrix, const LeadRobustness& robustness) {
    // Without a leader there is nobody to overtake, so the challengers are not looked at.
    if (!robustness.leader) {
        return "  No hypothesis leads.\n";
    }
    std::string out = fmt::format("  {} leads.\n", hypothesisName(matrix, *robustness.leader));
    for (const Challenger& challenger : robustness.challengers) {
        // Built before the branch because both outcomes open with the same words.
        const std::string behind =
            fmt::format("  {} ({} dB behind)", hypothesisName(matrix, challenger.hypothesis),
                        formatDecibans(challenger.behindDb));
        if (!challenger.ratingsToOvertake) {
            out += behind + ": no change of ratings in the two columns puts it ahead.\n";
            continue;
        }
        // The count comes from `ratingsToOvertake`, while the lines below come from `changes`;
        // nothing here checks that the two agree.
        const std::size_t count = *challenger.ratingsToOvertake;
        out += fmt::format("{} would lead with {} rating{} changed:\n", behind, count,
                           count == 1 ? "" : "s");
        for (const RatingChange& change : challenger.changes) {
            out +=
                fmt::format("    {} under {}: {} -> {}\n", evidenceLabel(matrix, change.evidence),
                            hypothesisName(matrix, change.hypothesis), ratingText(change.from),
                            ratingText(change.to));
        }
    }
    return out;
}

// "+1.2", "-0.4", "±0.0": a change of the lead as the window writes it.
std::string signedDecibans(double value) {
    const std::string magnitude = formatDecibans(std::fabs(value));
    if (magnitude == formatDecibans(0.0)) {
        return "±" + magnitude;
    }
    return (value < 0 ? "-" : "+") + magnitude;
}

std::string indicatorsBlock(const Matrix& matrix, const IndicatorsToWatch& watch) {
    std::string out;
    if (watch.indicators.empty()) {
        out += fmt::format("  {}\n", kNoIndicators);
    }
    for (const WatchedIndicator& entry : watch.indicators) {
        out += fmt::format("  {} {}\n", evidenceLabel(matrix, entry.evidence),
                           printable(matrix.evidence[entry.evidence].name));
        if (!entry.leader) {
            out += "    If seen: no hypothesis leads.\n";
        } else if (entry.changesLeader) {
            out +=
                fmt::format("    If seen: {} takes the lead by {} dB.\n",
                            hypothesisName(matrix, *entry.leader), formatDecibans(entry.marginDb));
        } else {
            out +=
                fmt::format("    If seen: {} still leads, by {} dB ({} dB).\n",
                            hypothesisName(matrix, *entry.leader), formatDecibans(entry.marginDb),
                            signedDecibans(entry.marginDb - watch.marginDb));
        }
    }
    if (const auto& separator = watch.separator) {
        const auto [leader, runnerUp] = separator->between;
        out += fmt::format("  An item very expected under {} and very unexpected under {}, of "
                           "high credibility and relevance, would {} {} ahead by {} dB.\n",
                           hypothesisName(matrix, runnerUp), hypothesisName(matrix, leader),
                           separator->leader == leader ? "leave" : "put",
                           hypothesisName(matrix, separator->leader),
                           formatDecibans(separator->marginDb));
    }
    return out;
}

// "1 row", "2 rows".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

std::string leadText(const Matrix& matrix, const std::optional<std::size_t>& leader,
                     double marginDb) {
    if (!leader) {
        return "no hypothesis leads";
    }
    return fmt::format("{} leads by {} dB", hypothesisName(matrix, *leader),
                       formatDecibans(marginDb));
}

std::string sourcesBlock(const Matrix& matrix, const DecisiveSourcesResult& result) {
    std::string out =
        result.sharedSources == 0
            ? std::string("  No two rows share a source link.\n")
            : fmt::format("  {} come from {}; counted once each, {}.\n",
                          counted(result.sharedRows, "row", "rows"),
                          counted(result.sharedSources, "shared source", "shared sources"),
                          leadText(matrix, result.countedOnce.leader, result.countedOnce.marginDb));
    for (const DecisiveSource& source : result.sources) {
        // A row without a link is named as "Which evidence is decisive?" names it.
        const std::string without =
            source.source.empty() ? evidenceLabel(matrix, source.evidence.front())
                                  : fmt::format("{} ({})", printable(source.source),
                                                counted(source.evidence.size(), "row", "rows"));
        out += fmt::format("  Without {}, {}.{}\n", without,
                           leadText(matrix, source.leader, source.marginDb),
                           source.changesLeader ? " (changes the leader)" : "");
    }
    return out;
}

// The path and the names are handed to the writer without printable, unlike in infoText, where
// control characters become spaces. A document without matrices gives an empty array.
std::string infoJson(const OpenedDocument& document) {
    JsonWriter out;
    out.beginObject();
    out.key("path");
    out.string(document.path);
    out.key("matrices");
    out.beginArray();
    for (const Matrix& matrix : document.project.matrices) {
        out.beginObject();
        out.key("name");
        out.string(matrix.name);
        out.key("hypotheses");
        out.integer(static_cast<std::int64_t>(matrix.hypotheses.size()));
        out.key("evidence");
        out.integer(static_cast<std::int64_t>(matrix.evidence.size()));
        out.key("ratingsQuestion");
        out.string(ratingsQuestionName(matrix.ratingsQuestion));
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return out.take() + '\n';
}

// Lists the matrices in document order under a heading with their count.
std::string infoText(const OpenedDocument& document, const Style& style) {
    const std::vector<Matrix>& matrices = document.project.matrices;
    const std::size_t count = matrices.size();
    // The stem "matri" takes "x" for 1 and "ces" for more, giving "1 matrix" and "2 matrices"; 0
    // has its own wording.
    std::string out = style.heading(fmt::format(
        "{}: {}", printable(document.path),
        count == 0 ? "no matrix" : fmt::format("{} matri{}", count, count == 1 ? "x" : "ces")));
    out += '\n';
    // Stopping here avoids a table that has headings but no rows.
    if (count == 0) {
        return out;
    }
    TextTable table({{"#", TextTable::Align::right},
                     {"Hypotheses", TextTable::Align::right},
                     {"Evidence", TextTable::Align::right},
                     {"Ratings", TextTable::Align::left},
                     {"Matrix", TextTable::Align::left}});
    for (std::size_t i = 0; i < count; ++i) {
        const Matrix& matrix = matrices[i];
        // Numbers start at 1, matching the "Matrix 1:" headings of matrixReport. Any question
        // other than expectedness is shown as legacy here, while the JSON uses
        // ratingsQuestionName.
        table.add(
            {std::to_string(i + 1), std::to_string(matrix.hypotheses.size()),
             std::to_string(matrix.evidence.size()),
             matrix.ratingsQuestion == RatingsQuestion::expectedness ? "expectedness" : "legacy",
             printable(matrix.name)});
    }
    return out + table.render(2);
}

// Turns the Failure of opening, selecting or computing into the error type that the verbs return.
VerbError failed(Failure failure) {
    return VerbError{std::move(failure.text)};
}

// A verb that computes `ask(matrix)` for each chosen matrix of FILE, with the scoring
// commands' own functions: the results as JSON under `key`, each exactly as the command
// writes it, or one `block` of text per matrix under its heading, blocks apart by a blank
// line.
template <typename Answer, typename Ask>
VerbOutcome matrixReport(const Invocation& invocation, const Style& style, std::string_view key,
                         Ask ask, std::string (*block)(const Matrix&, const Answer&)) {
    // at() throws without a first operand, so the verb's table entry has to demand one.
    auto document = openDocument(invocation.operands.at(0));
    if (!document) {
        return failed(std::move(document).takeError());
    }
    // Yields positions in the document's matrix list. It runs before the check for an empty
    // document, so a selection that fails is reported instead of that sentence.
    auto chosen = selectMatrices(document.value(), invocation.value("matrix"));
    if (!chosen) {
        return failed(std::move(chosen).takeError());
    }
    // A reference into `document`, which therefore has to stay alive until the loop has finished.
    const std::vector<Matrix>& matrices = document.value().project.matrices;
    const bool json = invocation.has("json");
    // Only the text report gets the sentence; JSON goes on, so that its reader still receives an
    // array.
    if (!json && matrices.empty()) {
        return fmt::format("{}\n", kNoMatrix);
    }
    JsonWriter out;
    out.beginArray();
    std::string text;
    for (std::size_t i : chosen.value()) {
        const Matrix& matrix = matrices[i];
        // One failure discards what was gathered for earlier matrices: output is returned only at
        // the end, so no partial report appears.
        Status<Answer> answer = ask(matrix);
        if (!answer) {
            return failed(std::move(answer).takeError());
        }
        // The type of Answer picks the writeJson overload, so a new report needs one for its
        // result.
        if (json) {
            out.beginObject();
            out.key("matrix");
            out.string(matrix.name);
            out.key(key);
            writeJson(out, answer.value());
            out.endObject();
        } else {
            // `i` is the position in the document, so choosing just the second matrix still prints
            // "Matrix 2". The empty check puts a blank line before each block but the first.
            text += fmt::format(
                "{}{}\n", text.empty() ? "" : "\n",
                style.heading(fmt::format("Matrix {}: {}", i + 1, printable(matrix.name))));
            text += block(matrix, answer.value());
        }
    }
    out.endArray();
    return json ? out.take() + '\n' : text;
}

} // namespace

// Does not go through matrixReport, because it computes nothing per matrix and takes no selection.
VerbOutcome runInfo(const Invocation& invocation, const Style& style) {
    auto document = openDocument(invocation.operands.at(0));
    if (!document) {
        return failed(std::move(document).takeError());
    }
    return invocation.has("json") ? infoJson(document.value()) : infoText(document.value(), style);
}

// Answer is deduced from the second parameter of scoreBlock, not from scoreMatrix, so the block's
// signature fixes the type that the result must have.
VerbOutcome runScore(const Invocation& invocation, const Style& style) {
    return matrixReport(invocation, style, "scores", scoreMatrix, scoreBlock);
}

VerbOutcome runDecisive(const Invocation& invocation, const Style& style) {
    const auto threshold = invocation.value("threshold");
    double thresholdDb = kDefaultThresholdDb;
    if (threshold) {
        // The option table let through only a finite number.
        std::from_chars(threshold->data(), threshold->data() + threshold->size(), thresholdDb);
    }
    return matrixReport(
        invocation, style, "decisive",
        [&](const Matrix& matrix) { return decisiveRows(matrix, thresholdDb); }, decisiveBlock);
}

VerbOutcome runRobustness(const Invocation& invocation, const Style& style) {
    return matrixReport(invocation, style, "robustness", leadRobustness, robustnessBlock);
}

VerbOutcome runIndicators(const Invocation& invocation, const Style& style) {
    return matrixReport(invocation, style, "indicators", watchIndicators, indicatorsBlock);
}

VerbOutcome runSources(const Invocation& invocation, const Style& style) {
    return matrixReport(invocation, style, "sources", decisiveSources, sourcesBlock);
}

} // namespace veradin::cli
