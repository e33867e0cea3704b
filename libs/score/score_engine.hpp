#pragma once

// The score engine: pure arithmetic over a matrix's ratings. Sums are kept exactly (whole
// counts, see weight_tally.hpp) and turned into doubles once, so one matrix always gives the
// same doubles and sums that are equal in exact arithmetic are equal doubles: ties are ties
// whatever the order of the rows.

#include "score/score_input.hpp"
#include "score/score_result.hpp"
#include "score/weight_tally.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veradin {

// Each hypothesis's rated cells, counted exactly.
std::vector<WeightTally> weightTallies(const ScoreInput& input);

// Each hypothesis's weight of evidence in decibans: the sum of (log10(L) * 10) * rowFactor
// over its rated cells, as its WeightTally gives it.
std::vector<double> weightOfEvidence(const ScoreInput& input);

// Each score minus the largest (NaN skipped when finding it): the leader gets exactly 0.
std::vector<double> relativeScores(const std::vector<double>& absolute);

// The same from the tallies: each tally less the leading one (the first of the largest
// sums), from the counts, so that gaps equal in exact arithmetic are equal doubles; every
// leader gets exactly +0.0.
std::vector<double> relativeScores(const std::vector<WeightTally>& tallies);

// The older tool's count, negated: 2 per veryUnexpected cell, 1 per unexpected cell.
std::vector<std::int32_t> inconsistencyScore(const ScoreInput& input);

// The count above with each cell weighted by its row's legacyWeight, negated: the exact sum
// in thousandths divided by 1000, so never -0.0.
std::vector<double> weightedInconsistency(const ScoreInput& input);

// Per row of the input: the largest minus the smallest deciban value of its rated cells,
// ignoring grades; 0 when fewer than two cells are rated.
std::vector<double> rowDiagnosticity(const ScoreInput& input);

// Whether hypothesis a comes before b in orderByWeight: a higher relative score, or an equal
// one (or NaN on both sides) and the lower index.
bool rankedBefore(const std::vector<double>& relative, std::size_t a, std::size_t b);

// Hypothesis indices by relative score, highest first; equal scores keep the lower index
// first.
std::vector<std::size_t> orderByWeight(const std::vector<double>& relative);

// flag[i]: some other hypothesis is ahead of i by weight of evidence but behind it by the
// Inconsistency Score, or the other way round. Exact comparisons, no tolerance.
std::vector<bool> disagreementFlags(const std::vector<double>& relative,
                                    const std::vector<std::int32_t>& legacy);

// All of the above for one matrix, or the value-count error of buildScoreInput. Indicator
// rows count in nothing; their diagnosticity is NaN.
Result<ScoreResult, DocumentError> computeScores(const Matrix& matrix);

} // namespace veradin
