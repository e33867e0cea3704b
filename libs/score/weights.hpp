#pragma once

// The constants behind every score: the likelihood of each rating, the row factor that
// scales a row by its grades, and the older tool's three-decimal weights.

#include "document/model.hpp"

#include <array>
#include <cstdint>

namespace veradin {

// How likely the item is under a hypothesis, given the cell's rating.
double likelihood(Rating rating);

// 10 * log10(likelihood), computed in that order.
double ratingDecibans(Rating rating);

// 2 to the power (c + r - 2) * 0.5, with c and r the grades' indices (low 0, medium 1, high 2).
double rowFactor(Grade credibility, Grade relevance);

// The older tool's weight for the grades: 0.5, 0.707, 1.0, 1.414 or 2.0 by c + r. These are
// three-decimal constants, deliberately not the row factor's powers of two.
double legacyWeight(Grade credibility, Grade relevance);
// The same weight in thousandths (500, 707, 1000, 1414, 2000), for sums kept exactly.
std::int64_t legacyWeightThousandths(Grade credibility, Grade relevance);

inline constexpr std::size_t ratingCount = 5;
inline constexpr std::size_t gradeSumCount = 5;

inline std::size_t ratingIndex(Rating rating) {
    return static_cast<std::size_t>(rating);
}
inline std::size_t gradeSum(Grade credibility, Grade relevance) {
    return static_cast<std::size_t>(credibility) + static_cast<std::size_t>(relevance);
}

// The deciban value of every rating, computed once per call instead of once per cell.
struct CellContributions {
    std::array<double, ratingCount> decibans{};

    static CellContributions make();
};

} // namespace veradin
