/*
 * Runs the lead_robustness command through the host fixture and compares its whole JSON answer or
 * error text. The input is the matrix of the built-in example project, cut out of the
 * example_project answer as text, and the failing cases are made by replacing pieces of it. Errors
 * are compared with those of score_matrix for the same arguments, so the two commands must reject
 * bad input alike.
 */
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
    for (const std::string& args : cases) {
        std::string expected = fixture.failure("score_matrix", args);
        // The inserted name does not contain the searched one, so going on from the same place
        // cannot loop forever.
        for (std::size_t at = expected.find("score_matrix"); at != std::string::npos;
             at = expected.find("score_matrix", at)) {
            expected.replace(at, 12, "lead_robustness");
        }
        EXPECT_EQ(fixture.failure("lead_robustness", args), expected) << args;
    }
    // One message is also spelled out, as the comparison above would pass if both commands changed
    // together. This case gives one value for three hypotheses.
    EXPECT_EQ(fixture.failure("lead_robustness", cases[2]),
              R"(matrix "Border build-up", evidence "Troops moved to border": expected 3 )"
              R"(value(s), found 1)");
}

} // namespace
} // namespace veradin
