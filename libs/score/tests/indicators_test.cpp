// Indicator rows: left out of every analysis, and what seeing each one would do, checked
// against the engine scoring the matrix with the row counted.

#include "score/decisive_rows.hpp"
#include "score/lead_robustness.hpp"
#include "score/score_engine.hpp"
#include "score/watch_indicators.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace veradin {
namespace {

using namespace veradin::testing;
using ::testing::ElementsAre;
using ::testing::Optional;

// The matrix with the indicator rows taken out, and the document index of each row kept.
std::pair<Matrix, std::vector<std::size_t>> withoutIndicators(const Matrix& matrix) {
    Matrix seen = matrix;
    seen.evidence.clear();
    std::vector<std::size_t> places;
    for (std::size_t row = 0; row < matrix.evidence.size(); ++row) {
        if (!matrix.evidence[row].indicator) {
            seen.evidence.push_back(matrix.evidence[row]);
            places.push_back(row);
        }
    }
    return {seen, places};
}

Matrix randomWithIndicators(std::size_t rows, std::size_t hypotheses, std::uint32_t seed) {
    Matrix matrix = randomMatrix(rows, hypotheses, seed);
    for (std::size_t row = 0; row < rows; ++row) {
        matrix.evidence[row].indicator = (row * 7 + seed) % 4 == 0;
    }
    return matrix;
}

TEST(IndicatorRows, CountInNoAnalysisAndResultsNameDocumentRows) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Matrix matrix = randomWithIndicators(40, 4, seed);
        const auto [seen, places] = withoutIndicators(matrix);
        ASSERT_LT(seen.evidence.size(), matrix.evidence.size());

        const ScoreResult all = computeScores(matrix).value();
        const ScoreResult counted = computeScores(seen).value();
        EXPECT_EQ(bitsOf(all.absolute), bitsOf(counted.absolute));
        EXPECT_EQ(bitsOf(all.relative), bitsOf(counted.relative));
        EXPECT_EQ(all.legacy, counted.legacy);
        EXPECT_EQ(bitsOf(all.legacyWeighted), bitsOf(counted.legacyWeighted));
        EXPECT_EQ(all.order, counted.order);
        EXPECT_EQ(all.disagreement, counted.disagreement);
        ASSERT_EQ(all.diagnosticity.size(), matrix.evidence.size());
        for (std::size_t row = 0, k = 0; row < matrix.evidence.size(); ++row) {
            if (matrix.evidence[row].indicator) {
                EXPECT_TRUE(std::isnan(all.diagnosticity[row])) << row;
            } else {
                EXPECT_EQ(bitsOf(all.diagnosticity[row]), bitsOf(counted.diagnosticity[k++]));
            }
        }

        DecisiveRowsResult decisive = computeDecisiveRows(matrix, 3.0).value();
        DecisiveRowsResult expected = computeDecisiveRows(seen, 3.0).value();
        for (auto* entries : {&expected.all, &expected.rows}) {
            for (DecisiveRow& entry : *entries) {
                entry.row = places[entry.row];
            }
        }
        if (expected.smallestMargin) {
            expected.smallestMargin->row = places[expected.smallestMargin->row];
        }
        EXPECT_EQ(decisive, expected);

        LeadRobustness robustness = computeLeadRobustness(matrix).value();
        LeadRobustness expectedRobustness = computeLeadRobustness(seen).value();
        for (Challenger& challenger : expectedRobustness.challengers) {
            for (RatingChange& change : challenger.changes) {
                change.evidence = places[change.evidence];
            }
        }
        EXPECT_EQ(robustness, expectedRobustness);
    }
}

TEST(IndicatorRows, AreCheckedForTheirNumberOfValuesLikeAnyRow) {
    Matrix matrix = matrixOf(3, {row("Seen", {E, E, E}), row("Awaited", {E, E})});
    matrix.evidence[1].indicator = true;
    const std::string message = "matrix \"M\", evidence \"Awaited\": expected 3 value(s), found 2";
    EXPECT_EQ(computeScores(matrix).error().display(), message);
    EXPECT_EQ(computeDecisiveRows(matrix, 3.0).error().display(), message);
    EXPECT_EQ(computeLeadRobustness(matrix).error().display(), message);
    EXPECT_EQ(computeIndicatorsToWatch(matrix).error().display(), message);
}

// What the engine gives when `matrix` is scored as a whole: leader, lead over the runner-up
// and absolute weights.
struct Scored {
    std::optional<std::size_t> leader;
    double marginDb = 0.0;
    std::vector<double> absolute;
};

Scored scoredByTheEngine(const Matrix& matrix) {
    const ScoreResult scores = computeScores(matrix).value();
    Scored scored{std::nullopt, 0.0, scores.absolute};
    if (!scores.order.empty()) {
        scored.leader = scores.order[0];
    }
    if (scores.order.size() >= 2) {
        // How far the runner-up is behind, as the score rows show it.
        scored.marginDb = 0.0 - scores.relative[scores.order[1]];
    }
    return scored;
}

// Every indicator's entry rebuilt the literal way: the mark cleared on a copy and the copy
// scored by the engine; and the order of the list checked against its rule.
void expectAgreesWithRescoring(const Matrix& matrix) {
    const IndicatorsToWatch watch = computeIndicatorsToWatch(matrix).value();
    const Scored now = scoredByTheEngine(matrix);
    EXPECT_EQ(watch.leader, now.leader);
    EXPECT_EQ(bitsOf(watch.marginDb), bitsOf(now.marginDb));

    std::vector<std::size_t> listed;
    for (const WatchedIndicator& entry : watch.indicators) {
        SCOPED_TRACE(entry.evidence);
        listed.push_back(entry.evidence);
        ASSERT_TRUE(matrix.evidence.at(entry.evidence).indicator);
        Matrix seen = matrix;
        seen.evidence[entry.evidence].indicator = false;
        const Scored then = scoredByTheEngine(seen);
        EXPECT_EQ(entry.leader, then.leader);
        EXPECT_EQ(bitsOf(entry.marginDb), bitsOf(then.marginDb));
        EXPECT_EQ(entry.changesLeader, then.leader != now.leader);
        ASSERT_EQ(entry.shifts.size(), now.absolute.size());
        // Seeing the row adds exactly its own weight: the row scored on its own.
        Matrix alone = seen;
        alone.evidence = {seen.evidence[entry.evidence]};
        const std::vector<double> own = scoredByTheEngine(alone).absolute;
        for (std::size_t h = 0; h < now.absolute.size(); ++h) {
            EXPECT_EQ(bitsOf(entry.shifts[h]), bitsOf(own[h]));
            EXPECT_NEAR(entry.shifts[h], then.absolute[h] - now.absolute[h], 1e-12);
        }
    }
    std::vector<std::size_t> indicators;
    for (std::size_t row = 0; row < matrix.evidence.size(); ++row) {
        if (matrix.evidence[row].indicator) {
            indicators.push_back(row);
        }
    }
    std::vector<std::size_t> sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    EXPECT_EQ(sortedListed, indicators);
    auto size = [&](const WatchedIndicator& entry) {
        return entry.changesLeader ? entry.marginDb : std::fabs(entry.marginDb - now.marginDb);
    };
    for (std::size_t i = 1; i < watch.indicators.size(); ++i) {
        const WatchedIndicator& a = watch.indicators[i - 1];
        const WatchedIndicator& b = watch.indicators[i];
        EXPECT_TRUE(a.changesLeader || !b.changesLeader) << i;
        if (a.changesLeader == b.changesLeader) {
            EXPECT_TRUE(size(a) > size(b) || (size(a) == size(b) && a.evidence < b.evidence)) << i;
        }
    }

    if (now.absolute.size() < 2) {
        EXPECT_FALSE(watch.separator.has_value());
        return;
    }
    ASSERT_TRUE(watch.separator.has_value());
    const Separator& separator = *watch.separator;
    const ScoreResult scores = computeScores(matrix).value();
    EXPECT_EQ(separator.between, std::make_pair(scores.order[0], scores.order[1]));
    std::vector<CellValue> ratings(now.absolute.size(), NA);
    ratings[scores.order[0]] = VU;
    ratings[scores.order[1]] = VE;
    EXPECT_EQ(separator.ratings, ratings);
    Matrix separated = matrix;
    separated.evidence.push_back(row("Separator", Grade::high, Grade::high, ratings));
    const Scored then = scoredByTheEngine(separated);
    EXPECT_THAT(then.leader, Optional(separator.leader));
    EXPECT_EQ(bitsOf(separator.marginDb), bitsOf(then.marginDb));
}

TEST(WatchIndicators, AgreesWithTheEngineRescoringEachIndicatorSeen) {
    for (std::uint32_t seed : {4u, 5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        expectAgreesWithRescoring(randomWithIndicators(60, 5, seed));
    }
    // Few rows and many indicators: leaders change often.
    for (std::uint32_t seed : {8u, 9u}) {
        SCOPED_TRACE(seed);
        Matrix matrix = randomMatrix(8, 3, seed);
        for (std::size_t row = 0; row < 8; row += 2) {
            matrix.evidence[row].indicator = true;
        }
        expectAgreesWithRescoring(matrix);
    }
}

TEST(WatchIndicators, TheWorkedExampleWithTwoIndicators) {
    using enum Grade;
    Matrix matrix = workedExample();
    matrix.evidence.push_back(row("Field hospitals set up", high, high, {VE, VU, U}));
    matrix.evidence.push_back(row("Units return to barracks", {VU, E, VE}));
    matrix.evidence[5].indicator = true;
    matrix.evidence[6].indicator = true;
    expectAgreesWithRescoring(matrix);

    const IndicatorsToWatch watch = computeIndicatorsToWatch(matrix).value();
    EXPECT_THAT(watch.leader, Optional(1u));
    EXPECT_NEAR(watch.marginDb, 5.427, 5e-4);
    ASSERT_EQ(watch.indicators.size(), 2u);
    // H3 takes the lead by 6.0 dB if the hospitals are seen; H2 keeps it, 1.0 dB less, if
    // the units go back.
    EXPECT_EQ(watch.indicators[0].evidence, 5u);
    EXPECT_THAT(watch.indicators[0].leader, Optional(2u));
    EXPECT_TRUE(watch.indicators[0].changesLeader);
    EXPECT_NEAR(watch.indicators[0].marginDb, 5.992, 5e-4);
    EXPECT_THAT(watch.indicators[0].shifts, ElementsAre(::testing::DoubleNear(-0.446, 5e-4),
                                                        ::testing::DoubleNear(-26.021, 5e-4),
                                                        ::testing::DoubleNear(-12.041, 5e-4)));
    EXPECT_EQ(watch.indicators[1].evidence, 6u);
    EXPECT_THAT(watch.indicators[1].leader, Optional(1u));
    EXPECT_FALSE(watch.indicators[1].changesLeader);
    EXPECT_NEAR(watch.indicators[1].marginDb, 4.400, 5e-4);
    ASSERT_TRUE(watch.separator.has_value());
    EXPECT_EQ(watch.separator->between, std::make_pair(std::size_t{1}, std::size_t{2}));
    EXPECT_EQ(watch.separator->leader, 2u);
    EXPECT_NEAR(watch.separator->marginDb, 17.142, 5e-4);
}

TEST(WatchIndicators, TiesGoToTheLowerIndex) {
    // H1 and H2 tie now: an indicator that takes the same off both keeps the tie and H1 in
    // the lead; one against H1 hands the lead to H2; one against H2 widens H1's lead by as
    // much.
    Matrix matrix = matrixOf(3, {row("Seen", {E, E, VU}), row("Same off both", {U, U, NA}),
                                 row("Against H1", {U, NA, NA}), row("Against H2", {NA, U, E})});
    for (std::size_t r = 1; r < 4; ++r) {
        matrix.evidence[r].indicator = true;
    }
    expectAgreesWithRescoring(matrix);
    const IndicatorsToWatch watch = computeIndicatorsToWatch(matrix).value();
    EXPECT_THAT(watch.leader, Optional(0u));
    EXPECT_EQ(watch.marginDb, 0.0);
    ASSERT_EQ(watch.indicators.size(), 3u);
    EXPECT_EQ(watch.indicators[0].evidence, 2u);
    EXPECT_THAT(watch.indicators[0].leader, Optional(1u));
    EXPECT_TRUE(watch.indicators[0].changesLeader);
    // Against H2 moves the lead by 6.0 dB, the same off both by nothing.
    EXPECT_EQ(watch.indicators[1].evidence, 3u);
    EXPECT_EQ(watch.indicators[2].evidence, 1u);
    EXPECT_THAT(watch.indicators[2].leader, Optional(0u));
    EXPECT_EQ(watch.indicators[2].marginDb, 0.0);
    EXPECT_FALSE(watch.indicators[2].changesLeader);
}

TEST(WatchIndicators, AnIndicatorWithEveryCellNotApplicableChangesNothing) {
    Matrix matrix =
        matrixOf(2, {row("Seen", {E, VU}), row("Nothing to say", {NA, NA}), row("Big", {VU, E})});
    matrix.evidence[1].indicator = true;
    matrix.evidence[2].indicator = true;
    expectAgreesWithRescoring(matrix);
    const IndicatorsToWatch watch = computeIndicatorsToWatch(matrix).value();
    ASSERT_EQ(watch.indicators.size(), 2u);
    const WatchedIndicator& empty = watch.indicators[1];
    EXPECT_EQ(empty.evidence, 1u);
    EXPECT_THAT(empty.leader, Optional(0u));
    EXPECT_FALSE(empty.changesLeader);
    EXPECT_EQ(bitsOf(empty.marginDb), bitsOf(watch.marginDb));
    EXPECT_EQ(bitsOf(empty.shifts), bitsOf(std::vector<double>{0.0, 0.0}));
}

TEST(WatchIndicators, SmallMatrices) {
    // No indicators: nothing listed, the separator still there.
    const IndicatorsToWatch none = computeIndicatorsToWatch(workedExample()).value();
    EXPECT_TRUE(none.indicators.empty());
    EXPECT_TRUE(none.separator.has_value());
    expectAgreesWithRescoring(workedExample());

    // One hypothesis: it leads whatever is seen, by nothing, and there is no one to separate.
    Matrix lone = matrixOf(1, {row("Seen", {E}), row("Awaited", {VU})});
    lone.evidence[1].indicator = true;
    expectAgreesWithRescoring(lone);
    const IndicatorsToWatch one = computeIndicatorsToWatch(lone).value();
    ASSERT_EQ(one.indicators.size(), 1u);
    EXPECT_THAT(one.indicators[0].leader, Optional(0u));
    EXPECT_EQ(one.indicators[0].marginDb, 0.0);
    EXPECT_FALSE(one.indicators[0].changesLeader);
    EXPECT_FALSE(one.separator.has_value());

    // No hypotheses, no rows.
    Matrix empty = matrixOf(0, {row("Awaited", {})});
    empty.evidence[0].indicator = true;
    const IndicatorsToWatch nothing = computeIndicatorsToWatch(empty).value();
    EXPECT_FALSE(nothing.leader.has_value());
    ASSERT_EQ(nothing.indicators.size(), 1u);
    EXPECT_FALSE(nothing.indicators[0].leader.has_value());
    EXPECT_TRUE(nothing.indicators[0].shifts.empty());
    EXPECT_FALSE(nothing.separator.has_value());
    EXPECT_EQ(computeIndicatorsToWatch(matrixOf(0, {})).value(), IndicatorsToWatch{});
}

} // namespace
} // namespace veradin
