#pragma once

// How solid the lead is: for every other hypothesis, the fewest ratings that would have to be
// different for it to lead. Only the two columns concerned change: the leader's rated cells
// may become veryUnexpected and the challenger's veryExpected.

#include "score/score_input.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace veradin {

struct RatingChange {
    std::size_t evidence = 0;
    std::size_t hypothesis = 0;
    Rating from = Rating::noBearing;
    Rating to = Rating::noBearing;
    bool operator==(const RatingChange&) const = default;
};

struct Challenger {
    std::size_t hypothesis = 0;
    // The leader's absolute weight of evidence minus this hypothesis's.
    double behindDb = 0.0;
    // None when no change of ratings in the two columns puts it ahead.
    std::optional<std::size_t> ratingsToOvertake;
    // The changes that put it ahead, in the order taken; empty when there are none.
    std::vector<RatingChange> changes;
    bool operator==(const Challenger&) const = default;
};

struct LeadRobustness {
    // The first of orderByWeight; none when the matrix has no hypotheses.
    std::optional<std::size_t> leader;
    // Every other hypothesis, the easiest to put ahead first: by ratingsToOvertake (none
    // last), then behindDb, then index.
    std::vector<Challenger> challengers;
    bool operator==(const LeadRobustness&) const = default;
};

// Per challenger k, the candidate changes are taken by gain, largest first (equal gains by
// lower evidence index, then the leader's column first), and ratingsToOvertake is the
// shortest prefix of them after which the engine, scoring the changed matrix afresh, ranks k
// before the leader. Fails only with buildScoreInput's error.
Result<LeadRobustness, DocumentError> computeLeadRobustness(const Matrix& matrix);

} // namespace veradin
