#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veradin {

// The scores of one matrix. Per hypothesis (H entries, hypothesis order): absolute, relative,
// legacy, legacyWeighted, order, disagreement. Per evidence row (document order):
// diagnosticity, NaN for an indicator row.
struct ScoreResult {
    std::vector<double> absolute;
    std::vector<double> relative;
    std::vector<std::int32_t> legacy;
    std::vector<double> legacyWeighted;
    std::vector<double> diagnosticity;
    // Hypothesis indices, leader first.
    std::vector<std::size_t> order;
    std::vector<bool> disagreement;
    bool operator==(const ScoreResult&) const = default;
};

} // namespace veradin
