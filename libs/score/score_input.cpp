#include "score/score_input.hpp"

namespace veradin {

Result<ScoreInput, DocumentError> buildScoreInput(const Matrix& matrix) {
    const std::size_t hypothesisCount = matrix.hypotheses.size();
    for (const Evidence& row : matrix.evidence) {
        if (row.values.size() != hypothesisCount) {
            return DocumentError::valueCount(matrix.name, row.name, hypothesisCount,
                                             row.values.size());
        }
    }
    ScoreInput input;
    input.hypothesisCount = hypothesisCount;
    input.rows.reserve(matrix.evidence.size());
    for (std::size_t index = 0; index < matrix.evidence.size(); ++index) {
        const Evidence& row = matrix.evidence[index];
        if (!row.indicator) {
            input.rows.push_back(ScoreRow{row.values, row.credibility, row.relevance, index});
        }
    }
    return input;
}

} // namespace veradin
