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

// Checks one result against the brute-force reference: the leader and the distances as the
// engine gives them, every other hypothesis once in the stated order, changes that put the
// challenger ahead and stop doing so without the last one, and no smaller set of cells that
// does.
void checkAgainstBruteForce(const Matrix& matrix) {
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
        // How far behind, as the score shows it: the same double as its relative score.
        EXPECT_EQ(bitsOf(challenger.behindDb), bitsOf(0.0 - scores.relative[k]));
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

        EXPECT_EQ(fewest, n);
    }
}

Matrix withMediumGrades(Matrix matrix) {
    for (Evidence& row : matrix.evidence) {
        row.credibility = Grade::medium;
        row.relevance = Grade::medium;
    }
    return matrix;
}

TEST(LeadRobustness, AgreesWithBruteForceOnSmallMatrices) {
    for (std::uint32_t seed = 1; seed <= 72; ++seed) {
        const std::size_t rows = 1 + seed % 6;
        const std::size_t hypotheses = 1 + (seed / 6) % 4;
        const Matrix matrix = randomMatrix(rows, hypotheses, seed);
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        checkAgainstBruteForce(matrix);
        // Equal grades make equal gains and exact ties common.
        checkAgainstBruteForce(withMediumGrades(matrix));
    }
    for (std::uint32_t seed = 200; seed < 216; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        checkAgainstBruteForce(withMediumGrades(randomMatrix(6, 4, seed)));
    }
}

TEST(LeadRobustness, ChangesThatOnlyTieLeaveTheLeaderAhead) {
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
    // Any two of those changes make the columns equal in real arithmetic, and a tie goes to
    // the lower index, whichever two cells they are.
    for (const auto& two : {std::vector<RatingChange>{b.changes[0], b.changes[1]},
                            {{2, 1, Rating::veryUnexpected, veryExpected},
                             {3, 0, Rating::veryExpected, veryUnexpected}}}) {
        const Matrix changed = withChanges(matrix, two);
        EXPECT_EQ(exactColumnSum(changed, 0), exactColumnSum(changed, 1));
        const ScoreResult scores = computeScores(changed).value();
        EXPECT_EQ(bitsOf(scores.absolute[0]), bitsOf(scores.absolute[1]));
        EXPECT_FALSE(ranksBefore(changed, 1, 0));
    }
    EXPECT_EQ(fewestByBruteForce(matrix, 0, 1), 3u);
}

TEST(LeadRobustness, WorkedExample) {
    const Matrix matrix = workedExample();
    const LeadRobustness result = robustnessOf(matrix);
    const std::vector<double> relative = computeScores(matrix).value().relative;
    // Bluff leads. Troops moved to border, rated veryExpected under Bluff in a high/high row,
    // is worth 25.575 dB as veryUnexpected: more than either gap. No fuel stockpiles under
    // Attack offers the same gain but comes later in the evidence.
    const RatingChange troops{0, 1, veryExpected, veryUnexpected};
    ASSERT_EQ(result.leader, 1u);
    ASSERT_EQ(result.challengers.size(), 2u);
    EXPECT_EQ(result.challengers[0].hypothesis, 2u);
    EXPECT_NEAR(result.challengers[0].behindDb, 5.427, 5e-4);
    EXPECT_EQ(result.challengers[0].behindDb, -relative[2]);
    EXPECT_EQ(result.challengers[0].ratingsToOvertake, 1u);
    EXPECT_EQ(result.challengers[0].changes, std::vector<RatingChange>{troops});
    EXPECT_EQ(result.challengers[1].hypothesis, 0u);
    EXPECT_NEAR(result.challengers[1].behindDb, 23.014, 5e-4);
    EXPECT_EQ(result.challengers[1].behindDb, -relative[0]);
    EXPECT_EQ(result.challengers[1].ratingsToOvertake, 1u);
    EXPECT_EQ(result.challengers[1].changes, std::vector<RatingChange>{troops});
    checkAgainstBruteForce(matrix);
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
        checkAgainstBruteForce(c.matrix);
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
    checkAgainstBruteForce(matrix);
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
