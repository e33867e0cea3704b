#pragma once

// The large matrix the benchmarks share: `rows` evidence rows with 200-character notes, rated
// across `hypotheses` columns in a fixed spread of every rating and none.

#include "document/model.hpp"

#include <cstddef>
#include <string>
#include <utility>

namespace veradin::bench {

inline Matrix benchMatrix(std::size_t rows, std::size_t hypotheses) {
    Matrix matrix;
    matrix.name = "Bench";
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    for (std::size_t h = 0; h < hypotheses; ++h) {
        matrix.hypotheses.push_back(Hypothesis{{}, "Hypothesis " + std::to_string(h + 1), {}});
    }
    for (std::size_t r = 0; r < rows; ++r) {
        Evidence row;
        row.number = std::to_string(r + 1);
        row.name = "Evidence " + std::to_string(r + 1);
        row.notes = std::string(200, 'n');
        row.type = "OBSERVATION";
        row.credibility = static_cast<Grade>(r % 3);
        row.relevance = static_cast<Grade>((r * 7) % 3);
        for (std::size_t h = 0; h < hypotheses; ++h) {
            const auto pick = (r * 31 + h * 17) % 6;
            row.values.push_back(pick == 5 ? CellValue{} : CellValue{static_cast<Rating>(pick)});
        }
        matrix.evidence.push_back(std::move(row));
    }
    return matrix;
}

} // namespace veradin::bench
