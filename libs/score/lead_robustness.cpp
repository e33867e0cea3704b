#include "score/lead_robustness.hpp"

#include "score/score_engine.hpp"
#include "score/weight_tally.hpp"
#include "score/weights.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

namespace veradin {

namespace {

constexpr std::size_t never = std::numeric_limits<std::size_t>::max();

struct Candidate {
    double gain = 0.0;
    std::size_t evidence = 0;
    bool inLeaderColumn = false;
    Rating from = Rating::noBearing;
    Rating to = Rating::noBearing;
    // The grade sum of the cell's row.
    std::size_t gradeSum = 0;
};

// Taken first: the larger gain, then the lower evidence index, then the leader's column.
bool takenBefore(const Candidate& a, const Candidate& b) {
    if (a.gain > b.gain || a.gain < b.gain) {
        return a.gain > b.gain;
    }
    if (a.evidence != b.evidence) {
        return a.evidence < b.evidence;
    }
    return a.inLeaderColumn && !b.inLeaderColumn;
}

// What each candidate change gains, by the row's grade sum and the cell's rating, for one of
// the two columns, and the place of that gain among all of them, largest first (equal gains
// share a place), so that a column's candidates are put in order by counting.
struct GainTable {
    Rating target = Rating::noBearing;
    std::array<std::array<double, ratingCount>, gradeSumCount> gain{};
    std::array<std::array<std::size_t, ratingCount>, gradeSumCount> place{};
    std::size_t places = 0;

    // The leader's cells move to veryUnexpected and the challenger's to veryExpected: the
    // change that moves each cell's term furthest in the challenger's favour.
    static GainTable make(bool leader, const CellContributions& table) {
        GainTable gains;
        gains.target = leader ? Rating::veryUnexpected : Rating::veryExpected;
        const double targetDb = table.decibans[ratingIndex(gains.target)];
        std::vector<double> distinct;
        for (std::size_t sum = 0; sum < gradeSumCount; ++sum) {
            const std::size_t credibility = std::min<std::size_t>(sum, 2);
            const double factor =
                rowFactor(static_cast<Grade>(credibility), static_cast<Grade>(sum - credibility));
            for (std::size_t rating = 0; rating < ratingCount; ++rating) {
                const double fromDb = table.decibans[rating];
                gains.gain[sum][rating] =
                    leader ? factor * (fromDb - targetDb) : factor * (targetDb - fromDb);
                distinct.push_back(gains.gain[sum][rating]);
            }
        }
        std::sort(distinct.begin(), distinct.end(), std::greater<>());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (std::size_t sum = 0; sum < gradeSumCount; ++sum) {
            for (std::size_t rating = 0; rating < ratingCount; ++rating) {
                gains.place[sum][rating] = static_cast<std::size_t>(
                    std::lower_bound(distinct.begin(), distinct.end(), gains.gain[sum][rating],
                                     std::greater<>()) -
                    distinct.begin());
            }
        }
        gains.places = distinct.size();
        return gains;
    }
};

// The matrix column by column, with each row's grade sum, so that a column is read in one
// pass.
struct Columns {
    std::vector<std::size_t> gradeSums;
    // cells[hypothesis][evidence]
    std::vector<std::vector<CellValue>> cells;

    explicit Columns(const ScoreInput& input)
        : cells(input.hypothesisCount, std::vector<CellValue>(input.rows.size())) {
        gradeSums.reserve(input.rows.size());
        for (std::size_t evidence = 0; evidence < input.rows.size(); ++evidence) {
            const ScoreRow& row = input.rows[evidence];
            gradeSums.push_back(gradeSum(row.credibility, row.relevance));
            for (std::size_t hypothesis = 0; hypothesis < input.hypothesisCount; ++hypothesis) {
                cells[hypothesis][evidence] = row.values[hypothesis];
            }
        }
    }
};

// One column's tally as rated, and the changes that column offers, in the order they are
// taken.
struct ColumnTerms {
    WeightTally asRated;
    std::vector<Candidate> candidates;
};

ColumnTerms collectColumn(const Columns& columns, std::size_t hypothesis, const GainTable& gains,
                          bool leader) {
    ColumnTerms column;
    std::vector<Candidate> found;
    // Candidates per place of their gain, counted to find where each place starts.
    std::vector<std::size_t> starts(gains.places + 1, 0);
    const std::vector<CellValue>& cells = columns.cells[hypothesis];
    for (std::size_t evidence = 0; evidence < cells.size(); ++evidence) {
        const CellValue& cell = cells[evidence];
        if (!cell) {
            continue;
        }
        const std::size_t sum = columns.gradeSums[evidence];
        const std::size_t rating = ratingIndex(*cell);
        column.asRated.add(*cell, sum);
        if (*cell != gains.target) {
            found.push_back(
                Candidate{gains.gain[sum][rating], evidence, leader, *cell, gains.target, sum});
            ++starts[gains.place[sum][rating] + 1];
        }
    }
    // A stable counting sort by gain: equal gains keep document order.
    for (std::size_t place = 1; place < starts.size(); ++place) {
        starts[place] += starts[place - 1];
    }
    column.candidates.resize(found.size());
    for (const Candidate& candidate : found) {
        const std::size_t place =
            gains.place[columns.gradeSums[candidate.evidence]][ratingIndex(candidate.from)];
        column.candidates[starts[place]++] = candidate;
    }
    return column;
}

Challenger challengerOf(std::size_t leader, std::size_t hypothesis,
                        const std::vector<double>& absolute, const ColumnTerms& leaderColumn,
                        const ColumnTerms& challengerColumn) {
    Challenger challenger;
    challenger.hypothesis = hypothesis;
    challenger.behindDb = leaderColumn.asRated.decibansAbove(challengerColumn.asRated);

    // The difference between the two sums is a sum of independent cell terms, and a change
    // alters only its own cell's term, by its gain. Any n changes therefore close the gap by
    // the sum of their gains, and no n changes close it by more than the n largest gains:
    // taking the largest gains first needs the fewest cells.
    std::vector<Candidate> taken;
    taken.reserve(leaderColumn.candidates.size() + challengerColumn.candidates.size());
    std::merge(leaderColumn.candidates.begin(), leaderColumn.candidates.end(),
               challengerColumn.candidates.begin(), challengerColumn.candidates.end(),
               std::back_inserter(taken), takenBefore);

    // Scored as the engine scores: the two columns' tallies with the first `count` changes
    // made.
    std::vector<double> sums = absolute;
    auto overtakes = [&](std::size_t count) {
        WeightTally leaderTally = leaderColumn.asRated;
        WeightTally challengerTally = challengerColumn.asRated;
        for (std::size_t i = 0; i < count; ++i) {
            const Candidate& change = taken[i];
            WeightTally& tally = change.inLeaderColumn ? leaderTally : challengerTally;
            tally.remove(change.from, change.gradeSum);
            tally.add(change.to, change.gradeSum);
        }
        sums[leader] = leaderTally.decibans();
        sums[hypothesis] = challengerTally.decibans();
        return rankedBefore(relativeScores(sums), hypothesis, leader);
    };
    // Each further change lowers the leader's exact sum or raises the challenger's, by at
    // least the smallest gain (half a deciban), far more than a tally's double is off its
    // exact sum, so the leader's sum only falls and the challenger's only rises as the prefix
    // grows: once the challenger is ranked ahead it stays ahead, and the shortest prefix can
    // be searched for. The gains added up until they reach the gap give a first guess, nearly
    // always right or one off; the engine's scoring decides. No change leaves the leader
    // first.
    std::size_t guess = 0;
    for (double gained = 0.0; guess < taken.size() && gained < challenger.behindDb; ++guess) {
        gained += taken[guess].gain;
    }
    guess = std::max<std::size_t>(guess, 1);
    std::size_t behind = 0;
    // Past the end while no prefix is known to put the challenger ahead.
    std::size_t ahead = taken.size() + 1;
    auto probe = [&](std::size_t count) { (overtakes(count) ? ahead : behind) = count; };
    if (!taken.empty()) {
        probe(guess);
        const std::size_t neighbour = ahead == guess ? guess - 1 : guess + 1;
        if (neighbour > behind && neighbour < ahead) {
            probe(neighbour);
        }
    }
    while (ahead - behind > 1) {
        probe(behind + (ahead - behind) / 2);
    }
    if (ahead > taken.size()) {
        return challenger;
    }
    challenger.ratingsToOvertake = ahead;
    for (std::size_t i = 0; i < ahead; ++i) {
        const Candidate& change = taken[i];
        challenger.changes.push_back(RatingChange{
            change.evidence, change.inLeaderColumn ? leader : hypothesis, change.from, change.to});
    }
    return challenger;
}

// Fewest ratings first (none last), then the smaller distance behind, then the lower index.
bool easierToPutAhead(const Challenger& a, const Challenger& b) {
    if (a.ratingsToOvertake != b.ratingsToOvertake) {
        if (!a.ratingsToOvertake || !b.ratingsToOvertake) {
            return a.ratingsToOvertake.has_value();
        }
        return *a.ratingsToOvertake < *b.ratingsToOvertake;
    }
    if (a.behindDb < b.behindDb || a.behindDb > b.behindDb) {
        return a.behindDb < b.behindDb;
    }
    return a.hypothesis < b.hypothesis;
}

} // namespace

Result<LeadRobustness, DocumentError> computeLeadRobustness(const Matrix& matrix) {
    auto built = buildScoreInput(matrix);
    if (!built) {
        return std::move(built).takeError();
    }
    const ScoreInput& input = built.value();
    LeadRobustness result;
    if (input.hypothesisCount == 0) {
        return result;
    }
    const std::vector<WeightTally> tallies = weightTallies(input);
    const std::vector<double> absolute = decibansOf(tallies);
    const std::size_t leader = orderByWeight(relativeScores(tallies)).front();
    result.leader = leader;

    const CellContributions table = CellContributions::make();
    const GainTable leaderGains = GainTable::make(true, table);
    const GainTable challengerGains = GainTable::make(false, table);
    const Columns columns(input);
    const ColumnTerms leaderColumn = collectColumn(columns, leader, leaderGains, true);
    result.challengers.reserve(input.hypothesisCount - 1);
    for (std::size_t hypothesis = 0; hypothesis < input.hypothesisCount; ++hypothesis) {
        if (hypothesis != leader) {
            result.challengers.push_back(
                challengerOf(leader, hypothesis, absolute, leaderColumn,
                             collectColumn(columns, hypothesis, challengerGains, false)));
        }
    }
    std::sort(result.challengers.begin(), result.challengers.end(), easierToPutAhead);
    // The changes were found among the rows that count; they are named by document row.
    for (Challenger& challenger : result.challengers) {
        for (RatingChange& change : challenger.changes) {
            change.evidence = input.rows[change.evidence].evidence;
        }
    }
    return result;
}

} // namespace veradin
