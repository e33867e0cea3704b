// The comparison of analysts' copies: the cells side by side, the dispute rule, the team's
// means against a computation of their own, and which disagreements matter.

#include "score/score_engine.hpp"
#include "team/comparison.hpp"
#include "team/team_json.hpp"
#include "team_fixtures.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numeric>
#include <random>

namespace {

using namespace veradin;
using namespace veradin::team_test;
using Index = std::optional<std::size_t>;

TeamComparison compare(const Matrix& yours, const std::vector<Matrix>& others) {
    std::vector<TeamCopy> copies;
    for (std::size_t i = 0; i < others.size(); ++i) {
        copies.push_back(TeamCopy{"analyst" + std::to_string(i + 1), others[i]});
    }
    auto result = compareCopies(TeamCopy{"you", yours}, copies);
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return result ? std::move(result).value() : TeamComparison{};
}

// A cell's weight the plain way: 10 log10 of its likelihood times 2^((c + r - 2) / 2).
double cellDecibans(const CellValue& value, Grade credibility, Grade relevance) {
    if (!value) {
        return 0.0;
    }
    const double likelihoods[] = {0.05, 0.25, 0.5, 0.75, 0.95};
    const int exponent = static_cast<int>(credibility) + static_cast<int>(relevance) - 2;
    return 10 * std::log10(likelihoods[static_cast<int>(*value)]) * std::pow(2.0, exponent / 2.0);
}

double plainWeight(const Matrix& m, std::size_t h) {
    double sum = 0;
    for (const Evidence& e : m.evidence) {
        sum += cellDecibans(e.values[h], e.credibility, e.relevance);
    }
    return sum;
}

TEST(Comparison, PutsEveryAnalystsRatingOfACellSideBySide) {
    const Matrix yours = matrix({hypothesis("A", "a"), hypothesis("B", "b")},
                                {row("1", "One", {E, NA}, "1"), row("2", "Two", {U, VE}, "2")});
    // Theirs has the columns swapped, no row "Two" and a row of its own.
    const Matrix theirs =
        matrix({hypothesis("B", "b"), hypothesis("A", "a"), hypothesis("C", "c")},
               {row("1", "One", {VE, E, NB}, "1"), row("3", "Three", {E, E, E}, "3")});
    const TeamComparison result = compare(yours, {theirs});

    EXPECT_EQ(result.analysts, (std::vector<std::string>{"you", "analyst1"}));
    EXPECT_EQ(result.hypotheses, (std::vector<std::vector<Index>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(result.evidence, (std::vector<std::vector<Index>>{{0, 0}, {1, std::nullopt}}));
    ASSERT_EQ(result.onlyIn.size(), 1u);
    EXPECT_EQ(result.onlyIn[0], (OnlyIn{1, {2}, {1}}));

    ASSERT_EQ(result.cells.size(), 4u);
    EXPECT_EQ(result.cells[0], (TeamCell{0, 0, {E, E}, false}));
    EXPECT_EQ(result.cells[1], (TeamCell{0, 1, {NA, VE}, true}));
    EXPECT_EQ(result.cells[2], (TeamCell{1, 0, {U, std::nullopt}, false}));
    EXPECT_EQ(result.cells[3], (TeamCell{1, 1, {VE, std::nullopt}, false}));
    EXPECT_DOUBLE_EQ(result.agreementOverall, 0.75);
    EXPECT_EQ(result.agreementWithYou, (std::vector<double>{1.0, 0.5}));
}

TEST(Comparison, DisputesTwoLevelsApartAndNotApplicableAgainstARating) {
    struct Case {
        std::vector<AnalystRating> ratings;
        bool disputed;
    };
    const AnalystRating missing = std::nullopt;
    const Case cases[] = {
        {{E, VE}, false},          {{E, NB}, false},          {{E, U}, true},
        {{NB, NB, U}, false},      {{VE, VU}, true},          {{NB, NB, U, E}, true},
        {{NB, U, E, VE}, true},    {{NA, E}, true},           {{NA, NA}, false},
        {{E, missing}, false},     {{NA, missing}, false},    {{missing, missing}, false},
        {{VU, missing, U}, false}, {{VU, missing, NB}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDisputed(c.ratings), c.disputed) << ::testing::PrintToString(c.ratings);
    }
}

TEST(Comparison, TeamWeightsAreTheMeansOfTheAnalystsWhoHaveTheHypothesis) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cell(0, 5);
    std::uniform_int_distribution<int> grade(0, 2);
    auto randomCopy = [&](std::size_t hypotheses) {
        std::vector<std::vector<CellValue>> rows(12);
        for (auto& values : rows) {
            for (std::size_t h = 0; h < hypotheses; ++h) {
                const int pick = cell(random);
                values.push_back(pick == 5 ? NA : CellValue(static_cast<Rating>(pick)));
            }
        }
        Matrix m = plain(hypotheses, rows);
        for (Evidence& e : m.evidence) {
            e.credibility = static_cast<Grade>(grade(random));
            e.relevance = static_cast<Grade>(grade(random));
        }
        return m;
    };
    const Matrix yours = randomCopy(4);
    const Matrix second = randomCopy(4);
    Matrix third = randomCopy(3); // lacks H4
    const TeamComparison result = compare(yours, {second, third});

    for (std::size_t h = 0; h < 4; ++h) {
        double sum = plainWeight(yours, h) + plainWeight(second, h);
        double count = 2;
        if (h < 3) {
            sum += plainWeight(third, h);
            count = 3;
        }
        EXPECT_NEAR(result.team.weights[h], sum / count, 1e-9) << "H" << h + 1;
        EXPECT_NEAR(*result.weights[1][h], plainWeight(second, h), 1e-9);
    }
    EXPECT_FALSE(result.weights[2][3].has_value());
    // Each analyst's own weights are the engine's, unchanged.
    EXPECT_EQ(*result.weights[0][2], computeScores(yours).value().absolute[2]);
    ASSERT_EQ(result.team.order.size(), 4u);
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_GE(result.team.weights[result.team.order[k - 1]],
                  result.team.weights[result.team.order[k]]);
    }
    EXPECT_EQ(result.team.leader, result.team.order.front());
}

TEST(Comparison, ADisagreementThatChangesTheLeaderMatters) {
    // H1: you expected, the other very unexpected; H2 no bearing for both. The team's H1 is
    // (-1.249 - 13.010) / 2 = -7.130, behind H2 at -3.010: if both said expected, H1 would
    // lead by 1.761 dB.
    const TeamComparison result = compare(plain(2, {{E, NB}}), {plain(2, {{VU, NB}})});
    EXPECT_EQ(result.team.leader, Index{1});
    ASSERT_EQ(result.matter.size(), 1u);
    const MatterCell& cell = result.matter[0];
    EXPECT_EQ(cell.evidence, 0u);
    EXPECT_EQ(cell.hypothesis, 0u);
    ASSERT_EQ(cell.options.size(), 2u);
    EXPECT_EQ(cell.options[0].rating, VU);
    EXPECT_EQ(cell.options[0].leader, Index{1});
    EXPECT_NEAR(cell.options[0].marginDb, 10.0, 1e-9);
    EXPECT_EQ(cell.options[1].rating, E);
    EXPECT_EQ(cell.options[1].leader, Index{0});
    EXPECT_NEAR(cell.options[1].marginDb, 10 * std::log10(0.75 / 0.5), 1e-9);
}

TEST(Comparison, AnIndicatorRowCountsInNoneOfTheTeamsScores) {
    // The same dispute as above on a row not seen yet: the engine counts it for no one.
    Matrix yours = plain(2, {{E, NB}});
    Matrix theirs = plain(2, {{VU, NB}});
    yours.evidence[0].indicator = true;
    theirs.evidence[0].indicator = true;
    const TeamComparison result = compare(yours, {theirs});
    EXPECT_TRUE(result.cells[0].disputed);
    EXPECT_EQ(result.team.weights, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(result.team.leader, Index{0});
    EXPECT_TRUE(result.matter.empty());
}

TEST(Comparison, ADisagreementThatOnlyNarrowsTheLeadUnderThreeDecibansMatters) {
    // H1 rests on one disputed row (very expected against no bearing), H2 on four rows all
    // rated expected (-4.998): the team leads with H1 by 3.381 dB; no bearing would leave
    // H1 ahead by only 1.987 dB.
    const std::vector<std::vector<CellValue>> shared = {{NA, E}, {NA, E}, {NA, E}, {NA, E}};
    auto with = [&](CellValue first) {
        std::vector<std::vector<CellValue>> rows = {{first, NA}};
        rows.insert(rows.end(), shared.begin(), shared.end());
        return plain(2, rows);
    };
    const TeamComparison result = compare(with(VE), {with(NB)});
    EXPECT_EQ(result.team.leader, Index{0});
    ASSERT_EQ(result.matter.size(), 1u);
    ASSERT_EQ(result.matter[0].options.size(), 2u);
    EXPECT_EQ(result.matter[0].options[0].rating, NB);
    EXPECT_EQ(result.matter[0].options[0].leader, Index{0});
    EXPECT_NEAR(result.matter[0].options[0].marginDb, -3.0103 + 4 * 1.24939, 1e-4);
    EXPECT_EQ(result.matter[0].options[1].rating, VE);

    // With one more expected row for H2 the lead starts under 3 dB: only a change of leader
    // would matter then, and none does.
    std::vector<std::vector<CellValue>> closer = {{VE, NA}, {NA, NB}, {NA, NB}};
    std::vector<std::vector<CellValue>> closerTheirs = closer;
    closerTheirs[0][0] = NB;
    const TeamComparison close = compare(plain(2, closer), {plain(2, closerTheirs)});
    EXPECT_TRUE(close.cells[0].disputed);
    EXPECT_TRUE(close.matter.empty());
}

TEST(Comparison, TiesGoToTheLowerHypothesisIndex) {
    // The same ratings in another order: equal sums, equal means.
    const Matrix yours = plain(3, {{VU, U, NB}, {U, VU, NB}, {VE, VE, VE}});
    const TeamComparison result = compare(yours, {yours});
    EXPECT_EQ(result.team.weights[0], result.team.weights[1]);
    EXPECT_EQ(result.team.order, (std::vector<std::size_t>{2, 0, 1}));
    EXPECT_EQ(result.leaders, (std::vector<Index>{2, 2}));
    EXPECT_TRUE(result.matter.empty());
    EXPECT_EQ(result.agreementWithYou, (std::vector<double>{1.0, 1.0}));

    // Three analysts whose weights of H1 are those of H2 in the other order: the team's
    // weights are equal in exact arithmetic, so they are one double, and H1 leads.
    auto analyst = [](CellValue first, CellValue second, Grade grade) {
        Matrix m = plain(2, {{first, second}});
        m.evidence[0].credibility = grade;
        m.evidence[0].relevance = Grade::high;
        return m;
    };
    const TeamComparison permuted = compare(
        analyst(VU, VE, Grade::high), {analyst(U, U, Grade::low), analyst(VE, VU, Grade::high)});
    EXPECT_EQ(permuted.team.weights[0], permuted.team.weights[1]);
    EXPECT_EQ(permuted.team.leader, Index{0});
}

TEST(Comparison, OneAnalystAloneIsTheirOwnTeam) {
    const Matrix yours = plain(2, {{E, VU}, {NA, NB}});
    const TeamComparison result = compare(yours, {});
    const ScoreResult scores = computeScores(yours).value();
    EXPECT_EQ(result.team.weights, scores.absolute);
    EXPECT_EQ(result.team.order, scores.order);
    EXPECT_EQ(result.agreementOverall, 1.0);
    EXPECT_EQ(result.agreementWithYou, std::vector<double>{1.0});
    EXPECT_TRUE(result.onlyIn.empty());
    EXPECT_TRUE(result.matter.empty());
}

TEST(Comparison, AMalformedMatrixFailsNamingItsAnalyst) {
    Matrix broken = plain(2, {{E, E}});
    broken.evidence[0].values.pop_back();
    auto result = compareCopies(TeamCopy{"you", plain(2, {{E, E}})},
                                std::vector<TeamCopy>{TeamCopy{"bob", broken}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "bob: matrix \"M\", evidence \"E1\": expected 2 value(s), found 1");
}

TEST(Comparison, AnEmptyMatrixHasNoShareOfCells) {
    const TeamComparison result = compare(plain(0, {}), {plain(2, {{E, E}})});
    EXPECT_TRUE(std::isnan(result.agreementOverall));
    EXPECT_TRUE(std::isnan(result.agreementWithYou[1]));
    const auto json = nlohmann::json::parse(toJsonText(result));
    EXPECT_TRUE(json["agreement"]["overall"].is_null());
    EXPECT_EQ(json["agreement"]["withYou"], nlohmann::json::parse("[1.0, null]"));
    EXPECT_TRUE(json["team"]["leader"].is_null());
}

// Every analyst's copy of the cell set to `rating`, scored whole by the engine.
std::vector<double> brute(const std::vector<Matrix>& team, const TeamComparison& result,
                          std::size_t e, std::size_t h, const CellValue& rating) {
    std::vector<double> weights(result.team.weights.size());
    for (std::size_t j = 0; j < weights.size(); ++j) {
        double sum = 0;
        double count = 0;
        for (std::size_t a = 0; a < team.size(); ++a) {
            Matrix m = team[a];
            if (result.evidence[e][a] && result.hypotheses[h][a]) {
                m.evidence[*result.evidence[e][a]].values[*result.hypotheses[h][a]] = rating;
            }
            if (const auto column = result.hypotheses[j][a]) {
                sum = sum + computeScores(m).value().absolute[*column];
                ++count;
            }
        }
        weights[j] = sum / count;
    }
    return weights;
}

// Hypotheses by weight, highest first, weights within 1e-9 dB of each other taken as the tie
// they are in exact arithmetic (the lower index first).
std::vector<std::size_t> tolerantOrder(const std::vector<double>& weights) {
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return weights[x] > weights[y] + 1e-9; });
    return order;
}

TEST(Comparison, ListsExactlyTheCellsWhoseOutcomeChangesTheConclusion) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> cell(0, 5);
    std::uniform_int_distribution<int> change(0, 9);
    std::size_t matterSeen = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<std::vector<CellValue>> rows(5);
        for (auto& values : rows) {
            for (int h = 0; h < 3; ++h) {
                const int pick = cell(random);
                values.push_back(pick == 5 ? NA : CellValue(static_cast<Rating>(pick)));
            }
        }
        std::vector<Matrix> team{plain(3, rows)};
        for (int a = 0; a < 3; ++a) {
            Matrix m = plain(3, rows);
            for (Evidence& e : m.evidence) {
                for (CellValue& v : e.values) {
                    if (change(random) < 3) {
                        const int pick = cell(random);
                        v = pick == 5 ? NA : CellValue(static_cast<Rating>(pick));
                    }
                }
            }
            team.push_back(m);
        }
        const TeamComparison result =
            compare(team[0], std::vector<Matrix>(team.begin() + 1, team.end()));
        const std::size_t leader = *result.team.leader;
        const auto& order = result.team.order;
        const double base = result.team.weights[order[0]] - result.team.weights[order[1]];
        EXPECT_EQ(tolerantOrder(result.team.weights), order);

        std::vector<std::pair<std::size_t, std::size_t>> expected;
        for (const TeamCell& c : result.cells) {
            if (!c.disputed) {
                continue;
            }
            bool matters = false;
            for (const AnalystRating& rating : c.ratings) {
                if (!rating) {
                    continue;
                }
                const std::vector<double> weights =
                    brute(team, result, c.evidence, c.hypothesis, *rating);
                const std::vector<std::size_t> after = orderByWeight(weights);
                const double margin = weights[after[0]] - weights[after[1]];
                matters = matters || after[0] != leader || (base >= 3 && margin < 3);
            }
            if (matters) {
                expected.emplace_back(c.evidence, c.hypothesis);
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> listed;
        bool changersDone = false;
        for (const MatterCell& m : result.matter) {
            listed.emplace_back(m.evidence, m.hypothesis);
            bool changes = false;
            for (const TeamOption& option : m.options) {
                const std::vector<double> weights =
                    brute(team, result, m.evidence, m.hypothesis, option.rating);
                const std::vector<std::size_t> after = tolerantOrder(weights);
                EXPECT_EQ(option.leader, Index{after[0]});
                EXPECT_NEAR(option.marginDb, weights[after[0]] - weights[after[1]], 1e-9);
                changes = changes || after[0] != leader;
            }
            // Those that change the leader come first.
            EXPECT_FALSE(changes && changersDone) << "round " << round;
            changersDone = changersDone || !changes;
        }
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected) << "round " << round;
        matterSeen += listed.size();
    }
    EXPECT_GT(matterSeen, 10u);
}

TEST(Comparison, JsonFormHasTheCommandsKeysAndRatingForms) {
    const TeamComparison result = compare(plain(2, {{E, NB}}), {plain(1, {{VU}})});
    const auto json = nlohmann::json::parse(toJsonText(result));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    // nlohmann sorts keys; the writer's own order is checked through the command.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"agreement", "analysts", "cells", "evidence", "hypotheses",
                                        "leaders", "matter", "onlyIn", "team", "weights"}));
    EXPECT_EQ(json["cells"][1]["ratings"], nlohmann::json::parse(R"(["noBearing", "missing"])"));
    EXPECT_EQ(json["hypotheses"], nlohmann::json::parse("[[0, 0], [1, null]]"));
    EXPECT_EQ(json["weights"][1][1], nullptr);
    EXPECT_EQ(json["matter"][0]["options"][0]["rating"], "veryUnexpected");
    EXPECT_EQ(json["onlyIn"], nlohmann::json::array());
}

} // namespace
