#include "score/score_json.hpp"

#include "score/decisive_rows.hpp"
#include "score/score_engine.hpp"

#include "fixtures.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace veradin {
namespace {

using namespace veradin::testing;

// Doubles keep a decimal point even when whole, as in 0.0 and -2.0, while counts and indices are
// bare integers. The sign of -0.0 is kept, and 0.1 is written in its short form.
TEST(ScoreJson, ScoreResultKeysInOrderWithTheirValueForms) {
    const ScoreResult result{
        .absolute = {-1.5, 0.0},
        .relative = {-1.5, 0.0},
        .legacy = {-2, 0},
        .legacyWeighted = {-2.0, -0.0},
        .diagnosticity = {12.787536009528289, 0.1},
        .order = {1, 0},
        .disagreement = {true, false},
    };
    EXPECT_EQ(toJsonText(result),
              R"({"absolute":[-1.5,0.0],"relative":[-1.5,0.0],"legacy":[-2,0],)"
              R"("legacyWeighted":[-2.0,-0.0],"diagnosticity":[12.787536009528289,0.1],)"
              R"("order":[1,0],"disagreement":[true,false]})");
    // An empty result still writes all seven keys, each with an empty array, so a reader need not
    // test for missing keys.
    EXPECT_EQ(toJsonText(ScoreResult{}),
              R"({"absolute":[],"relative":[],"legacy":[],"legacyWeighted":[],)"
              R"("diagnosticity":[],"order":[],"disagreement":[]})");
}

TEST(ScoreJson, DecisiveRowsResultWithAndWithoutLeaderAndSmallestMargin) {
    const DecisiveRow first{.row = 0, .leader = 2, .margin = 0.5, .flips = true};
    const DecisiveRow second{.row = 1, .leader = std::nullopt, .margin = 0.0, .flips = false};
    DecisiveRowsResult full;
    full.thresholdDb = 3.0;
    full.all = {first, second};
    full.rows = {first};
    full.smallestMargin = RowMargin{1, 0.0};
    EXPECT_EQ(toJsonText(full),
              R"({"thresholdDb":3.0,"all":[{"row":0,"leader":2,"margin":0.5,"flips":true},)"
              R"({"row":1,"leader":null,"margin":0.0,"flips":false}],)"
              R"("rows":[{"row":0,"leader":2,"margin":0.5,"flips":true}],)"
              R"("smallestMargin":[1,0.0]})");

    DecisiveRowsResult empty;
    empty.thresholdDb = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(toJsonText(empty),
              R"({"thresholdDb":null,"all":[],"rows":[],"smallestMargin":null})");
}

TEST(ScoreJson, LeadRobustnessWithAndWithoutChanges) {
    LeadRobustness result;
    result.leader = 1;
    // Each change lists evidence index, hypothesis index, old rating and new rating, and the
    // ratings are written by name. A challenger with no ratingsToOvertake gets null and an empty
    // change list, not a left-out key.
    result.challengers = {
        {.hypothesis = 0,
         .behindDb = 2.5,
         .ratingsToOvertake = 2,
         .changes = {{0, 1, Rating::expected, Rating::veryUnexpected},
                     {3, 0, Rating::unexpected, Rating::veryExpected}}},
        {.hypothesis = 2, .behindDb = 0.0, .ratingsToOvertake = std::nullopt, .changes = {}},
    };
    EXPECT_EQ(toJsonText(result),
              R"({"leader":1,"challengers":[{"hypothesis":0,"behindDb":2.5,"ratingsToOvertake":2,)"
              R"("changes":[{"evidence":0,"hypothesis":1,"from":"expected","to":"veryUnexpected"},)"
              R"({"evidence":3,"hypothesis":0,"from":"unexpected","to":"veryExpected"}]},)"
              R"({"hypothesis":2,"behindDb":0.0,"ratingsToOvertake":null,"changes":[]}]})");
    EXPECT_EQ(toJsonText(LeadRobustness{}), R"({"leader":null,"challengers":[]})");
}

TEST(ScoreJson, WorkedExampleNumbersReadBackToTheSameDoubles) {
    const ScoreResult scores = computeScores(workedExample()).value();
    const auto json = nlohmann::json::parse(toJsonText(scores));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bitsOf(json["absolute"][i].get<double>()), bitsOf(scores.absolute[i]));
        EXPECT_EQ(bitsOf(json["relative"][i].get<double>()), bitsOf(scores.relative[i]));
        EXPECT_EQ(bitsOf(json["legacyWeighted"][i].get<double>()),
                  bitsOf(scores.legacyWeighted[i]));
    }
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bitsOf(json["diagnosticity"][i].get<double>()), bitsOf(scores.diagnosticity[i]));
    }

    const DecisiveRowsResult decisive = computeDecisiveRows(workedExample(), 3.0).value();
    const auto rows = nlohmann::json::parse(toJsonText(decisive));
    ASSERT_EQ(rows["rows"].size(), 2u);
    EXPECT_EQ(rows["rows"][0]["row"], 3);
    EXPECT_EQ(rows["rows"][0]["leader"], 0);
    EXPECT_EQ(rows["rows"][0]["flips"], true);
    EXPECT_EQ(bitsOf(rows["smallestMargin"][1].get<double>()),
              bitsOf(decisive.smallestMargin->margin));
    EXPECT_EQ(rows["smallestMargin"][0], 3);
}

} // namespace
} // namespace veradin
