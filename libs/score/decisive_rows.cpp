#include "score/decisive_rows.hpp"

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

namespace {

// Every cell's contribution to its column's sum, row by row, computed once with the very
// operations of weightOfEvidence. A not-applicable cell holds +0.0: adding it leaves every
// sum unchanged, because sums start at +0.0 and only ever go down, so none is ever -0.0.
class ContributionGrid {
  public:
    explicit ContributionGrid(const ScoreInput& input)
        : columns_(input.hypothesisCount), cells_(input.rows.size() * columns_, 0.0) {
        const CellContributions contributions = CellContributions::make();
        double* out = cells_.data();
        for (const ScoreRow& row : input.rows) {
            for (std::size_t i = 0; i < columns_; ++i) {
                if (const CellValue& cell = row.values[i]) {
                    out[i] = contributions.of(*cell, row.credibility, row.relevance);
                }
            }
            out += columns_;
        }
    }

    // sums[i] = cell + sums[i] for every column of the row, as weightOfEvidence adds.
    void addRow(std::size_t row, std::vector<double>& sums) const {
        const double* cells = cells_.data() + row * columns_;
        double* target = sums.data();
        for (std::size_t i = 0; i < columns_; ++i) {
            target[i] = cells[i] + target[i];
        }
    }

  private:
    std::size_t columns_;
    std::vector<double> cells_;
};

} // namespace

Result<DecisiveRowsResult, DocumentError> computeDecisiveRows(const Matrix& matrix,
                                                              double thresholdDb) {
    auto built = buildScoreInput(matrix);
    if (!built) {
        return std::move(built).takeError();
    }
    const ScoreInput& input = built.value();
    const std::size_t hypothesisCount = input.hypothesisCount;
    const std::size_t rowCount = input.rows.size();
    const ContributionGrid grid(input);

    std::vector<double> full(hypothesisCount, 0.0);
    for (std::size_t row = 0; row < rowCount; ++row) {
        grid.addRow(row, full);
    }
    const std::optional<std::size_t> fullLeader = leaderOf(full);

    DecisiveRowsResult result;
    result.thresholdDb = thresholdDb;
    result.all.reserve(rowCount);
    // Without row w the sums go through rows 0..w-1 and then w+1..R-1 in order. The first
    // part is the same for every later w, so it is carried along instead of being rebuilt;
    // the additions, and so the doubles, are exactly those of a fresh sum.
    std::vector<double> before(hypothesisCount, 0.0);
    std::vector<double> sums(hypothesisCount);
    for (std::size_t removed = 0; removed < rowCount; ++removed) {
        sums = before;
        for (std::size_t row = removed + 1; row < rowCount; ++row) {
            grid.addRow(row, sums);
        }
        const std::optional<std::size_t> leader = leaderOf(sums);
        result.all.push_back(DecisiveRow{.row = input.rows[removed].evidence,
                                         .leader = leader,
                                         .margin = leadMargin(sums),
                                         .flips = leader != fullLeader});
        grid.addRow(removed, before);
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
