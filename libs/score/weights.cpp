#include "score/weights.hpp"

#include <cmath>

namespace veradin {

double likelihood(Rating rating) {
    switch (rating) {
    case Rating::veryUnexpected:
        return 0.05;
    case Rating::unexpected:
        return 0.25;
    case Rating::noBearing:
        return 0.5;
    case Rating::expected:
        return 0.75;
    case Rating::veryExpected:
        return 0.95;
    }
    // Reached only by a value outside the five enumerators, which then counts like noBearing.
    return 0.5;
}

double ratingDecibans(Rating rating) {
    return std::log10(likelihood(rating)) * 10.0;
}

double rowFactor(Grade credibility, Grade relevance) {
    // The cast to int comes before the subtraction because the sum is unsigned: for low/low, 0 - 2
    // would wrap instead of giving -2.
    const int exponent = static_cast<int>(gradeSum(credibility, relevance)) - 2;
    return std::exp2(exponent * 0.5);
}

std::int64_t legacyWeightThousandths(Grade credibility, Grade relevance) {
    static constexpr std::array<std::int64_t, gradeSumCount> table{500, 707, 1000, 1414, 2000};
    return table[gradeSum(credibility, relevance)];
}

double legacyWeight(Grade credibility, Grade relevance) {
    return static_cast<double>(legacyWeightThousandths(credibility, relevance)) / 1000.0;
}

CellContributions CellContributions::make() {
    static constexpr std::array<Rating, ratingCount> ratings{
        Rating::veryUnexpected, Rating::unexpected, Rating::noBearing, Rating::expected,
        Rating::veryExpected};
    CellContributions table;
    for (Rating rating : ratings) {
        table.decibans[ratingIndex(rating)] = ratingDecibans(rating);
    }
    return table;
}

} // namespace veradin
