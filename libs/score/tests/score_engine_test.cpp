#include "score/score_engine.hpp"

#include "document/example.hpp"
#include "score/decisive_rows.hpp"
#include "score/weights.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace veradin {
namespace {

using namespace veradin::testing;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

// The weight of evidence computed cell by cell in the plainest way: log10, times 10, times
// the row factor, plus the running sum.
std::vector<double> plainWeightOfEvidence(const Matrix& matrix) {
    // Indexed by the rating's enumerator value, so the entries must run from veryUnexpected to
    // veryExpected. The numbers are written out here and not taken from weights.hpp, so a changed
    // constant there shows up as a mismatch.
    static constexpr double likelihoods[] = {0.05, 0.25, 0.5, 0.75, 0.95};
    std::vector<double> sums(matrix.hypotheses.size(), 0.0);
    for (const Evidence& evidence : matrix.evidence) {
        // Grades count from 0 to 2, so this runs from -2 to 2: low with low gives 2^-1 = 0.5, high
        // with high gives 2^1 = 2.
        const int exponent =
            static_cast<int>(evidence.credibility) + static_cast<int>(evidence.relevance) - 2;
        const double factor = std::exp2(exponent * 0.5);
        for (std::size_t i = 0; i < sums.size(); ++i) {
            // An unrated cell adds nothing, so a column without ratings stays at exactly 0.0.
            if (const CellValue& cell = evidence.values[i]) {
                const double likelihood = likelihoods[static_cast<int>(*cell)];
                // The grouping must stay as written: scale to decibans, multiply by the factor,
                // then add. Another grouping can round differently, and the test that uses this
                // sum compares bits.
                sums[i] = (std::log10(likelihood) * 10) * factor + sums[i];
            }
        }
    }
    return sums;
}

// Unwraps a successful result for the tests below. The message is built only when the expectation
// fails, so error() is not called on a good result.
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
    EXPECT_EQ(bitsOf(scores.legacyWeighted[1]), bitsOf(0.0)) << "never -0.0";
    EXPECT_THAT(scores.diagnosticity,
                Pointwise(DoubleNear(5e-4), {1.027, 1.027, 1.761, 11.761, 5.798}));
    EXPECT_THAT(scores.order, ElementsAre(1, 2, 0));
    EXPECT_THAT(scores.disagreement, ElementsAre(false, false, false));
}

TEST(ScoreEngine, WorkedExampleDoublesArePinned) {
    // The full-precision sums, so that any change in how they are formed shows.
    const ScoreResult scores = scoresOf(workedExample());
    EXPECT_THAT(bitsOf(scores.absolute),
                ElementsAre(bitsOf(-28.975013164966214), bitsOf(-5.96059055024422),
                            bitsOf(-11.387594134792247)));
    EXPECT_THAT(bitsOf(scores.relative),
                ElementsAre(bitsOf(-23.014422614721994), bitsOf(0.0), bitsOf(-5.427003584548028)));
    // Largest minus smallest of the cells' decibans; 10 * log10(0.95 / 0.75), for one, ends
    // in a different last bit.
    EXPECT_THAT(bitsOf(scores.diagnosticity),
                ElementsAre(bitsOf(1.0266234189714767), bitsOf(1.0266234189714767),
                            bitsOf(1.7609125905568128), bitsOf(11.760912590556813),
                            bitsOf(5.797835966168102)));
}

TEST(ScoreEngine, WeightedInconsistencyIsTheNearestDoubleOfItsThousandths) {
    // Adding the weights row by row would give -3.5349999999999997, and another order of the
    // rows another double.
    using enum Grade;
    Matrix matrix = matrixOf(2, {
                                    row("a", low, low, {NA, U}),
                                    row("b", low, medium, {U, VU}),
                                    row("c", medium, high, {VU, NA}),
                                });
    EXPECT_THAT(bitsOf(scoresOf(matrix).legacyWeighted),
                ElementsAre(bitsOf(-3.535), bitsOf(-1.914)));
    std::swap(matrix.evidence[0], matrix.evidence[2]);
    EXPECT_THAT(bitsOf(scoresOf(matrix).legacyWeighted),
                ElementsAre(bitsOf(-3.535), bitsOf(-1.914)));
}

TEST(ScoreEngine, CarriedExampleScoresLikeTheFixture) {
    const Project project = exampleProject();
    ASSERT_EQ(project.matrices.size(), 1u);
    EXPECT_EQ(computeScores(project.matrices[0]).value(), computeScores(workedExample()).value());
    EXPECT_EQ(computeDecisiveRows(project.matrices[0], 3.0).value(),
              computeDecisiveRows(workedExample(), 3.0).value());
}

TEST(ScoreEngine, OneCellScoresExactlyItsTerm) {
    // A column with one rated cell is that cell's (log10(L) * 10) * rowFactor, to the bit.
    const Rating ratings[] = {Rating::veryUnexpected, Rating::unexpected, Rating::noBearing,
                              Rating::expected, Rating::veryExpected};
    const Grade grades[] = {Grade::low, Grade::medium, Grade::high};
    for (Rating rating : ratings) {
        for (Grade credibility : grades) {
            for (Grade relevance : grades) {
                const Matrix matrix = matrixOf(2, {row("a", credibility, relevance, {rating, NA})});
                const double term = ratingDecibans(rating) * rowFactor(credibility, relevance);
                EXPECT_EQ(bitsOf(scoresOf(matrix).absolute[0]), bitsOf(term))
                    << ratingName(rating) << " " << gradeName(credibility) << "/"
                    << gradeName(relevance);
            }
        }
    }
}

TEST(ScoreEngine, SumsStayWithinRoundingOfTheCellByCellSumAndIgnoreRowOrder) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Matrix matrix = randomMatrix(60, 7, seed);
        const std::vector<double> sums = scoresOf(matrix).absolute;
        EXPECT_THAT(sums, Pointwise(DoubleNear(1e-12), plainWeightOfEvidence(matrix)));
        std::shuffle(matrix.evidence.begin(), matrix.evidence.end(), std::mt19937(seed));
        EXPECT_EQ(bitsOf(scoresOf(matrix).absolute), bitsOf(sums));
    }
}

// Two hypotheses rated alike in another order of three medium rows.
Matrix permutedPair(const std::array<CellValue, 3>& ratings, const std::array<int, 3>& order) {
    std::vector<Evidence> rows;
    for (std::size_t i = 0; i < 3; ++i) {
        rows.push_back(row(std::string("E").append(std::to_string(i + 1)),
                           {ratings[i], ratings[static_cast<std::size_t>(order[i])]}));
    }
    return matrixOf(2, std::move(rows));
}

TEST(ScoreEngine, HypothesesRatedAlikeInAnotherOrderTieExactly) {
    // The first of them leads the tie: relative exactly +0.0 for both, no disagreement.
    auto expectTie = [](const Matrix& matrix) {
        const ScoreResult scores = scoresOf(matrix);
        EXPECT_EQ(bitsOf(scores.absolute[0]), bitsOf(scores.absolute[1]));
        EXPECT_THAT(bitsOf(scores.relative), ElementsAre(bitsOf(0.0), bitsOf(0.0)));
        EXPECT_THAT(scores.order, ElementsAre(0, 1));
        EXPECT_THAT(scores.disagreement, ElementsAre(false, false));
    };
    {
        SCOPED_TRACE("H1 --, -, ++ and H2 -, ++, --");
        expectTie(permutedPair({VU, U, VE}, {1, 2, 0}));
    }
    std::mt19937 random(41);
    std::uniform_int_distribution<int> cell(0, 4);
    for (int n = 0; n < 125; ++n) {
        std::array<CellValue, 3> ratings;
        for (CellValue& rating : ratings) {
            rating = static_cast<Rating>(cell(random));
        }
        std::array<int, 3> order{0, 1, 2};
        std::shuffle(order.begin(), order.end(), random);
        SCOPED_TRACE(::testing::Message() << "matrix " << n);
        expectTie(permutedPair(ratings, order));
    }
}

TEST(ScoreEngine, SumsEqualInExactArithmeticAreEqualDoubles) {
    // Few ratings and every grade, so that columns with different cells often have the same
    // exact sum: unexpected is two noBearing, a high/high row two medium/medium rows, and so
    // on. Equal exact sums must be equal doubles, and unequal ones unequal.
    std::mt19937 random(7);
    const CellValue choices[] = {NA, U, NB, E};
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> grade(0, 2);
    // The cells of a column as (rating, grade sum) pairs, in no order.
    auto cellsOf = [](const Matrix& matrix, std::size_t column) {
        std::vector<std::pair<int, int>> cells;
        for (const Evidence& e : matrix.evidence) {
            if (const CellValue& cell = e.values[column]) {
                cells.emplace_back(static_cast<int>(*cell),
                                   static_cast<int>(e.credibility) + static_cast<int>(e.relevance));
            }
        }
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    int tiesOfOtherCells = 0;
    for (int n = 0; n < 200; ++n) {
        std::vector<Evidence> rows;
        for (int r = 0; r < 4; ++r) {
            std::vector<CellValue> values;
            for (int h = 0; h < 6; ++h) {
                values.push_back(choices[pick(random)]);
            }
            rows.push_back(row("e", static_cast<Grade>(grade(random)),
                               static_cast<Grade>(grade(random)), std::move(values)));
        }
        const Matrix matrix = matrixOf(6, std::move(rows));
        const ScoreResult scores = scoresOf(matrix);
        for (std::size_t a = 0; a < 6; ++a) {
            for (std::size_t b = a + 1; b < 6; ++b) {
                const bool exactlyEqual = exactColumnSum(matrix, a) == exactColumnSum(matrix, b);
                tiesOfOtherCells += exactlyEqual && cellsOf(matrix, a) != cellsOf(matrix, b);
                EXPECT_EQ(bitsOf(scores.absolute[a]) == bitsOf(scores.absolute[b]), exactlyEqual)
                    << "matrix " << n << ", columns " << a << " and " << b;
            }
        }
    }
    EXPECT_GT(tiesOfOtherCells, 10) << "the matrices should hold ties of unlike cells";
}

TEST(ScoreEngine, RowFactorIsTheBaseTwoExponentialOfTheHalfIntegerExponent) {
    using enum Grade;
    const double rootHalf = 0.7071067811865476;
    const double rootTwo = 1.4142135623730951;
    // Covers all nine grade pairs. Pairs with the same grade sum must give identical bits:
    // low/high, medium/medium and high/low all have exponent 0 and factor 1. The two weights part
    // at odd sums, where low/medium has 0.7071067811865476 as its factor but exactly 0.707 as its
    // older weight.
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
    // 10 * log10(0.05) is -13.0103 to four decimals; the tolerance is half a unit in the last
    // decimal written.
    EXPECT_NEAR(ratingDecibans(Rating::veryUnexpected), -13.0103, 5e-5);
    EXPECT_NEAR(ratingDecibans(Rating::unexpected), -6.0206, 5e-5);
    EXPECT_NEAR(ratingDecibans(Rating::noBearing), -3.0103, 5e-5);
    EXPECT_NEAR(ratingDecibans(Rating::expected), -1.2494, 5e-5);
    EXPECT_NEAR(ratingDecibans(Rating::veryExpected), -0.2228, 5e-5);
}

// Expected scores of one small matrix; doubles are compared to four decimals.
struct ScoreCase {
    // The cases fill these members by position, so their order here must match the order of the
    // lists in the table. Each list has one entry per hypothesis, except diagnosticity, which has
    // one per evidence row.
    const char* name;
    Matrix matrix;
    std::vector<double> absolute;
    std::vector<double> relative;
    std::vector<std::int32_t> legacy;
    // Compared to 1e-9, not to four decimals, because it is built from short decimal constants
    // that can be written in full.
    std::vector<double> legacyWeighted;
    std::vector<double> diagnosticity;
    // Hypothesis indices with the leader first; equal sums keep the lower index first.
    std::vector<std::size_t> order;
    std::vector<bool> disagreement;
};

TEST(ScoreEngine, EdgeCases) {
    using enum Grade;
    // Rounded decibans for the expected sums. The rounding must stay below the 1e-4 tolerance even
    // when scaled: ve is off by about 3.6e-5, so 2 * ve is still within it.
    const double vu = -13.0103;
    const double nb = -3.0103;
    const double e = -1.2494;
    const double ve = -0.2228;
    // Rows given without grades have factor 1. Without hypotheses, diagnosticity still holds a 0.0
    // for each row. An all-NA column sums to 0 and so leads any column with a negative sum. In the
    // last case the sums are about -6.466, -9.031 and 0: column 0 beats column 1 by weight but has
    // the worse count, -1 against 0, so both are flagged. Column 2 is behind neither by weight or
    // count and stays unflagged.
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
        // Pointwise also fails on unequal lengths, so a missing or extra entry is caught as well.
        EXPECT_THAT(scores.absolute, Pointwise(DoubleNear(1e-4), c.absolute));
        EXPECT_THAT(scores.relative, Pointwise(DoubleNear(1e-4), c.relative));
        EXPECT_EQ(scores.legacy, c.legacy);
        EXPECT_THAT(scores.legacyWeighted, Pointwise(DoubleNear(1e-9), c.legacyWeighted));
        EXPECT_THAT(scores.diagnosticity, Pointwise(DoubleNear(1e-4), c.diagnosticity));
        EXPECT_EQ(scores.order, c.order);
        EXPECT_EQ(scores.disagreement, c.disagreement);
        // The leader's sum is the largest and is subtracted from each score, so none may end up
        // above zero.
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
    // Ties keep their index order: 1 before 2 at 0.0, and 0 before 3 at -1.0.
    EXPECT_THAT(orderByWeight({-1.0, 0.0, 0.0, -1.0, -0.5}), ElementsAre(1, 2, 4, 0, 3));
    EXPECT_THAT(orderByWeight({}), ElementsAre());
    // A NaN (which scoring never produces) must not upset the sort.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN entries go last in index order, behind even the lowest real number.
    EXPECT_THAT(orderByWeight({nan, -1.0, 0.0, nan}), ElementsAre(2, 1, 0, 3));

    // Any nonzero difference counts; equal in either score never disagrees.
    EXPECT_THAT(disagreementFlags({0.0, -1e-300}, {-1, 0}), ElementsAre(true, true));
    EXPECT_THAT(disagreementFlags({0.0, 0.0}, {-1, 0}), ElementsAre(false, false));
    EXPECT_THAT(disagreementFlags({0.0, -3.0}, {-1, -1}), ElementsAre(false, false));
    // Counts nearer zero rank higher. Hypothesis 2 has the lowest weight but the best count, so it
    // disagrees with both others and all three are flagged, although 0 and 1 tie on count.
    EXPECT_THAT(disagreementFlags({0.0, -3.0, -5.0}, {-2, -2, 0}), ElementsAre(true, true, true));
    EXPECT_THAT(disagreementFlags({0.0, -3.0, -5.0}, {0, -1, -2}),
                ElementsAre(false, false, false));
    // The count difference of the two extreme scores does not fit in 32 bits.
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::min();
    // 0 minus the smallest value is 2147483648, one more than the type can hold. A 32-bit
    // subtraction would overflow here, and the pair must still be flagged.
    EXPECT_THAT(disagreementFlags({0.0, -1.0}, {most, 0}), ElementsAre(true, true));
}

TEST(ScoreEngine, RelativeScoresSkipNaNWhenFindingTheLargest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The largest number is -1, so -3 becomes -2 and -1 becomes 0. The NaN stays in its own slot
    // without spreading to the others.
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
    // Expected messages are raw strings, so their backslashes are literal: a real newline in a
    // name must appear as backslash and n, and a single backslash as two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = buildScoreInput(c.matrix);
        // error() below is read only after this check has shown that there is one.
        ASSERT_FALSE(input.ok());
        EXPECT_EQ(input.error().kind, DocumentError::Kind::ValueCount);
        EXPECT_EQ(input.error().display(), c.message);
        const auto scores = computeScores(c.matrix);
        ASSERT_FALSE(scores.ok());
        // computeScores must pass on the same error, not a reworded one.
        EXPECT_EQ(scores.error(), input.error());
    }
}

TEST(ScoreEngine, BuildScoreInputCopiesValuesAndGradesOnly) {
    Matrix matrix = matrixOf(2, {row("a", Grade::low, Grade::high, {VE, NA})});
    // Neither this flag nor the ratings question below has a place in the expected input, so the
    // scores can't depend on them.
    matrix.evidence[0].flag = Flag::red;
    matrix.ratingsQuestion = RatingsQuestion::legacyConsistency;
    const auto input = buildScoreInput(matrix);
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(input.value(), (ScoreInput{2, {ScoreRow{{VE, NA}, Grade::low, Grade::high}}}));
}

} // namespace
} // namespace veradin
