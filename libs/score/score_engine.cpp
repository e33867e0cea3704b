#include "score/score_engine.hpp"

#include "score/weight_tally.hpp"
#include "score/weights.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numeric>

namespace veradin {

std::vector<WeightTally> weightTallies(const ScoreInput& input) {
    const std::size_t count = input.hypothesisCount;
    std::vector<WeightTally> tallies(count);
    for (const ScoreRow& row : input.rows) {
        assert(row.values.size() == count);
        const std::size_t sum = gradeSum(row.credibility, row.relevance);
        for (std::size_t i = 0; i < count; ++i) {
            if (const CellValue& cell = row.values[i]) {
                tallies[i].add(*cell, sum);
            }
        }
    }
    return tallies;
}

std::vector<double> weightOfEvidence(const ScoreInput& input) {
    return decibansOf(weightTallies(input));
}

// Shifts the scores so that the highest becomes 0 and the rest are negative: {-3, -7.5} gives {0,
// -4.5}. An empty input gives an empty result.
std::vector<double> relativeScores(const std::vector<double>& absolute) {
    double largest = -std::numeric_limits<double>::infinity();
    for (double score : absolute) {
        if (score > largest) {
            largest = score;
        }
    }
    std::vector<double> relative;
    relative.reserve(absolute.size());
    for (double score : absolute) {
        relative.push_back(score - largest);
    }
    return relative;
}

std::vector<double> relativeScores(const std::vector<WeightTally>& tallies) {
    const std::vector<double> absolute = decibansOf(tallies);
    std::size_t leading = 0;
    for (std::size_t i = 1; i < absolute.size(); ++i) {
        if (absolute[i] > absolute[leading]) {
            leading = i;
        }
    }
    std::vector<double> relative;
    relative.reserve(tallies.size());
    for (const WeightTally& tally : tallies) {
        relative.push_back(tally.decibansAbove(tallies[leading]));
    }
    return relative;
}

// Each veryUnexpected cell counts 2 and each unexpected cell 1, and the total is negated so that
// higher is better here too: one of the first and two of the second give -4.
std::vector<std::int32_t> inconsistencyScore(const ScoreInput& input) {
    const std::size_t count = input.hypothesisCount;
    // Counted wide so that no matrix can overflow the count; the result saturates.
    std::vector<std::int64_t> counts(count, 0);
    for (const ScoreRow& row : input.rows) {
        assert(row.values.size() == count);
        for (std::size_t i = 0; i < count; ++i) {
            // An empty optional never equals a rating, so a not-applicable cell matches neither
            // branch and adds nothing.
            if (row.values[i] == Rating::veryUnexpected) {
                counts[i] += 2;
            } else if (row.values[i] == Rating::unexpected) {
                counts[i] += 1;
            }
        }
    }
    std::vector<std::int32_t> scores;
    scores.reserve(count);
    for (std::int64_t n : counts) {
        constexpr std::int64_t limit =
            -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min());
        // The cap is applied before the sign change and the narrowing: the limit is 2147483648,
        // whose negative is just the lowest 32-bit value.
        scores.push_back(static_cast<std::int32_t>(-std::min(n, limit)));
    }
    return scores;
}

std::vector<double> weightedInconsistency(const ScoreInput& input) {
    const std::size_t count = input.hypothesisCount;
    // Every legacy weight is a whole number of thousandths, so the sums are kept in
    // thousandths, exactly, and divided once: equal sums are equal doubles whatever the order
    // of the rows, and each is the double nearest its three-decimal value. A hypothesis
    // without refuting cells is +0.0.
    std::vector<std::int64_t> thousandths(count, 0);
    for (const ScoreRow& row : input.rows) {
        assert(row.values.size() == count);
        const std::int64_t weight = legacyWeightThousandths(row.credibility, row.relevance);
        for (std::size_t i = 0; i < count; ++i) {
            if (row.values[i] == Rating::veryUnexpected) {
                thousandths[i] += weight + weight;
            } else if (row.values[i] == Rating::unexpected) {
                thousandths[i] += weight;
            }
        }
    }
    std::vector<double> sums;
    sums.reserve(count);
    for (std::int64_t sum : thousandths) {
        sums.push_back(static_cast<double>(-sum) / 1000.0);
    }
    return sums;
}

// The spread uses the unweighted decibans, so a row's credibility and relevance don't affect it.
std::vector<double> rowDiagnosticity(const ScoreInput& input) {
    const CellContributions contributions = CellContributions::make();
    std::vector<double> result;
    result.reserve(input.rows.size());
    for (const ScoreRow& row : input.rows) {
        std::size_t rated = 0;
        double highest = -std::numeric_limits<double>::infinity();
        double lowest = std::numeric_limits<double>::infinity();
        for (const CellValue& cell : row.values) {
            if (cell) {
                const double decibans = contributions.decibans[ratingIndex(*cell)];
                highest = std::max(highest, decibans);
                lowest = std::min(lowest, decibans);
                ++rated;
            }
        }
        // With no rated cell the extremes still hold their starting infinities, and the difference
        // would be minus infinity instead of 0.
        result.push_back(rated < 2 ? 0.0 : highest - lowest);
    }
    return result;
}

bool rankedBefore(const std::vector<double>& relative, std::size_t a, std::size_t b) {
    const double x = relative[a];
    const double y = relative[b];
    // Valid input has no NaN; should one appear it ranks after every number, so that the
    // comparison stays a strict order and the sort stays well defined.
    if (std::isnan(x) != std::isnan(y)) {
        return std::isnan(y);
    }
    if (x > y || x < y) {
        return x > y;
    }
    // Equal scores, and two NaNs, fall through to the index. This also makes the result of
    // std::sort, which isn't stable, fully determined.
    return a < b;
}

// Element 0 is the leader's index, not hypothesis 0's rank: {-4.5, 0, -4.5} gives {1, 0, 2}.
std::vector<std::size_t> orderByWeight(const std::vector<double>& relative) {
    std::vector<std::size_t> order(relative.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return rankedBefore(relative, a, b); });
    return order;
}

std::vector<bool> disagreementFlags(const std::vector<double>& relative,
                                    const std::vector<std::int32_t>& legacy) {
    const std::size_t count = relative.size();
    assert(legacy.size() == count);
    std::vector<bool> flags(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count && !flags[i]; ++j) {
            if (j == i) {
                continue;
            }
            const double weightDifference = relative[i] - relative[j];
            const std::int64_t legacyDifference =
                static_cast<std::int64_t>(legacy[i]) - static_cast<std::int64_t>(legacy[j]);
            // Only strictly opposite signs count, so a tie in either measure is no disagreement.
            // Relative {0, -2} with legacy {-3, -1} gives differences 2 and -2, and both
            // hypotheses are flagged.
            if ((weightDifference > 0 && legacyDifference < 0) ||
                (weightDifference < 0 && legacyDifference > 0)) {
                flags[i] = true;
            }
        }
    }
    return flags;
}

Result<ScoreResult, DocumentError> computeScores(const Matrix& matrix) {
    auto input = buildScoreInput(matrix);
    if (!input) {
        return std::move(input).takeError();
    }
    ScoreResult result;
    const std::vector<WeightTally> tallies = weightTallies(input.value());
    result.absolute = decibansOf(tallies);
    result.relative = relativeScores(tallies);
    result.legacy = inconsistencyScore(input.value());
    result.legacyWeighted = weightedInconsistency(input.value());
    // Per document row: an indicator, which counts in nothing, has none (NaN, null in JSON).
    result.diagnosticity.assign(matrix.evidence.size(), std::numeric_limits<double>::quiet_NaN());
    const std::vector<double> diagnosticity = rowDiagnosticity(input.value());
    for (std::size_t i = 0; i < diagnosticity.size(); ++i) {
        result.diagnosticity[input.value().rows[i].evidence] = diagnosticity[i];
    }
    result.order = orderByWeight(result.relative);
    result.disagreement = disagreementFlags(result.relative, result.legacy);
    return result;
}

} // namespace veradin
