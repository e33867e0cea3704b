#include "commands/scoring.hpp"

#include "score/score_engine.hpp"
#include "score/score_json.hpp"

namespace veradin {

void writeResult(JsonWriter& out, const ScoreResult& result) {
    writeJson(out, result);
}
void writeResult(JsonWriter& out, const DecisiveRowsResult& result) {
    writeJson(out, result);
}
void writeResult(JsonWriter& out, const LeadRobustness& result) {
    writeJson(out, result);
}
void writeResult(JsonWriter& out, const IndicatorsToWatch& result) {
    writeJson(out, result);
}
void writeResult(JsonWriter& out, const DecisiveSourcesResult& result) {
    writeJson(out, result);
}

namespace {

// Keeps the value as it is on success. On failure only the text from display() goes on, so callers
// cannot branch on the kind of DocumentError.
template <typename T> Status<T> pageResult(Result<T, DocumentError> computed) {
    if (!computed) {
        return Failure{computed.error().display()};
    }
    return std::move(computed).value();
}

} // namespace

Status<ScoreResult> scoreMatrix(const Matrix& matrix) {
    return pageResult(computeScores(matrix));
}

Status<DecisiveRowsResult> decisiveRows(const Matrix& matrix, double thresholdDb) {
    return pageResult(computeDecisiveRows(matrix, thresholdDb));
}

Status<LeadRobustness> leadRobustness(const Matrix& matrix) {
    return pageResult(computeLeadRobustness(matrix));
}

Status<IndicatorsToWatch> watchIndicators(const Matrix& matrix) {
    return pageResult(computeIndicatorsToWatch(matrix));
}

Status<DecisiveSourcesResult> decisiveSources(const Matrix& matrix) {
    return pageResult(computeDecisiveSources(matrix));
}

void addScoringCommands(CommandTable& table) {
    table.add(
        defineCommand("score_matrix", CommandThread::main, args(arg<Matrix>("matrix")),
                      [](CommandContext&, const Matrix& matrix) { return scoreMatrix(matrix); }));
    table.add(defineCommand("carrying_rows", CommandThread::main,
                            args(arg<Matrix>("matrix"), arg<double>("thresholdDb")),
                            [](CommandContext&, const Matrix& matrix, double thresholdDb) {
                                return decisiveRows(matrix, thresholdDb);
                            }));
    table.add(defineCommand(
        "lead_robustness", CommandThread::main, args(arg<Matrix>("matrix")),
        [](CommandContext&, const Matrix& matrix) { return leadRobustness(matrix); }));
    table.add(defineCommand(
        "watch_indicators", CommandThread::main, args(arg<Matrix>("matrix")),
        [](CommandContext&, const Matrix& matrix) { return watchIndicators(matrix); }));
    table.add(defineCommand(
        "decisive_sources", CommandThread::main, args(arg<Matrix>("matrix")),
        [](CommandContext&, const Matrix& matrix) { return decisiveSources(matrix); }));
}

} // namespace veradin
