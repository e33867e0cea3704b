#include "score/watch_indicators.hpp"

#include "score/score_engine.hpp"
#include "score/weight_tally.hpp"
#include "score/weights.hpp"

#include <algorithm>
#include <cmath>

namespace veradin {

namespace {

// Adds each rated cell of the row to its column's tally.
void addRow(const std::vector<CellValue>& values, Grade credibility, Grade relevance,
            std::vector<WeightTally>& tallies) {
    const std::size_t sum = gradeSum(credibility, relevance);
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        if (const CellValue& cell = values[i]) {
            tallies[i].add(*cell, sum);
        }
    }
}

void addRow(const Evidence& row, std::vector<WeightTally>& tallies) {
    addRow(row.values, row.credibility, row.relevance, tallies);
}

struct Standing {
    std::optional<std::size_t> leader;
    std::optional<std::size_t> runnerUp;
    double marginDb = 0.0;
};

// Who leads and who follows as the score rows rank them, and the lead in absolute weight,
// taken from the counts so that equal leads are equal doubles.
Standing standingOf(const std::vector<WeightTally>& tallies) {
    Standing standing;
    if (tallies.empty()) {
        return standing;
    }
    const std::vector<std::size_t> order = orderByWeight(relativeScores(tallies));
    standing.leader = order[0];
    if (order.size() >= 2) {
        standing.runnerUp = order[1];
        standing.marginDb = tallies[order[0]].decibansAbove(tallies[order[1]]);
    }
    return standing;
}

// Changes of leader first, the largest new lead first; then the largest move of the lead.
bool listedBefore(const WatchedIndicator& a, const WatchedIndicator& b, double leadDb) {
    if (a.changesLeader != b.changesLeader) {
        return a.changesLeader;
    }
    const double sizeA = a.changesLeader ? a.marginDb : std::fabs(a.marginDb - leadDb);
    const double sizeB = b.changesLeader ? b.marginDb : std::fabs(b.marginDb - leadDb);
    return sizeA > sizeB;
}

} // namespace

Result<IndicatorsToWatch, DocumentError> computeIndicatorsToWatch(const Matrix& matrix) {
    // Checks every row's number of values, indicators' too, before the grid reads them.
    auto built = buildScoreInput(matrix);
    if (!built) {
        return std::move(built).takeError();
    }
    const std::size_t hypothesisCount = matrix.hypotheses.size();
    const std::size_t rowCount = matrix.evidence.size();
    std::vector<WeightTally> now(hypothesisCount);
    for (const ScoreRow& row : built.value().rows) {
        addRow(row.values, row.credibility, row.relevance, now);
    }
    const Standing standing = standingOf(now);

    IndicatorsToWatch result;
    result.leader = standing.leader;
    result.marginDb = standing.marginDb;

    // With indicator w seen, the tallies are those of now with w's cells added: the counts
    // are exact, so that is the matrix scored afresh with w counted.
    std::vector<WeightTally> seenTallies;
    for (std::size_t w = 0; w < rowCount; ++w) {
        if (!matrix.evidence[w].indicator) {
            continue;
        }
        seenTallies = now;
        addRow(matrix.evidence[w], seenTallies);
        const Standing seen = standingOf(seenTallies);
        WatchedIndicator entry;
        entry.evidence = w;
        entry.leader = seen.leader;
        entry.marginDb = seen.marginDb;
        entry.changesLeader = seen.leader != standing.leader;
        entry.shifts.reserve(hypothesisCount);
        for (std::size_t i = 0; i < hypothesisCount; ++i) {
            entry.shifts.push_back(seenTallies[i].decibansAbove(now[i]));
        }
        result.indicators.push_back(std::move(entry));
    }
    std::stable_sort(result.indicators.begin(), result.indicators.end(),
                     [&](const WatchedIndicator& a, const WatchedIndicator& b) {
                         return listedBefore(a, b, standing.marginDb);
                     });

    if (standing.runnerUp) {
        Separator separator;
        separator.between = {*standing.leader, *standing.runnerUp};
        separator.ratings.assign(hypothesisCount, std::nullopt);
        separator.ratings[*standing.leader] = Rating::veryUnexpected;
        separator.ratings[*standing.runnerUp] = Rating::veryExpected;
        // Added after the last row.
        seenTallies = now;
        addRow(separator.ratings, separator.credibility, separator.relevance, seenTallies);
        const Standing separated = standingOf(seenTallies);
        separator.leader = *separated.leader;
        separator.marginDb = separated.marginDb;
        result.separator = std::move(separator);
    }
    return result;
}

} // namespace veradin
