/*
 * Turns ratings and grades into the numbers that scores are summed from. A rating becomes a
 * likelihood and then decibans, a grade pair becomes a row factor, and make() multiplies the two
 * into a table that of() looks up.
 */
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

double legacyWeight(Grade credibility, Grade relevance) {
    static constexpr std::array<double, gradeSumCount> table{0.5, 0.707, 1.0, 1.414, 2.0};
    return table[gradeSum(credibility, relevance)];
}

CellContributions CellContributions::make() {
    static constexpr std::array<Rating, ratingCount> ratings{
        Rating::veryUnexpected, Rating::unexpected, Rating::noBearing, Rating::expected,
        Rating::veryExpected};
    // One grade pair for each sum c + r; the factor depends on nothing else.
    static constexpr std::array<std::array<Grade, 2>, gradeSumCount> pairs{{
        {Grade::low, Grade::low},
        {Grade::low, Grade::medium},
        {Grade::medium, Grade::medium},
        {Grade::medium, Grade::high},
        {Grade::high, Grade::high},
    }};
    CellContributions table;
    for (Rating rating : ratings) {
        table.decibans[ratingIndex(rating)] = ratingDecibans(rating);
    }
    // Needs the decibans filled above. For veryUnexpected at high/high, -13.0103 * 2 gives
    // -26.0206.
    for (std::size_t sum = 0; sum < gradeSumCount; ++sum) {
        const double factor = rowFactor(pairs[sum][0], pairs[sum][1]);
        for (std::size_t r = 0; r < ratingCount; ++r) {
            table.weighted[sum][r] = table.decibans[r] * factor;
        }
    }
    return table;
}

} // namespace veradin
