#pragma once

// Indicators to watch: what seeing each item not yet seen would do to the conclusion. Every
// indicator is counted as seen on its own and the matrix is scored afresh; then the single
// strongest observation that could come between the leader and the runner-up is scored the
// same way.

#include "score/score_input.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace veradin {

struct WatchedIndicator {
    // The indicator's evidence row, in document order.
    std::size_t evidence = 0;
    // Who leads once it is seen (orderByWeight's first); none without hypotheses.
    std::optional<std::size_t> leader;
    // That leader's absolute weight minus the runner-up's; 0 with fewer than two hypotheses.
    double marginDb = 0.0;
    bool changesLeader = false;
    // Per hypothesis: its absolute weight once the indicator is seen minus its weight now.
    std::vector<double> shifts;
    bool operator==(const WatchedIndicator&) const = default;
};

// A row rated veryExpected under the runner-up, veryUnexpected under the leader and not
// applicable elsewhere, at high credibility and relevance, added after the last row.
struct Separator {
    // The leader and the runner-up now.
    std::pair<std::size_t, std::size_t> between;
    std::vector<CellValue> ratings;
    Grade credibility = Grade::high;
    Grade relevance = Grade::high;
    // Who leads with that row, and by how much over the next.
    std::size_t leader = 0;
    double marginDb = 0.0;
    bool operator==(const Separator&) const = default;
};

struct IndicatorsToWatch {
    // The leader now, indicators not counted; none without hypotheses.
    std::optional<std::size_t> leader;
    // The leader's lead over the runner-up now; 0 with fewer than two hypotheses. The JSON
    // form leaves it out: the page has it from its scores.
    double marginDb = 0.0;
    // Those that change the leader first, by the new leader's margin, largest first; then
    // the others by how far they move the lead (|marginDb - lead now|), largest first; equal
    // ones in document order.
    std::vector<WatchedIndicator> indicators;
    // None with fewer than two hypotheses.
    std::optional<Separator> separator;
    bool operator==(const IndicatorsToWatch&) const = default;
};

// Fails only with buildScoreInput's error, which covers the indicator rows too.
Result<IndicatorsToWatch, DocumentError> computeIndicatorsToWatch(const Matrix& matrix);

} // namespace veradin
