#pragma once

// What the score engine reads from a matrix: per row its ratings and its two grades. Rows
// marked as indicators (items not seen yet) are left out here, so that every analysis built
// on this input leaves them out alike; each row keeps its place in the document, which is
// what results name.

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
    // The row's index among the matrix's evidence rows, indicators included.
    std::size_t evidence = 0;
    bool operator==(const ScoreRow&) const = default;
};

struct ScoreInput {
    std::size_t hypothesisCount = 0;
    // The rows that count, in document order.
    std::vector<ScoreRow> rows;
    bool operator==(const ScoreInput&) const = default;
};

// Copies out what the engine needs, indicator rows left out. Fails with the value-count error
// for the first row, indicator or not, whose number of values differs from the number of
// hypotheses; later rows are not looked at.
Result<ScoreInput, DocumentError> buildScoreInput(const Matrix& matrix);

} // namespace veradin
