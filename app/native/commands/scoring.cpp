#include "commands/scoring.hpp"

#include "score/carrying_rows.hpp"
#include "score/score_engine.hpp"
#include "score/score_json.hpp"

namespace veradin {

void writeResult(JsonWriter& out, const ScoreResult& result) {
    writeJson(out, result);
}
void writeResult(JsonWriter& out, const CarryingRowsResult& result) {
    writeJson(out, result);
}

namespace {

Result<ScoreResult, Failure> scoreMatrix(const Matrix& matrix) {
    auto scores = computeScores(matrix);
    if (!scores) {
        return Failure{scores.error().display()};
    }
    return std::move(scores).value();
}

Result<CarryingRowsResult, Failure> carryingRows(const Matrix& matrix, double thresholdDb) {
    auto rows = computeCarryingRows(matrix, thresholdDb);
    if (!rows) {
        return Failure{rows.error().display()};
    }
    return std::move(rows).value();
}

} // namespace

void addScoringCommands(CommandTable& table) {
    table.add(
        defineCommand("score_matrix", CommandThread::main, args(arg<Matrix>("matrix")),
                      [](CommandContext&, const Matrix& matrix) { return scoreMatrix(matrix); }));
    table.add(defineCommand("carrying_rows", CommandThread::main,
                            args(arg<Matrix>("matrix"), arg<double>("thresholdDb")),
                            [](CommandContext&, const Matrix& matrix, double thresholdDb) {
                                return carryingRows(matrix, thresholdDb);
                            }));
}

} // namespace veradin
