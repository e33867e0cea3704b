#pragma once

// What the score engine reads from a matrix: per row its ratings and its two grades.

#include "document/document_error.hpp"
#include "document/model.hpp"
#include "document/result.hpp"

#include <cstddef>
#include <vector>

namespace veradin {

struct ScoreRow {
    // Exactly one entry per hypothesis, in hypothesis order.
    std::vector<CellValue> values;
    Grade credibility = Grade::medium;
    Grade relevance = Grade::medium;
    bool operator==(const ScoreRow&) const = default;
};

struct ScoreInput {
    std::size_t hypothesisCount = 0;
    // In document order.
    std::vector<ScoreRow> rows;
    bool operator==(const ScoreInput&) const = default;
};

// Copies out what the engine needs. Fails with the value-count error for the first row whose
// number of values differs from the number of hypotheses; later rows are not looked at.
Result<ScoreInput, DocumentError> buildScoreInput(const Matrix& matrix);

} // namespace veradin
