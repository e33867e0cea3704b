#pragma once

// Small matrices for the scoring tests, built directly as records.

#include "document/model.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace veradin::testing {

// An empty optional marks a cell that is not rated; the engine adds nothing for it, which differs
// from NB, a rating that does lower the sum.
inline constexpr CellValue NA = std::nullopt;
inline constexpr CellValue VU = Rating::veryUnexpected;
inline constexpr CellValue U = Rating::unexpected;
inline constexpr CellValue NB = Rating::noBearing;
inline constexpr CellValue E = Rating::expected;
inline constexpr CellValue VE = Rating::veryExpected;

inline Evidence row(std::string name, Grade credibility, Grade relevance,
                    std::vector<CellValue> values) {
    Evidence evidence;
    evidence.name = std::move(name);
    evidence.credibility = credibility;
    evidence.relevance = relevance;
    evidence.values = std::move(values);
    return evidence;
}

// A row of medium credibility and relevance (row factor 1, legacy weight 1.0).
inline Evidence row(std::string name, std::vector<CellValue> values) {
    return row(std::move(name), Grade::medium, Grade::medium, std::move(values));
}

// Hypotheses are named from 1, so index 0 is "H1". The count is separate from the rows because a
// matrix may have no rows.
inline Matrix matrixOf(std::size_t hypothesisCount, std::vector<Evidence> rows,
                       std::string name = "M") {
    Matrix matrix;
    matrix.name = std::move(name);
    for (std::size_t i = 0; i < hypothesisCount; ++i) {
        matrix.hypotheses.push_back(
            Hypothesis{{}, std::string("H").append(std::to_string(i + 1)), {}});
    }
    matrix.evidence = std::move(rows);
    return matrix;
}

// The worked example's matrix "Border build-up": hypotheses Attack, Bluff, Exercise.
inline Matrix workedExample() {
    using enum Grade;
    return matrixOf(3,
                    {
                        row("Troops moved to border", high, high, {VE, VE, E}),
                        row("All leave cancelled, one regiment", medium, medium, {VE, E, E}),
                        row("Leader publicly denies intent", low, medium, {NB, E, E}),
                        row("No forward fuel stockpiles seen", high, high, {VU, E, E}),
                        row("Reservists called up", medium, low, {VE, E, U}),
                    },
                    "Border build-up");
}

// A matrix of random ratings (about one cell in six not applicable) and random grades.
inline Matrix randomMatrix(std::size_t rows, std::size_t hypotheses, std::uint32_t seed) {
    // The seed fixes the generator's sequence, but the standard leaves the distributions'
    // algorithm open, so another standard library may produce different matrices from the same
    // seed.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, 5);
    std::uniform_int_distribution<int> grade(0, 2);
    std::vector<Evidence> evidence;
    evidence.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<CellValue> values;
        for (std::size_t h = 0; h < hypotheses; ++h) {
            // Picks 0 to 4 are cast straight to the five ratings and 5 means not applicable, so a
            // change to the Rating enumerators must be matched here.
            const int pick = cell(random);
            values.push_back(pick == 5 ? NA : CellValue(static_cast<Rating>(pick)));
        }
        // Drawn in separate statements because the order in which function arguments are evaluated
        // is unspecified.
        const auto credibility = static_cast<Grade>(grade(random));
        const auto relevance = static_cast<Grade>(grade(random));
        evidence.push_back(row(std::string("E").append(std::to_string(r + 1)), credibility,
                               relevance, std::move(values)));
    }
    return matrixOf(hypotheses, std::move(evidence));
}

// A column's weight of evidence in real arithmetic, exactly. Every cell adds
// f × 10 × log10(L) with f a power of the square root of two, and every likelihood is a
// product of powers of 2, 3, 5 and 19; since those logarithms are independent over the
// numbers a + b√2, a sum is known exactly by integer coefficients: of ln 2, ln 3, ln 5 and
// ln 19, once rational and once times √2 (everything doubled, dropping the common factor
// 10 / ln 10).
using ExactSum = std::array<std::int64_t, 8>;

inline ExactSum exactColumnSum(const Matrix& matrix, std::size_t column) {
    static constexpr std::array<std::array<int, 4>, 5> logs{{
        {-2, 0, -1, 0}, // 0.05 = 1 / (2^2 × 5)
        {-2, 0, 0, 0},  // 0.25
        {-1, 0, 0, 0},  // 0.5
        {-2, 1, 0, 0},  // 0.75 = 3 / 2^2
        {-2, 0, -1, 1}, // 0.95 = 19 / (2^2 × 5)
    }};
    // 2f by c + r as a + b√2: 1, √2, 2, 2√2, 4.
    static constexpr std::array<std::array<int, 2>, 5> factor{
        {{1, 0}, {0, 1}, {2, 0}, {0, 2}, {4, 0}}};
    ExactSum sum{};
    for (const Evidence& row : matrix.evidence) {
        if (const CellValue& cell = row.values[column]) {
            const auto& f =
                factor[static_cast<int>(row.credibility) + static_cast<int>(row.relevance)];
            const auto& l = logs[static_cast<int>(*cell)];
            for (std::size_t i = 0; i < 4; ++i) {
                sum[i] += f[0] * l[i];
                sum[4 + i] += f[1] * l[i];
            }
        }
    }
    return sum;
}

// Tells 0.0 from -0.0 and lets a NaN match itself, unlike == on doubles.
inline std::uint64_t bitsOf(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

inline std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
    std::vector<std::uint64_t> bits;
    for (double value : values) {
        bits.push_back(bitsOf(value));
    }
    return bits;
}

} // namespace veradin::testing
