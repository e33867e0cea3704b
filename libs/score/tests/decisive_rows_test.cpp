#include "score/decisive_rows.hpp"
#include "score/score_engine.hpp"
#include "score/weights.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace veradin {
namespace {

using namespace veradin::testing;
using ::testing::ElementsAre;
using ::testing::Optional;

constexpr std::optional<std::size_t> none = std::nullopt;

DecisiveRowsResult analyse(const Matrix& matrix, double thresholdDb) {
    auto result = computeDecisiveRows(matrix, thresholdDb);
    EXPECT_TRUE(result.ok()) << result.error().display();
    return std::move(result).value();
}

std::vector<std::size_t> selectedRows(const DecisiveRowsResult& result) {
    std::vector<std::size_t> rows;
    for (const DecisiveRow& entry : result.rows) {
        rows.push_back(entry.row);
    }
    return rows;
}

// Leave-one-out done the slow, literal way: the matrix without the row scored afresh, its
// leader the first of the order and its margin how far the second is behind.
std::vector<DecisiveRow> plainLeaveOneOut(const Matrix& matrix) {
    const auto fullLeader = leaderOf(computeScores(matrix).value().absolute);
    std::vector<DecisiveRow> entries;
    for (std::size_t removed = 0; removed < matrix.evidence.size(); ++removed) {
        Matrix reduced = matrix;
        reduced.evidence.erase(reduced.evidence.begin() + static_cast<std::ptrdiff_t>(removed));
        const ScoreResult scores = computeScores(reduced).value();
        std::optional<std::size_t> leader;
        double margin = 0.0;
        if (!scores.order.empty()) {
            leader = scores.order[0];
        }
        if (scores.order.size() >= 2) {
            margin = 0.0 - scores.relative[scores.order[1]];
        }
        entries.push_back(DecisiveRow{removed, leader, margin, leader != fullLeader});
    }
    return entries;
}

TEST(DecisiveRows, WorkedExampleWithThreeDecibans) {
    const DecisiveRowsResult result = analyse(workedExample(), 3.0);
    const struct {
        std::size_t leader;
        double margin;
        bool flips;
    } expected[] = {{1, 3.374, false},
                    {1, 5.427, false},
                    {1, 5.427, false},
                    {0, 0.507, true},
                    {1, 2.053, false}};
    ASSERT_EQ(result.all.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.all[i].row, i);
        EXPECT_THAT(result.all[i].leader, Optional(expected[i].leader));
        EXPECT_NEAR(result.all[i].margin, expected[i].margin, 5e-4);
        EXPECT_EQ(result.all[i].flips, expected[i].flips);
    }
    EXPECT_EQ(result.thresholdDb, 3.0);
    EXPECT_THAT(selectedRows(result), ElementsAre(3, 4));
    EXPECT_EQ(result.rows[0], result.all[3]);
    EXPECT_EQ(result.rows[1], result.all[4]);
    ASSERT_TRUE(result.smallestMargin);
    EXPECT_EQ(result.smallestMargin->row, 3u);
    EXPECT_EQ(result.smallestMargin->margin, result.all[3].margin);
    EXPECT_NEAR(result.smallestMargin->margin, 0.507, 5e-4);
}

TEST(DecisiveRows, EntriesMatchTheLiteralLeaveOneOutBitForBit) {
    std::vector<Matrix> matrices{workedExample()};
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        matrices.push_back(randomMatrix(40, 1 + seed % 6, seed));
    }
    // Few rows and many equal sums, so that ties and exact zero margins come up.
    for (std::uint32_t seed = 100; seed < 110; ++seed) {
        matrices.push_back(randomMatrix(3, 3, seed));
    }
    for (const Matrix& matrix : matrices) {
        const DecisiveRowsResult result = analyse(matrix, 3.0);
        const std::vector<DecisiveRow> expected = plainLeaveOneOut(matrix);
        ASSERT_EQ(result.all.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(result.all[i].leader, expected[i].leader) << "row " << i;
            EXPECT_EQ(bitsOf(result.all[i].margin), bitsOf(expected[i].margin)) << "row " << i;
            EXPECT_EQ(result.all[i].flips, expected[i].flips) << "row " << i;
        }
    }
}

TEST(DecisiveRows, TiesAndEqualMarginsDoNotDependOnTheOrderOfTheRows) {
    // H1 and H2 hold the same ratings in another order, so H1 leads the tie; only E3 hands
    // the lead to H2.
    const DecisiveRowsResult tie =
        analyse(matrixOf(2, {row("E1", {VU, U}), row("E2", {U, VE}), row("E3", {VE, VU})}), 3.0);
    ASSERT_EQ(tie.all.size(), 3u);
    EXPECT_THAT(tie.all[0].leader, Optional(0u));
    EXPECT_FALSE(tie.all[0].flips);
    EXPECT_THAT(tie.all[1].leader, Optional(0u));
    EXPECT_FALSE(tie.all[1].flips);
    EXPECT_THAT(tie.all[2].leader, Optional(1u));
    EXPECT_TRUE(tie.all[2].flips);
    EXPECT_THAT(selectedRows(tie), ElementsAre(2));

    // In the worked example, E2 and E3 are rated alike under H2 and H3: without either, H2
    // leads H3 by exactly the full matrix's gap.
    const DecisiveRowsResult example = analyse(workedExample(), 3.0);
    const double gap = 0.0 - computeScores(workedExample()).value().relative[2];
    EXPECT_EQ(bitsOf(example.all[1].margin), bitsOf(gap));
    EXPECT_EQ(bitsOf(example.all[2].margin), bitsOf(gap));
}

struct Entry {
    std::optional<std::size_t> leader;
    double margin;
    bool flips;
};

TEST(DecisiveRows, EdgeCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double gap = -0.2228 + 1.2494; // veryExpected over expected at row factor 1
    const struct {
        const char* name;
        Matrix matrix;
        double threshold;
        std::vector<Entry> all;
        std::vector<std::size_t> selected;
        std::optional<std::size_t> smallestRow;
        double smallestMargin;
    } cases[] = {
        {"no rows", matrixOf(3, {}), 3.0, {}, {}, none, 0},
        {"no hypotheses",
         matrixOf(0, {row("a", {}), row("b", {})}),
         3.0,
         {{none, 0, false}, {none, 0, false}},
         {},
         none,
         0},
        {"no hypotheses and no rows", matrixOf(0, {}), 3.0, {}, {}, none, 0},
        {"one hypothesis: margins below the threshold select nothing",
         matrixOf(1, {row("a", {VU}), row("b", {E})}),
         3.0,
         {{0, 0, false}, {0, 0, false}},
         {},
         none,
         0},
        {"single row that hypothesis 0 did not lead",
         matrixOf(2, {row("a", {VU, E})}),
         3.0,
         {{0, 0, true}},
         {0},
         0,
         0},
        {"single row that hypothesis 0 led",
         matrixOf(2, {row("a", {E, VU})}),
         3.0,
         {{0, 0, false}},
         {0},
         0,
         0},
        {"single row, threshold 0: only a changed leader counts",
         matrixOf(2, {row("a", {E, VU})}),
         0.0,
         {{0, 0, false}},
         {},
         0,
         0},
        {"tie after removal goes to the lower index",
         matrixOf(2, {row("a", {E, E}), row("b", {E, VE})}),
         1.0,
         {{1, gap, false}, {0, 0, true}},
         {1},
         1,
         0},
        {"equal smallest margins name the earlier row",
         matrixOf(3, {row("a", {E, E, VU}), row("b", {E, E, VU})}),
         3.0,
         {{0, 0, false}, {0, 0, false}},
         {0, 1},
         0,
         0},
        {"NaN threshold selects only leader changes",
         workedExample(),
         nan,
         {{1, 3.374, false},
          {1, 5.427, false},
          {1, 5.427, false},
          {0, 0.507, true},
          {1, 2.053, false}},
         {3},
         3,
         0.507},
        {"negative threshold selects only leader changes",
         workedExample(),
         -1.0,
         {{1, 3.374, false},
          {1, 5.427, false},
          {1, 5.427, false},
          {0, 0.507, true},
          {1, 2.053, false}},
         {3},
         3,
         0.507},
        {"infinite threshold selects every row",
         workedExample(),
         inf,
         {{1, 3.374, false},
          {1, 5.427, false},
          {1, 5.427, false},
          {0, 0.507, true},
          {1, 2.053, false}},
         {0, 1, 2, 3, 4},
         3,
         0.507},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecisiveRowsResult result = analyse(c.matrix, c.threshold);
        ASSERT_EQ(result.all.size(), c.all.size());
        for (std::size_t i = 0; i < c.all.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(result.all[i].row, i);
            EXPECT_EQ(result.all[i].leader, c.all[i].leader);
            EXPECT_NEAR(result.all[i].margin, c.all[i].margin, 5e-4);
            EXPECT_FALSE(std::signbit(result.all[i].margin));
            EXPECT_EQ(result.all[i].flips, c.all[i].flips);
        }
        EXPECT_EQ(selectedRows(result), c.selected);
        if (c.smallestRow) {
            ASSERT_TRUE(result.smallestMargin);
            EXPECT_EQ(result.smallestMargin->row, *c.smallestRow);
            EXPECT_NEAR(result.smallestMargin->margin, c.smallestMargin, 5e-4);
        } else {
            EXPECT_FALSE(result.smallestMargin);
        }
        EXPECT_EQ(bitsOf(result.thresholdDb), bitsOf(c.threshold));
    }
}

TEST(DecisiveRows, MarginEqualToTheThresholdIsNotSelected) {
    // Without row b, hypothesis 0 leads by exactly veryExpected over expected; without row a
    // the two tie.
    const Matrix matrix = matrixOf(2, {row("a", {E, E}), row("b", {VE, E})});
    const double margin = ratingDecibans(Rating::veryExpected) - ratingDecibans(Rating::expected);
    EXPECT_EQ(analyse(matrix, 3.0).all[0].margin, margin);

    EXPECT_THAT(selectedRows(analyse(matrix, margin)), ElementsAre(1));
    EXPECT_THAT(selectedRows(analyse(matrix, std::nextafter(margin, 10.0))), ElementsAre(0, 1));
}

TEST(DecisiveRows, WrongValueCountFailsBeforeAnyRescoring) {
    const Matrix matrix = matrixOf(3, {row("ok", {E, E, E}), row("two", {E, E}), row("x", {})});
    const auto result = computeDecisiveRows(matrix, 3.0);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(),
              R"(matrix "M", evidence "two": expected 3 value(s), found 2)");
}

TEST(DecisiveRows, LeaderAndMarginOfGivenScores) {
    const struct {
        std::vector<double> scores;
        std::optional<std::size_t> leader;
        double margin;
    } cases[] = {
        {{}, none, 0.0},
        {{-4.0}, 0, 0.0},
        {{-3.0, -1.0, -1.0}, 1, 0.0},
        {{-1.0, -3.0, -1.0}, 0, 0.0},
        {{-5.0, -1.0, -2.5, -9.0}, 1, 1.5},
        {{-2.0, -7.0}, 0, 5.0},
        {{-7.0, -2.0}, 1, 5.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leaderOf(c.scores), c.leader);
        EXPECT_EQ(leadMargin(c.scores), c.margin);
    }
}

} // namespace
} // namespace veradin
