#pragma once

// Decisive evidence: remove each row in turn, rescore the rest, and report who leads then
// and by how much. Rows whose removal changes the leader, or leaves the lead under a
// threshold, are the ones the lead depends on.

#include "score/score_input.hpp"
#include "score/weight_tally.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace veradin {

struct DecisiveRow {
    // The removed evidence row, in document order.
    std::size_t row = 0;
    // The leading hypothesis without that row; none when there are no hypotheses.
    std::optional<std::size_t> leader;
    // That leader's lead over the runner-up, in decibans; 0 with fewer than two hypotheses.
    double margin = 0.0;
    // Whether removing the row changes the leader.
    bool flips = false;
    bool operator==(const DecisiveRow&) const = default;
};

struct RowMargin {
    std::size_t row = 0;
    double margin = 0.0;
    bool operator==(const RowMargin&) const = default;
};

struct DecisiveRowsResult {
    double thresholdDb = 0.0;
    // One entry per evidence row that counts (indicators have none), in document order.
    std::vector<DecisiveRow> all;
    // The decisive entries of `all`, in document order.
    std::vector<DecisiveRow> rows;
    // The first entry with the smallest margin; none with fewer than two hypotheses or no rows.
    std::optional<RowMargin> smallestMargin;
    bool operator==(const DecisiveRowsResult&) const = default;
};

// The index of the highest score, the first of equal highest scores; none for no scores.
std::optional<std::size_t> leaderOf(const std::vector<double>& scores);

// The largest score minus the second largest (0 when they are equal); 0 for fewer than two.
double leadMargin(const std::vector<double>& scores);

// The same for the tallies' sums, taken from the counts: the leading tally (leaderOf) less
// the runner-up's, so that margins equal in exact arithmetic are equal doubles and a tie at
// the top is +0.0. The margin every analysis reports.
double leadMargin(const std::vector<WeightTally>& tallies);

// Leaves each row out in turn. An entry is decisive when its leader differs from the full
// matrix's, or when there are at least two hypotheses and thresholdDb > margin (strictly, so
// a NaN threshold selects only leader changes). Fails only with buildScoreInput's error.
Result<DecisiveRowsResult, DocumentError> computeDecisiveRows(const Matrix& matrix,
                                                              double thresholdDb);

} // namespace veradin
