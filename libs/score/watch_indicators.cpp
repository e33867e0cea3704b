#include "score/watch_indicators.hpp"

#include "score/score_engine.hpp"
#include "score/weights.hpp"

#include <algorithm>
#include <cmath>

namespace veradin {

namespace {

// Every cell's contribution to its column's sum, for every row of the matrix, indicators
// included, computed with the operations of weightOfEvidence. A not-applicable cell holds
// +0.0, which leaves any sum unchanged: sums start at +0.0 and only go down.
class CellGrid {
  public:
    CellGrid(const Matrix& matrix, const CellContributions& table)
        : columns_(matrix.hypotheses.size()), cells_(matrix.evidence.size() * columns_, 0.0) {
        double* out = cells_.data();
        for (const Evidence& row : matrix.evidence) {
            for (std::size_t i = 0; i < columns_; ++i) {
                if (const CellValue& cell = row.values[i]) {
                    out[i] = table.of(*cell, row.credibility, row.relevance);
                }
            }
            out += columns_;
        }
    }

    // sums[i] = cell + sums[i] for every column, as weightOfEvidence adds.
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

struct Standing {
    std::optional<std::size_t> leader;
    std::optional<std::size_t> runnerUp;
    double marginDb = 0.0;
};

// Who leads and who follows as the score rows rank them, and the lead in absolute weight.
Standing standingOf(const std::vector<double>& sums) {
    Standing standing;
    if (sums.empty()) {
        return standing;
    }
    const std::vector<std::size_t> order = orderByWeight(relativeScores(sums));
    standing.leader = order[0];
    if (order.size() >= 2) {
        standing.runnerUp = order[1];
        standing.marginDb = sums[order[0]] - sums[order[1]];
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
    const CellContributions table = CellContributions::make();
    const CellGrid grid(matrix, table);

    std::vector<std::size_t> counted;
    counted.reserve(built.value().rows.size());
    for (const ScoreRow& row : built.value().rows) {
        counted.push_back(row.evidence);
    }
    std::vector<double> now(hypothesisCount, 0.0);
    for (std::size_t row : counted) {
        grid.addRow(row, now);
    }
    const Standing standing = standingOf(now);

    IndicatorsToWatch result;
    result.leader = standing.leader;
    result.marginDb = standing.marginDb;

    // With indicator w seen, the sums run over the counted rows before w, w itself, then the
    // counted rows after it, in document order. The part before w only grows as w moves down,
    // so it is carried along; the doubles are exactly those of a fresh sum.
    std::vector<double> before(hypothesisCount, 0.0);
    std::vector<double> sums(hypothesisCount);
    std::size_t next = 0; // the first counted row not yet in `before`
    for (std::size_t w = 0; w < rowCount; ++w) {
        if (!matrix.evidence[w].indicator) {
            continue;
        }
        for (; next < counted.size() && counted[next] < w; ++next) {
            grid.addRow(counted[next], before);
        }
        sums = before;
        grid.addRow(w, sums);
        for (std::size_t k = next; k < counted.size(); ++k) {
            grid.addRow(counted[k], sums);
        }
        const Standing seen = standingOf(sums);
        WatchedIndicator entry;
        entry.evidence = w;
        entry.leader = seen.leader;
        entry.marginDb = seen.marginDb;
        entry.changesLeader = seen.leader != standing.leader;
        entry.shifts.reserve(hypothesisCount);
        for (std::size_t i = 0; i < hypothesisCount; ++i) {
            entry.shifts.push_back(sums[i] - now[i]);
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
        // Added after the last row: the sums so far, then its two rated cells.
        sums = now;
        for (std::size_t i = 0; i < hypothesisCount; ++i) {
            if (const CellValue& cell = separator.ratings[i]) {
                sums[i] = table.of(*cell, separator.credibility, separator.relevance) + sums[i];
            }
        }
        const Standing separated = standingOf(sums);
        separator.leader = *separated.leader;
        separator.marginDb = separated.marginDb;
        result.separator = std::move(separator);
    }
    return result;
}

} // namespace veradin
