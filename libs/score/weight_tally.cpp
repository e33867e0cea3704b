#include "score/weight_tally.hpp"

#include "score/weights.hpp"

namespace veradin {

namespace {

// Each unit's value: the rating's (log10(L) * 10) times the base factor, the operations of a
// single cell's term, so that one cell's sum is that term exactly (doubling is exact).
std::array<double, WeightTally::unitCount> makeUnitValues() {
    static constexpr Rating kRatings[] = {Rating::veryUnexpected, Rating::noBearing,
                                          Rating::expected, Rating::veryExpected};
    const double bases[] = {rowFactor(Grade::low, Grade::low),
                            rowFactor(Grade::low, Grade::medium)};
    std::array<double, WeightTally::unitCount> values{};
    for (std::size_t base = 0; base < 2; ++base) {
        for (std::size_t term = 0; term < 4; ++term) {
            values[base * 4 + term] = ratingDecibans(kRatings[term]) * bases[base];
        }
    }
    return values;
}

// count times unit value, unit by unit in unit order, from +0.0; units without a count add
// nothing, so that no sum is ever -0.0.
template <typename Count> double sumOfUnits(Count count) {
    static const std::array<double, WeightTally::unitCount> values = makeUnitValues();
    double sum = 0.0;
    for (std::size_t unit = 0; unit < WeightTally::unitCount; ++unit) {
        if (const std::int64_t n = count(unit); n != 0) {
            sum = static_cast<double>(n) * values[unit] + sum;
        }
    }
    return sum;
}

} // namespace

double WeightTally::decibans() const {
    return sumOfUnits([&](std::size_t unit) { return counts_[unit]; });
}

double WeightTally::decibansAbove(const WeightTally& other) const {
    return sumOfUnits([&](std::size_t unit) { return counts_[unit] - other.counts_[unit]; });
}

std::vector<double> decibansOf(const std::vector<WeightTally>& tallies) {
    std::vector<double> sums;
    sums.reserve(tallies.size());
    for (const WeightTally& tally : tallies) {
        sums.push_back(tally.decibans());
    }
    return sums;
}

void addRow(const ScoreRow& row, std::vector<WeightTally>& tallies, std::int64_t times) {
    const std::size_t sum = gradeSum(row.credibility, row.relevance);
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        if (const CellValue& cell = row.values[i]) {
            tallies[i].add(*cell, sum, times);
        }
    }
}

} // namespace veradin
