#include "score/score_engine.hpp"

#include "document/example.hpp"
#include "score/decisive_rows.hpp"
#include "score/weights.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veradin {
namespace {

using namespace veradin::testing;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

// The weight of evidence computed cell by cell in the plainest way: log10, times 10, times
// the row factor, plus the running sum.
std::vector<double> plainWeightOfEvidence(const Matrix& matrix) {
    static constexpr double likelihoods[] = {0.05, 0.25, 0.5, 0.75, 0.95};
    std::vector<double> sums(matrix.hypotheses.size(), 0.0);
    for (const Evidence& evidence : matrix.evidence) {
        const int exponent =
            static_cast<int>(evidence.credibility) + static_cast<int>(evidence.relevance) - 2;
        const double factor = std::exp2(exponent * 0.5);
        for (std::size_t i = 0; i < sums.size(); ++i) {
            if (const CellValue& cell = evidence.values[i]) {
                const double likelihood = likelihoods[static_cast<int>(*cell)];
                sums[i] = (std::log10(likelihood) * 10) * factor + sums[i];
            }
        }
    }
    return sums;
}

ScoreResult scoresOf(const Matrix& matrix) {
    auto result = computeScores(matrix);
    EXPECT_TRUE(result.ok()) << result.error().display();
    return std::move(result).value();
}

TEST(ScoreEngine, WorkedExampleGivesTheDocumentedScores) {
    const ScoreResult scores = scoresOf(workedExample());
    EXPECT_THAT(scores.absolute, Pointwise(DoubleNear(5e-4), {-28.975, -5.961, -11.388}));
    EXPECT_THAT(scores.relative, Pointwise(DoubleNear(5e-4), {-23.014, 0.0, -5.427}));
    EXPECT_EQ(bitsOf(scores.relative[1]), bitsOf(0.0));
    EXPECT_THAT(scores.legacy, ElementsAre(-2, 0, -1));
    EXPECT_THAT(scores.legacyWeighted, ElementsAre(-4.0, 0.0, -0.707));
    EXPECT_TRUE(std::signbit(scores.legacyWeighted[1])) << "no refuting cells gives -0.0";
    EXPECT_THAT(scores.diagnosticity,
                Pointwise(DoubleNear(5e-4), {1.027, 1.027, 1.761, 11.761, 5.798}));
    EXPECT_THAT(scores.order, ElementsAre(1, 2, 0));
    EXPECT_THAT(scores.disagreement, ElementsAre(false, false, false));
}

TEST(ScoreEngine, WorkedExampleDoublesArePinned) {
    // The full-precision sums, so that any change in the order of operations shows.
    const ScoreResult scores = scoresOf(workedExample());
    EXPECT_THAT(bitsOf(scores.absolute),
                ElementsAre(bitsOf(-28.975013164966214), bitsOf(-5.960590550244219),
                            bitsOf(-11.387594134792247)));
    EXPECT_EQ(bitsOf(scores.relative[0]), bitsOf(scores.absolute[0] - scores.absolute[1]));
    EXPECT_EQ(bitsOf(scores.relative[2]), bitsOf(scores.absolute[2] - scores.absolute[1]));
    // Largest minus smallest of the cells' decibans; 10 * log10(0.95 / 0.75), for one, ends
    // in a different last bit.
    EXPECT_THAT(bitsOf(scores.diagnosticity),
                ElementsAre(bitsOf(1.0266234189714767), bitsOf(1.0266234189714767),
                            bitsOf(1.7609125905568128), bitsOf(11.760912590556813),
                            bitsOf(5.797835966168102)));
}

TEST(ScoreEngine, WeightedInconsistencyAddsTheDoubledWeightInOneStep) {
    // sum + (w + w) row by row; adding w twice gives -3.535 and -1.9139999999999997.
    using enum Grade;
    const ScoreResult scores = scoresOf(matrixOf(2, {
                                                        row("a", low, low, {NA, U}),
                                                        row("b", low, medium, {U, VU}),
                                                        row("c", medium, high, {VU, NA}),
                                                    }));
    EXPECT_THAT(bitsOf(scores.legacyWeighted),
                ElementsAre(bitsOf(-3.5349999999999997), bitsOf(-1.914)));
}

TEST(ScoreEngine, CarriedExampleScoresLikeTheFixture) {
    const Project project = exampleProject();
    ASSERT_EQ(project.matrices.size(), 1u);
    EXPECT_EQ(computeScores(project.matrices[0]).value(), computeScores(workedExample()).value());
    EXPECT_EQ(computeDecisiveRows(project.matrices[0], 3.0).value(),
              computeDecisiveRows(workedExample(), 3.0).value());
}

TEST(ScoreEngine, SumsMatchTheCellByCellComputationBitForBit) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Matrix matrix = randomMatrix(60, 7, seed);
        const auto input = buildScoreInput(matrix);
        ASSERT_TRUE(input.ok());
        EXPECT_EQ(bitsOf(weightOfEvidence(input.value())), bitsOf(plainWeightOfEvidence(matrix)))
            << "seed " << seed;
    }
}

TEST(ScoreEngine, ARowsWeightScalesOnlyItsWeightOfEvidence) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        const Matrix matrix = randomMatrix(30, 5, seed);
        ScoreInput input = buildScoreInput(matrix).value();
        // Weight 0 is the row left out, bit for bit.
        Matrix without = matrix;
        without.evidence.erase(without.evidence.begin() + 7);
        input.rows[7].weight = 0.0;
        EXPECT_EQ(bitsOf(weightOfEvidence(input)), bitsOf(plainWeightOfEvidence(without)));
        // Any other weight multiplies each of the row's cells before it is added.
        input.rows[7].weight = 1.0;
        input.rows[9].weight = 1.0 / 3.0;
        std::vector<double> expected(5, 0.0);
        for (std::size_t row = 0; row < input.rows.size(); ++row) {
            const ScoreRow& r = input.rows[row];
            for (std::size_t h = 0; h < 5; ++h) {
                if (r.values[h]) {
                    const double cell =
                        CellContributions::make().of(*r.values[h], r.credibility, r.relevance);
                    expected[h] = (row == 9 ? cell * (1.0 / 3.0) : cell) + expected[h];
                }
            }
        }
        EXPECT_EQ(bitsOf(weightOfEvidence(input)), bitsOf(expected));
        EXPECT_EQ(inconsistencyScore(input), scoresOf(matrix).legacy);
        EXPECT_EQ(bitsOf(weightedInconsistency(input)), bitsOf(scoresOf(matrix).legacyWeighted));
    }
}

TEST(ScoreEngine, RowFactorIsTheBaseTwoExponentialOfTheHalfIntegerExponent) {
    using enum Grade;
    const double rootHalf = 0.7071067811865476;
    const double rootTwo = 1.4142135623730951;
    const struct {
        Grade credibility, relevance;
        double factor, legacy;
    } table[] = {
        {low, low, 0.5, 0.5},           {low, medium, rootHalf, 0.707},
        {medium, low, rootHalf, 0.707}, {low, high, 1.0, 1.0},
        {medium, medium, 1.0, 1.0},     {high, low, 1.0, 1.0},
        {medium, high, rootTwo, 1.414}, {high, medium, rootTwo, 1.414},
        {high, high, 2.0, 2.0},
    };
    for (const auto& entry : table) {
        SCOPED_TRACE(std::string(gradeName(entry.credibility)) + "/" + gradeName(entry.relevance));
        EXPECT_EQ(bitsOf(rowFactor(entry.credibility, entry.relevance)), bitsOf(entry.factor));
        EXPECT_EQ(bitsOf(legacyWeight(entry.credibility, entry.relevance)), bitsOf(entry.legacy));
    }
}

TEST(ScoreEngine, RatingDecibans) {
    EXPECT_NEAR(ratingDecibans(Rating::veryUnexpected), -13.0103, 5e-5);
    EXPECT_NEAR(ratingDecibans(Rating::unexpected), -6.0206, 5e-5);
    EXPECT_NEAR(ratingDecibans(Rating::noBearing), -3.0103, 5e-5);
    EXPECT_NEAR(ratingDecibans(Rating::expected), -1.2494, 5e-5);
    EXPECT_NEAR(ratingDecibans(Rating::veryExpected), -0.2228, 5e-5);
}

// Expected scores of one small matrix; doubles are compared to four decimals.
struct ScoreCase {
    const char* name;
    Matrix matrix;
    std::vector<double> absolute;
    std::vector<double> relative;
    std::vector<std::int32_t> legacy;
    std::vector<double> legacyWeighted;
    std::vector<double> diagnosticity;
    std::vector<std::size_t> order;
    std::vector<bool> disagreement;
};

TEST(ScoreEngine, EdgeCases) {
    using enum Grade;
    const double vu = -13.0103;
    const double nb = -3.0103;
    const double e = -1.2494;
    const double ve = -0.2228;
    const ScoreCase cases[] = {
        {"no hypotheses",
         matrixOf(0, {row("a", {}), row("b", {})}),
         {},
         {},
         {},
         {},
         {0.0, 0.0},
         {},
         {}},
        {"no hypotheses and no rows", matrixOf(0, {}), {}, {}, {}, {}, {}, {}, {}},
        {"no rows",
         matrixOf(3, {}),
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {},
         {0, 1, 2},
         {false, false, false}},
        {"one hypothesis",
         matrixOf(1, {row("a", {VU}), row("b", {E})}),
         {vu + e},
         {0.0},
         {-2},
         {-2.0},
         {0.0, 0.0},
         {0},
         {false}},
        {"all-NA column leads",
         matrixOf(2, {row("a", {VE, NA}), row("b", {E, NA})}),
         {ve + e, 0.0},
         {ve + e, 0.0},
         {0, 0},
         {0, 0},
         {0.0, 0.0},
         {1, 0},
         {false, false}},
        {"equal sums: lower index first, no disagreement",
         matrixOf(3, {row("a", {E, VE, VE}), row("b", {E, E, E})}),
         {2 * e, e + ve, e + ve},
         {e - ve, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {1.0266, 0.0},
         {1, 2, 0},
         {false, false, false}},
        {"noBearing everywhere scales with the row factor",
         matrixOf(2, {row("a", high, high, {NB, NB})}),
         {2 * nb, 2 * nb},
         {0, 0},
         {0, 0},
         {0, 0},
         {0.0},
         {0, 1},
         {false, false}},
        {"single rated cell",
         matrixOf(3, {row("a", {NA, VU, NA})}),
         {0, vu, 0},
         {0, vu, 0},
         {0, -2, 0},
         {0, -2.0, 0},
         {0.0},
         {0, 2, 1},
         {false, false, false}},
        {"diagnosticity ignores grades",
         matrixOf(2, {row("a", low, low, {VE, VU}), row("b", high, high, {VU, VE})}),
         {0.5 * ve + 2 * vu, 0.5 * vu + 2 * ve},
         {2 * vu + 0.5 * ve - 0.5 * vu - 2 * ve, 0},
         {-2, -2},
         {-4.0, -1.0},
         {12.7875, 12.7875},
         {1, 0},
         {false, false}},
        {"veryUnexpected at high/high and low/low",
         matrixOf(2, {row("a", high, high, {VU, NA}), row("b", low, low, {NA, VU})}),
         {-26.0206, -6.5052},
         {-19.5154, 0},
         {-2, -2},
         {-4.0, -1.0},
         {0, 0},
         {1, 0},
         {false, false}},
        {"unexpected at low/medium",
         matrixOf(1, {row("a", low, medium, {U})}),
         {-6.0206 * 0.7071067811865476},
         {0},
         {-1},
         {-0.707},
         {0.0},
         {0},
         {false}},
        {"weight and count in opposite order",
         matrixOf(3, {row("a", {U, NB, NA}), row("b", {VE, NB, NA}), row("c", {VE, NB, NA})}),
         {-6.0206 + 2 * ve, 3 * nb, 0},
         {-6.0206 + 2 * ve, 3 * nb, 0},
         {-1, 0, 0},
         {-1.0, 0, 0},
         {3.0103, 2.7875, 2.7875},
         {2, 0, 1},
         {true, true, false}},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScoreResult scores = scoresOf(c.matrix);
        EXPECT_THAT(scores.absolute, Pointwise(DoubleNear(1e-4), c.absolute));
        EXPECT_THAT(scores.relative, Pointwise(DoubleNear(1e-4), c.relative));
        EXPECT_EQ(scores.legacy, c.legacy);
        EXPECT_THAT(scores.legacyWeighted, Pointwise(DoubleNear(1e-9), c.legacyWeighted));
        EXPECT_THAT(scores.diagnosticity, Pointwise(DoubleNear(1e-4), c.diagnosticity));
        EXPECT_EQ(scores.order, c.order);
        EXPECT_EQ(scores.disagreement, c.disagreement);
        for (std::size_t i = 0; i < scores.relative.size(); ++i) {
            EXPECT_LE(scores.relative[i], 0.0);
        }
        // Every leader is exactly 0, never -0.0 or a rounding remainder.
        if (!scores.order.empty()) {
            EXPECT_EQ(bitsOf(scores.relative[scores.order.front()]), bitsOf(0.0));
        }
    }
}

TEST(ScoreEngine, OrderAndDisagreementOnGivenScores) {
    EXPECT_THAT(orderByWeight({-1.0, 0.0, 0.0, -1.0, -0.5}), ElementsAre(1, 2, 4, 0, 3));
    EXPECT_THAT(orderByWeight({}), ElementsAre());
    // A NaN (which scoring never produces) must not upset the sort.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THAT(orderByWeight({nan, -1.0, 0.0, nan}), ElementsAre(2, 1, 0, 3));

    // Any nonzero difference counts; equal in either score never disagrees.
    EXPECT_THAT(disagreementFlags({0.0, -1e-300}, {-1, 0}), ElementsAre(true, true));
    EXPECT_THAT(disagreementFlags({0.0, 0.0}, {-1, 0}), ElementsAre(false, false));
    EXPECT_THAT(disagreementFlags({0.0, -3.0}, {-1, -1}), ElementsAre(false, false));
    EXPECT_THAT(disagreementFlags({0.0, -3.0, -5.0}, {-2, -2, 0}), ElementsAre(true, true, true));
    EXPECT_THAT(disagreementFlags({0.0, -3.0, -5.0}, {0, -1, -2}),
                ElementsAre(false, false, false));
    // The count difference of the two extreme scores does not fit in 32 bits.
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::min();
    EXPECT_THAT(disagreementFlags({0.0, -1.0}, {most, 0}), ElementsAre(true, true));
}

TEST(ScoreEngine, RelativeScoresSkipNaNWhenFindingTheLargest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto relative = relativeScores({-3.0, nan, -1.0});
    EXPECT_EQ(relative[0], -2.0);
    EXPECT_TRUE(std::isnan(relative[1]));
    EXPECT_EQ(relative[2], 0.0);
}

TEST(ScoreEngine, WrongValueCountNamesTheFirstBadRow) {
    const struct {
        const char* name;
        Matrix matrix;
        std::string message;
    } cases[] = {
        {"too few", matrixOf(3, {row("ok", {E, E, E}), row("short", {E, E})}),
         R"(matrix "M", evidence "short": expected 3 value(s), found 2)"},
        {"too many, later bad row ignored",
         matrixOf(2, {row("long", {E, E, E}), row("short", {E})}),
         R"(matrix "M", evidence "long": expected 2 value(s), found 3)"},
        {"values without hypotheses", matrixOf(0, {row("a", {}), row("b", {NA})}),
         R"(matrix "M", evidence "b": expected 0 value(s), found 1)"},
        {"names are quoted", matrixOf(1, {row("say \"hi\"\n", {})}, "a\\b"),
         R"(matrix "a\\b", evidence "say \"hi\"\n": expected 1 value(s), found 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = buildScoreInput(c.matrix);
        ASSERT_FALSE(input.ok());
        EXPECT_EQ(input.error().kind, DocumentError::Kind::ValueCount);
        EXPECT_EQ(input.error().display(), c.message);
        const auto scores = computeScores(c.matrix);
        ASSERT_FALSE(scores.ok());
        EXPECT_EQ(scores.error(), input.error());
    }
}

TEST(ScoreEngine, BuildScoreInputCopiesValuesAndGradesOnly) {
    Matrix matrix = matrixOf(2, {row("a", Grade::low, Grade::high, {VE, NA})});
    matrix.evidence[0].flag = Flag::red;
    matrix.ratingsQuestion = RatingsQuestion::legacyConsistency;
    const auto input = buildScoreInput(matrix);
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(input.value(), (ScoreInput{2, {ScoreRow{{VE, NA}, Grade::low, Grade::high}}}));
}

} // namespace
} // namespace veradin
