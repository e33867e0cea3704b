#include "host_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

using testing::HostFixture;

// The worked example's matrix as the page sends it.
std::string workedExampleMatrix(HostFixture& fixture) {
    const std::string project = fixture.result("example_project");
    // The 12 is the length of the searched text, so start lies on the matrix's opening brace.
    const std::size_t start = project.find(R"("matrices":[)") + 12;
    // The matrix has an "extra" list of its own, so the search runs from the back to find the one
    // that closes the project.
    const std::size_t end = project.rfind(R"(],"extra":[])");
    return project.substr(start, end - start);
}

// Changes the first match only. A missing match is recorded as a failure and the text returned as
// it was, since replace would throw at npos.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(LeadRobustnessCommand, AnswersTheWorkedExample) {
    HostFixture fixture;
    const std::string matrix = workedExampleMatrix(fixture);
    // Bluff leads; one rating, Troops moved to border under Bluff, would put either of the
    // others ahead.
    const std::string troops =
        R"("changes":[{"evidence":0,"hypothesis":1,"from":"veryExpected","to":"veryUnexpected"}])";
    // The challengers come nearest first: hypothesis 2 is about 5.4 dB behind, hypothesis 0 about
    // 23.0.
    EXPECT_EQ(fixture.result("lead_robustness", R"({"matrix":)" + matrix + "}"),
              R"({"leader":1,"challengers":[)"
              R"({"hypothesis":2,"behindDb":5.427003584548028,"ratingsToOvertake":1,)" +
                  troops +
                  R"(},{"hypothesis":0,"behindDb":23.014422614721994,"ratingsToOvertake":1,)" +
                  troops + "}]}");

    const std::string empty =
        R"({"attributes":[],"name":"M","sort":"0","colorScheme":"DEFAULT","customColors":null,)"
        R"("columns":[],"hypotheses":[],"evidence":[],"ratingsQuestion":"expectedness",)"
        R"("veradinAttributes":[],"veradinExtra":[],"extra":[]})";
    EXPECT_EQ(fixture.result("lead_robustness", R"({"matrix":)" + empty + "}"),
              R"({"leader":null,"challengers":[]})");
}

TEST(LeadRobustnessCommand, FailsExactlyAsScoreMatrixFails) {
    HostFixture fixture;
    const std::string matrix = workedExampleMatrix(fixture);
    const std::string firstValues = R"("values":["veryExpected","veryExpected","expected"])";
    const std::string cases[] = {
        "{}",
        R"({"matrix":3})",
        R"({"matrix":)" + replaced(matrix, firstValues, R"("values":["veryExpected"])") + "}",
        R"({"matrix":)" +
            replaced(matrix, firstValues, R"("values":["certain","veryExpected","expected"])") +
            "}",
        R"({"matrix":)" + replaced(matrix, R"("credibility":"high")", R"("credibility":"sure")") +
            "}",
    };
    for (const std::string command : {"lead_robustness", "watch_indicators", "decisive_sources"}) {
        for (const std::string& args : cases) {
            std::string expected = fixture.failure("score_matrix", args);
            for (std::size_t at = expected.find("score_matrix"); at != std::string::npos;
                 at = expected.find("score_matrix", at)) {
                expected.replace(at, 12, command);
            }
            EXPECT_EQ(fixture.failure(command, args), expected) << command << ' ' << args;
        }
        EXPECT_EQ(fixture.failure(command, cases[2]),
                  R"(matrix "Border build-up", evidence "Troops moved to border": expected 3 )"
                  R"(value(s), found 1)");
    }
}

TEST(WatchIndicatorsCommand, AnswersTheWorkedExampleWithTwoIndicators) {
    HostFixture fixture;
    const std::string matrix = workedExampleMatrix(fixture);
    // Two rows not seen yet after E5: field hospitals (high/high) and units back in barracks.
    const std::string lastRow = R"("values":["veryExpected","expected","unexpected"],"extra":[]})";
    auto indicator = [](const std::string& name, const std::string& grades,
                        const std::string& values) {
        return R"({"attributes":[],"number":"","code":"","name":")" + name +
               R"(","date":"","time":"","link":"","notes":"","type":"",)" + grades +
               R"(,"flag":"none","indicator":true,"values":)" + values + R"(,"extra":[]})";
    };
    const std::string withIndicators =
        replaced(matrix, lastRow,
                 lastRow + "," +
                     indicator("Field hospitals", R"("credibility":"high","relevance":"high")",
                               R"(["veryExpected","veryUnexpected","unexpected"])") +
                     "," +
                     indicator("Units return", R"("credibility":"medium","relevance":"medium")",
                               R"(["veryUnexpected","expected","veryExpected"])"));
    EXPECT_EQ(fixture.result("watch_indicators", R"({"matrix":)" + withIndicators + "}"),
              R"({"leader":1,"indicators":[)"
              R"({"evidence":5,"leader":2,"marginDb":5.991747097837764,"changesLeader":true,)"
              R"("shifts":[-0.44552789422304506,-26.020599913279625,-12.041199826559248]},)"
              R"({"evidence":6,"leader":1,"marginDb":4.400380165576551,"changesLeader":false,)"
              R"("shifts":[-13.010299956639813,-1.2493873660829993,-0.22276394711152253]}],)"
              R"("separator":{"between":[1,2],"ratings":[null,"veryUnexpected","veryExpected"],)"
              R"("credibility":"high","relevance":"high","leader":2,)"
              R"("marginDb":17.141891135950925}})");
    // The indicators count in no score: the scores are those of the example itself.
    EXPECT_EQ(replaced(fixture.result("score_matrix", R"({"matrix":)" + withIndicators + "}"),
                       R"(,null,null])", "]"),
              fixture.result("score_matrix", R"({"matrix":)" + matrix + "}"));

    const std::string lone =
        R"({"attributes":[],"name":"M","sort":"","colorScheme":"","customColors":null,)"
        R"("columns":[],"hypotheses":[{"attributes":[],"name":"H1","extra":[]}],)"
        R"("evidence":[],"ratingsQuestion":"expectedness","veradinAttributes":[],)"
        R"("veradinExtra":[],"extra":[]})";
    EXPECT_EQ(fixture.result("watch_indicators", R"({"matrix":)" + lone + "}"),
              R"({"leader":0,"indicators":[],"separator":null})");
}

TEST(DecisiveSourcesCommand, AnswersTheWorkedExampleWithOneReportBehindThreeRows) {
    HostFixture fixture;
    std::string matrix = workedExampleMatrix(fixture);
    // One report behind E1, E3 and E4, its link written three ways.
    auto setLink = [&](const std::string& rowName, const std::string& link) {
        const std::size_t field = matrix.find(R"("link":"")", matrix.find(rowName));
        ASSERT_NE(field, std::string::npos) << rowName;
        matrix.replace(field, 9, R"("link":")" + link + "\"");
    };
    setLink("Troops moved", " https://Wire.example/report ");
    setLink("Leader publicly", "https://wire.example/report/");
    setLink("No forward fuel", "HTTPS://WIRE.EXAMPLE/report");
    EXPECT_EQ(fixture.result("decisive_sources", R"({"matrix":)" + matrix + "}"),
              R"({"leader":1,"sharedRows":3,"sharedSources":1,)"
              R"("countedOnce":{"leader":1,"marginDb":4.058172359252725},"sources":[)"
              R"({"source":"https://Wire.example/report","evidence":[0,2,3],"leader":0,)"
              R"("marginDb":1.7525558002511261,"changesLeader":true,"underThreeDb":true},)"
              R"({"source":"","evidence":[4],"leader":1,"marginDb":2.0532468379429534,)"
              R"("changesLeader":false,"underThreeDb":true}]})");

    const std::string empty =
        R"({"attributes":[],"name":"M","sort":"0","colorScheme":"DEFAULT","customColors":null,)"
        R"("columns":[],"hypotheses":[],"evidence":[],"ratingsQuestion":"expectedness",)"
        R"("veradinAttributes":[],"veradinExtra":[],"extra":[]})";
    EXPECT_EQ(fixture.result("decisive_sources", R"({"matrix":)" + empty + "}"),
              R"({"leader":null,"sharedRows":0,"sharedSources":0,)"
              R"("countedOnce":{"leader":null,"marginDb":0.0},"sources":[]})");
}

} // namespace
} // namespace veradin
