#include "score/decisive_rows.hpp"

#include "score/weight_tally.hpp"
#include "score/weights.hpp"

#include <limits>

namespace veradin {

std::optional<std::size_t> leaderOf(const std::vector<double>& scores) {
    if (scores.empty()) {
        return std::nullopt;
    }
    std::size_t leader = 0;
    for (std::size_t i = 1; i < scores.size(); ++i) {
        if (scores[i] > scores[leader]) {
            leader = i;
        }
    }
    return leader;
}

double leadMargin(const std::vector<double>& scores) {
    if (scores.size() < 2) {
        return 0.0;
    }
    // The last two of the scores sorted ascending, found in one pass: equal maxima count
    // twice, so a tie gives 0.
    constexpr double lowest = -std::numeric_limits<double>::infinity();
    double first = lowest;
    double second = lowest;
    for (double score : scores) {
        if (score > first) {
            second = first;
            first = score;
        } else if (score > second) {
            second = score;
        }
    }
    return first - second;
}

double leadMargin(const std::vector<WeightTally>& tallies) {
    const std::vector<double> sums = decibansOf(tallies);
    if (sums.size() < 2) {
        return 0.0;
    }
    const std::size_t first = *leaderOf(sums);
    std::size_t second = first == 0 ? 1 : 0;
    for (std::size_t i = second + 1; i < sums.size(); ++i) {
        if (i != first && sums[i] > sums[second]) {
            second = i;
        }
    }
    return tallies[first].decibansAbove(tallies[second]);
}

Result<DecisiveRowsResult, DocumentError> computeDecisiveRows(const Matrix& matrix,
                                                              double thresholdDb) {
    auto built = buildScoreInput(matrix);
    if (!built) {
        return std::move(built).takeError();
    }
    const ScoreInput& input = built.value();
    const std::size_t hypothesisCount = input.hypothesisCount;
    const std::size_t rowCount = input.rows.size();
    std::vector<WeightTally> full(hypothesisCount);
    for (const ScoreRow& row : input.rows) {
        addRow(row, full);
    }
    const std::optional<std::size_t> fullLeader = leaderOf(decibansOf(full));

    DecisiveRowsResult result;
    result.thresholdDb = thresholdDb;
    result.all.reserve(rowCount);
    // The tallies are exact counts, so the full tally less row w's is exactly the tally of
    // the other rows, and gives the doubles a fresh sum over them would.
    std::vector<WeightTally> without;
    for (std::size_t removed = 0; removed < rowCount; ++removed) {
        without = full;
        addRow(input.rows[removed], without, -1);
        const std::vector<double> sums = decibansOf(without);
        const std::optional<std::size_t> leader = leaderOf(sums);
        result.all.push_back(DecisiveRow{.row = input.rows[removed].evidence,
                                         .leader = leader,
                                         .margin = leadMargin(without),
                                         .flips = leader != fullLeader});
    }

    for (const DecisiveRow& entry : result.all) {
        if (entry.flips || (hypothesisCount >= 2 && thresholdDb > entry.margin)) {
            result.rows.push_back(entry);
        }
    }
    if (hypothesisCount >= 2 && rowCount > 0) {
        RowMargin smallest{result.all.front().row, result.all.front().margin};
        for (const DecisiveRow& entry : result.all) {
            if (entry.margin < smallest.margin) {
                smallest = RowMargin{entry.row, entry.margin};
            }
        }
        result.smallestMargin = smallest;
    }
    return result;
}

} // namespace veradin
