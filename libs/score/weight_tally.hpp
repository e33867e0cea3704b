#pragma once

// A column's weight of evidence held exactly, so that sums equal in exact arithmetic are
// the same double whatever the order of their rows.
//
// A rated cell adds 10 * log10(L) * 2^((c + r - 2) / 2). Every such term is a whole number
// of eight units: the deciban value of veryUnexpected, noBearing, expected or veryExpected
// (unexpected, 0.25 = 0.5 * 0.5, is two noBearing units) times one of two base factors, 1/2
// (even grade sums: 1/2, 1, 2 are 1, 2, 4 units) or 1/sqrt(2) (odd sums: 1/sqrt(2) and
// sqrt(2) are 1 and 2 units). The eight units are linearly independent over the rationals
// (logarithms of the primes 2, 3, 5 and 19, with and without a factor sqrt(2)), so two
// columns have the same exact sum exactly when they hold the same counts. The double is
// computed from the counts alone, in a fixed order, so equal counts give equal doubles.
// Counts are integers: adding and removing rows, in any order, is exact.

#include "document/model.hpp"
#include "score/score_input.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veradin {

class WeightTally {
  public:
    static constexpr std::size_t unitCount = 8;

    // One rated cell of a row with grade sum c + r (0 to 4), `times` times.
    void add(Rating rating, std::size_t gradeSum, std::int64_t times = 1) {
        const CellUnits& cell = kCellUnits[gradeSum][static_cast<std::size_t>(rating)];
        counts_[cell.unit] += cell.count * times;
    }
    void remove(Rating rating, std::size_t gradeSum) {
        const CellUnits& cell = kCellUnits[gradeSum][static_cast<std::size_t>(rating)];
        counts_[cell.unit] -= cell.count;
    }

    // The sum in decibans: count times unit value for each unit, in unit order, starting
    // from +0.0. A column without rated cells is +0.0; with one rated cell it is exactly the
    // cell's term (log10(L) * 10) * rowFactor.
    double decibans() const;

    // This sum minus `other`'s, computed the same way from the differences of the counts, so
    // that differences equal in exact arithmetic are equal doubles too; +0.0 for equal
    // tallies.
    double decibansAbove(const WeightTally& other) const;

    bool operator==(const WeightTally&) const = default;

  private:
    // The units of one rated cell: which unit, and how many of it.
    struct CellUnits {
        std::size_t unit = 0;
        std::int64_t count = 0;
    };
    // By grade sum, then rating (veryUnexpected to veryExpected). Units 0 to 3 are
    // veryUnexpected, noBearing, expected and veryExpected at base 1/2 (even grade sums, 1, 2
    // or 4 of them), units 4 to 7 the same at base 1/sqrt(2) (odd sums, 1 or 2 of them);
    // unexpected counts twice noBearing.
    static constexpr CellUnits kCellUnits[5][5] = {
        {{0, 1}, {1, 2}, {1, 1}, {2, 1}, {3, 1}}, {{4, 1}, {5, 2}, {5, 1}, {6, 1}, {7, 1}},
        {{0, 2}, {1, 4}, {1, 2}, {2, 2}, {3, 2}}, {{4, 2}, {5, 4}, {5, 2}, {6, 2}, {7, 2}},
        {{0, 4}, {1, 8}, {1, 4}, {2, 4}, {3, 4}},
    };

    std::array<std::int64_t, unitCount> counts_{};
};

// decibans() of each tally.
std::vector<double> decibansOf(const std::vector<WeightTally>& tallies);

// Adds each rated cell of `row` to its column's tally, `times` times; a negative `times`
// takes the row away again.
void addRow(const ScoreRow& row, std::vector<WeightTally>& tallies, std::int64_t times = 1);

} // namespace veradin
