#include "score/lead_robustness.hpp"
#include "score/score_engine.hpp"

#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace veradin {
namespace {

using namespace veradin::testing;

constexpr std::optional<std::size_t> none = std::nullopt;
constexpr Rating veryUnexpected = Rating::veryUnexpected;
constexpr Rating veryExpected = Rating::veryExpected;

LeadRobustness robustnessOf(const Matrix& matrix) {
    auto result = computeLeadRobustness(matrix);
    EXPECT_TRUE(result.ok()) << result.error().display();
    return std::move(result).value();
}

// Whether the engine, scoring the matrix afresh, ranks a before b.
bool ranksBefore(const Matrix& matrix, std::size_t a, std::size_t b) {
    const std::vector<std::size_t> order = computeScores(matrix).value().order;
    return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
}

Matrix withChanges(Matrix matrix, const std::vector<RatingChange>& changes) {
    for (const RatingChange& change : changes) {
        matrix.evidence[change.evidence].values[change.hypothesis] = change.to;
    }
    return matrix;
}

// Every cell that could move towards the challenger: the leader's rated cells that are not
// veryUnexpected, the challenger's that are not veryExpected, each to that extreme.
std::vector<RatingChange> changeableCells(const Matrix& matrix, std::size_t leader,
                                          std::size_t challenger) {
    std::vector<RatingChange> cells;
    for (std::size_t e = 0; e < matrix.evidence.size(); ++e) {
        for (auto [column, to] : {std::pair{leader, veryUnexpected}, {challenger, veryExpected}}) {
            const CellValue& cell = matrix.evidence[e].values[column];
            if (cell && *cell != to) {
                cells.push_back(RatingChange{e, column, *cell, to});
            }
        }
    }
    return cells;
}

// The fewest changed cells that put the challenger ahead, found by trying every set of
// cells; none when no set does.
std::optional<std::size_t> fewestByBruteForce(const Matrix& matrix, std::size_t leader,
                                              std::size_t challenger) {
    const std::vector<RatingChange> cells = changeableCells(matrix, leader, challenger);
    std::optional<std::size_t> fewest;
    for (std::uint32_t set = 0; set < (1u << cells.size()); ++set) {
        const auto size = static_cast<std::size_t>(std::popcount(set));
        if (fewest && size >= *fewest) {
            continue;
        }
        std::vector<RatingChange> chosen;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (set & (1u << i)) {
                chosen.push_back(cells[i]);
            }
        }
        if (ranksBefore(withChanges(matrix, chosen), challenger, leader)) {
            fewest = size;
        }
    }
    return fewest;
}

// A column's weight of evidence in real arithmetic, exactly. Every cell adds
// f × 10 × log10(L) with f a power of the square root of two, and every likelihood is a
// product of powers of 2, 3, 5 and 19; since those logarithms are independent over the
// numbers a + b√2, a sum is known exactly by integer coefficients: of ln 2, ln 3, ln 5 and
// ln 19, once rational and once times √2 (everything doubled, dropping the common factor
// 10 / ln 10).
using ExactSum = std::array<std::int64_t, 8>;

ExactSum exactColumnSum(const Matrix& matrix, std::size_t column) {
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

// Checks one result against the brute-force reference: the leader and the distances as the
// engine gives them, every other hypothesis once in the stated order, changes that put the
// challenger ahead and stop doing so without the last one, and no smaller set of cells that
// does, unless real arithmetic ties after all but the last change (then the engine's rounding
// may let a set one cell smaller tip the challenger ahead). Counts those ties in roundingTies.
void checkAgainstBruteForce(const Matrix& matrix, int& roundingTies) {
    const LeadRobustness result = robustnessOf(matrix);
    const ScoreResult scores = computeScores(matrix).value();
    if (scores.order.empty()) {
        EXPECT_EQ(result.leader, none);
        EXPECT_TRUE(result.challengers.empty());
        return;
    }
    const std::size_t leader = scores.order.front();
    EXPECT_EQ(result.leader, leader);
    EXPECT_EQ(result.challengers.size(), scores.order.size() - 1);
    std::vector<bool> seen(scores.order.size(), false);
    for (std::size_t i = 0; i < result.challengers.size(); ++i) {
        const Challenger& challenger = result.challengers[i];
        const std::size_t k = challenger.hypothesis;
        SCOPED_TRACE(::testing::Message() << "challenger " << k);
        ASSERT_NE(k, leader);
        ASSERT_FALSE(seen[k]);
        seen[k] = true;
        EXPECT_EQ(bitsOf(challenger.behindDb),
                  bitsOf(scores.absolute[leader] - scores.absolute[k]));
        if (i > 0) {
            const Challenger& before = result.challengers[i - 1];
            const auto rank = [](const Challenger& c) {
                return std::tuple(!c.ratingsToOvertake, c.ratingsToOvertake.value_or(0), c.behindDb,
                                  c.hypothesis);
            };
            EXPECT_LT(rank(before), rank(challenger));
        }

        const std::optional<std::size_t> fewest = fewestByBruteForce(matrix, leader, k);
        if (!challenger.ratingsToOvertake) {
            EXPECT_EQ(fewest, none);
            EXPECT_TRUE(challenger.changes.empty());
            continue;
        }
        const std::size_t n = *challenger.ratingsToOvertake;
        ASSERT_EQ(challenger.changes.size(), n);
        for (const RatingChange& change : challenger.changes) {
            ASSERT_TRUE(change.hypothesis == leader || change.hypothesis == k);
            EXPECT_EQ(matrix.evidence[change.evidence].values[change.hypothesis], change.from);
            EXPECT_EQ(change.to, change.hypothesis == leader ? veryUnexpected : veryExpected);
        }
        EXPECT_TRUE(ranksBefore(withChanges(matrix, challenger.changes), k, leader));
        std::vector<RatingChange> allButLast = challenger.changes;
        allButLast.pop_back();
        const Matrix almost = withChanges(matrix, allButLast);
        EXPECT_FALSE(ranksBefore(almost, k, leader));

        ASSERT_TRUE(fewest.has_value());
        if (*fewest + 1 == n && exactColumnSum(almost, k) == exactColumnSum(almost, leader)) {
            ++roundingTies;
        } else {
            EXPECT_EQ(*fewest, n);
        }
    }
}

// The number of rounding ties in a matrix's result, after checking it as above.
int roundingTiesIn(const Matrix& matrix) {
    int roundingTies = 0;
    checkAgainstBruteForce(matrix, roundingTies);
    return roundingTies;
}

Matrix withMediumGrades(Matrix matrix) {
    for (Evidence& row : matrix.evidence) {
        row.credibility = Grade::medium;
        row.relevance = Grade::medium;
    }
    return matrix;
}

TEST(LeadRobustness, AgreesWithBruteForceOnSmallMatrices) {
    int roundingTies = 0;
    for (std::uint32_t seed = 1; seed <= 72; ++seed) {
        const std::size_t rows = 1 + seed % 6;
        const std::size_t hypotheses = 1 + (seed / 6) % 4;
        const Matrix matrix = randomMatrix(rows, hypotheses, seed);
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        roundingTies += roundingTiesIn(matrix);
        // Equal grades make equal gains and exact ties common.
        roundingTies += roundingTiesIn(withMediumGrades(matrix));
    }
    for (std::uint32_t seed = 200; seed < 216; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        roundingTies += roundingTiesIn(withMediumGrades(randomMatrix(6, 4, seed)));
    }
    RecordProperty("roundingTies", roundingTies);
}

TEST(LeadRobustness, RoundingDecidesWhenTheGainsMeetTheGapExactly) {
    // A leads B by exactly two veryExpected-over-veryUnexpected gains in real arithmetic.
    const Matrix matrix =
        matrixOf(2, {row("1", {E, E}), row("2", {E, VU}), row("3", {VE, VU}), row("4", {VE, E})});
    const LeadRobustness result = robustnessOf(matrix);
    ASSERT_EQ(result.leader, 0u);
    ASSERT_EQ(result.challengers.size(), 1u);
    const Challenger& b = result.challengers[0];
    EXPECT_EQ(b.ratingsToOvertake, 3u);
    // The four largest gains are equal; they go by evidence index, the leader's column first.
    EXPECT_EQ(b.changes, (std::vector<RatingChange>{{1, 1, Rating::veryUnexpected, veryExpected},
                                                    {2, 0, Rating::veryExpected, veryUnexpected},
                                                    {2, 1, Rating::veryUnexpected, veryExpected}}));
    // After the first two changes the columns are equal in real arithmetic and A keeps the lead.
    const Matrix afterTwo = withChanges(matrix, {b.changes[0], b.changes[1]});
    EXPECT_EQ(exactColumnSum(afterTwo, 0), exactColumnSum(afterTwo, 1));
    EXPECT_FALSE(ranksBefore(afterTwo, 1, 0));
    // Row 3's cell under B and row 4's under A changed alone tie in real arithmetic too, but
    // rounding puts B ahead: a set one cell smaller than the prefix.
    const Matrix rowsThreeAndFour =
        withChanges(matrix, {{2, 1, Rating::veryUnexpected, veryExpected},
                             {3, 0, Rating::veryExpected, veryUnexpected}});
    EXPECT_EQ(exactColumnSum(rowsThreeAndFour, 0), exactColumnSum(rowsThreeAndFour, 1));
    EXPECT_TRUE(ranksBefore(rowsThreeAndFour, 1, 0));
    EXPECT_EQ(fewestByBruteForce(matrix, 0, 1), 2u);
    EXPECT_EQ(roundingTiesIn(matrix), 1);
}

TEST(LeadRobustness, WorkedExample) {
    const Matrix matrix = workedExample();
    const LeadRobustness result = robustnessOf(matrix);
    const std::vector<double> absolute = computeScores(matrix).value().absolute;
    // Bluff leads. Troops moved to border, rated veryExpected under Bluff in a high/high row,
    // is worth 25.575 dB as veryUnexpected: more than either gap. No fuel stockpiles under
    // Attack offers the same gain but comes later in the evidence.
    const RatingChange troops{0, 1, veryExpected, veryUnexpected};
    ASSERT_EQ(result.leader, 1u);
    ASSERT_EQ(result.challengers.size(), 2u);
    EXPECT_EQ(result.challengers[0].hypothesis, 2u);
    EXPECT_NEAR(result.challengers[0].behindDb, 5.427, 5e-4);
    EXPECT_EQ(result.challengers[0].behindDb, absolute[1] - absolute[2]);
    EXPECT_EQ(result.challengers[0].ratingsToOvertake, 1u);
    EXPECT_EQ(result.challengers[0].changes, std::vector<RatingChange>{troops});
    EXPECT_EQ(result.challengers[1].hypothesis, 0u);
    EXPECT_NEAR(result.challengers[1].behindDb, 23.014, 5e-4);
    EXPECT_EQ(result.challengers[1].behindDb, absolute[1] - absolute[0]);
    EXPECT_EQ(result.challengers[1].ratingsToOvertake, 1u);
    EXPECT_EQ(result.challengers[1].changes, std::vector<RatingChange>{troops});
    EXPECT_EQ(roundingTiesIn(matrix), 0);
}

TEST(LeadRobustness, EdgeCases) {
    using Changes = std::vector<RatingChange>;
    struct Expected {
        std::size_t hypothesis;
        std::optional<std::size_t> ratingsToOvertake;
        Changes changes;
    };
    const struct {
        const char* name;
        Matrix matrix;
        std::optional<std::size_t> leader;
        std::vector<Expected> challengers;
    } cases[] = {
        {"no hypotheses", matrixOf(0, {row("a", {}), row("b", {})}), none, {}},
        {"no hypotheses and no rows", matrixOf(0, {}), none, {}},
        {"one hypothesis", matrixOf(1, {row("a", {E}), row("b", {VU})}), 0, {}},
        {"no rows: nothing to change", matrixOf(3, {}), 0, {{1, none, {}}, {2, none, {}}}},
        {"all not applicable",
         matrixOf(3, {row("a", {NA, NA, NA}), row("b", {NA, NA, NA})}),
         0,
         {{1, none, {}}, {2, none, {}}}},
        {"a leader without rated cells cannot fall, and no rating lifts a sum above 0",
         matrixOf(2, {row("a", {NA, E})}),
         0,
         {{1, none, {}}}},
        {"tie at the lead: the larger gain of the leader's cells goes first",
         matrixOf(3, {row("a", {E, E, E}), row("b", {VE, VE, VE})}),
         0,
         {{1, 1, Changes{{1, 0, veryExpected, veryUnexpected}}},
          {2, 1, Changes{{1, 0, veryExpected, veryUnexpected}}}}},
        {"equal gains in one row: the leader's cell first, and a tie keeps the lower index",
         matrixOf(2, {row("a", {VE, VU})}),
         0,
         {{1, 2,
           Changes{{0, 0, veryExpected, veryUnexpected}, {0, 1, veryUnexpected, veryExpected}}}}},
        {"a challenger with a lower index than the leader needs only to tie",
         matrixOf(2, {row("a", {E, NA}), row("b", {NA, E})}),
         0,
         {{1, 1, Changes{{0, 0, Rating::expected, veryUnexpected}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LeadRobustness result = robustnessOf(c.matrix);
        EXPECT_EQ(result.leader, c.leader);
        ASSERT_EQ(result.challengers.size(), c.challengers.size());
        for (std::size_t i = 0; i < c.challengers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(result.challengers[i].hypothesis, c.challengers[i].hypothesis);
            EXPECT_EQ(result.challengers[i].ratingsToOvertake, c.challengers[i].ratingsToOvertake);
            EXPECT_EQ(result.challengers[i].changes, c.challengers[i].changes);
        }
        // The distances, the order and the minimality, as everywhere.
        EXPECT_EQ(roundingTiesIn(c.matrix), 0);
    }
}

TEST(LeadRobustness, ChallengersThatCannotBePutAheadComeLast) {
    using enum Grade;
    // H3 is only 6.6 dB behind, but every one of its cells is veryExpected already and the
    // leader's one cell, changed, takes off only 6.4 dB. H2 is 15.9 dB behind and can be put
    // ahead with two changes.
    std::vector<Evidence> rows{row("a", low, low, {VE, U, NA}), row("c", {NA, VU, NA})};
    for (int i = 0; i < 15; ++i) {
        rows.push_back(row("b", high, high, {NA, NA, VE}));
    }
    const Matrix matrix = matrixOf(3, std::move(rows));
    const LeadRobustness result = robustnessOf(matrix);
    ASSERT_EQ(result.leader, 0u);
    ASSERT_EQ(result.challengers.size(), 2u);
    EXPECT_EQ(result.challengers[0].hypothesis, 1u);
    EXPECT_EQ(result.challengers[0].ratingsToOvertake, 2u);
    EXPECT_EQ(result.challengers[1].hypothesis, 2u);
    EXPECT_EQ(result.challengers[1].ratingsToOvertake, none);
    EXPECT_LT(result.challengers[1].behindDb, result.challengers[0].behindDb);
    EXPECT_EQ(roundingTiesIn(matrix), 0);
}

TEST(LeadRobustness, WrongValueCountFailsAsScoringDoes) {
    const Matrix matrix = matrixOf(3, {row("ok", {E, E, E}), row("two", {E, E}), row("x", {})});
    const auto result = computeLeadRobustness(matrix);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(),
              R"(matrix "M", evidence "two": expected 3 value(s), found 2)");
    EXPECT_EQ(result.error().display(), computeScores(matrix).error().display());
}

} // namespace
} // namespace veradin
