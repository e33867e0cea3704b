#pragma once

// Lining up two copies of one matrix: which hypothesis and which evidence row of theirs is
// which of yours. By identity first; where either side has none, by exact name (for rows:
// number and name, then name alone). Only unique matches count: what matches nothing, or
// more than one, is left unmatched rather than guessed.

#include "document/model.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace veradin {

struct Alignment {
    // Per item of yours, the index of the same item in theirs.
    std::vector<std::optional<std::size_t>> theirs;
    // Their items that match none of yours, in their order.
    std::vector<std::size_t> unmatched;
    bool operator==(const Alignment&) const = default;
};

Alignment alignHypotheses(const Matrix& yours, const Matrix& theirs);
Alignment alignEvidence(const Matrix& yours, const Matrix& theirs);

} // namespace veradin
