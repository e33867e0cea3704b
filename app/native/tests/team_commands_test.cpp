// compare_copies through the bridge: its arguments as the page sends them, its result in
// the JSON form of the comparison, and what it refuses.

#include "host_fixture.hpp"

#include "document/json_form.hpp"
#include "team/team_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

using testing::HostFixture;

std::string workedExampleMatrix(HostFixture& fixture) {
    const std::string project = fixture.result("example_project");
    const std::size_t start = project.find(R"("matrices":[)") + 12;
    const std::size_t end = project.rfind(R"(],"extra":[])");
    return project.substr(start, end - start);
}

std::string copy(const std::string& label, const std::string& matrix) {
    return R"({"label":")" + label + R"(","matrix":)" + matrix + "}";
}

TEST(CompareCopiesCommand, AnswersWithTheComparisonOfTheCopies) {
    HostFixture fixture;
    const std::string mine = workedExampleMatrix(fixture);
    std::string theirs = mine;
    // Bob: E4 under H1 expected rather than very unexpected.
    const std::string fuel = R"("values":["veryUnexpected","expected","expected"])";
    theirs.replace(theirs.find(fuel), fuel.size(),
                   R"("values":["expected","expected","expected"])");
    const std::string args =
        R"({"yours":)" + copy("alice", mine) + R"(,"copies":[)" + copy("bob", theirs) + "]}";

    const auto decode = [](const std::string& text) {
        return matrixFromJson(parseJson(text).value()).value();
    };
    const TeamCopy bob{"bob", decode(theirs)};
    const std::string expected =
        toJsonText(compareCopies(TeamCopy{"alice", decode(mine)}, std::span(&bob, 1)).value());
    const std::string answer = fixture.result("compare_copies", args);
    EXPECT_EQ(answer, expected);
    EXPECT_TRUE(answer.starts_with(
        R"({"analysts":["alice","bob"],"hypotheses":[[0,0],[1,1],[2,2]],"evidence":[[0,0],)"))
        << answer;
    EXPECT_NE(answer.find(R"("matter":[{"evidence":3,"hypothesis":0,"options":[)"
                          R"({"rating":"veryUnexpected","leader":1,)"),
              std::string::npos)
        << answer;

    // No copies: the team is you alone.
    EXPECT_NE(
        fixture.result("compare_copies", R"({"yours":)" + copy("alice", mine) + R"(,"copies":[]})")
            .find(R"("agreement":{"overall":1.0,"withYou":[1.0]})"),
        std::string::npos);
}

TEST(CompareCopiesCommand, RefusesMalformedArgumentsWithOneLine) {
    HostFixture fixture;
    const std::string mine = workedExampleMatrix(fixture);
    const std::string prefix = "invalid args `copies` for command `compare_copies`: ";
    const std::string yours = R"({"yours":)" + copy("alice", mine);
    struct Case {
        std::string args;
        std::string failure;
    };
    std::string broken = mine;
    const std::string first = R"("values":["veryExpected","veryExpected","expected"])";
    broken.replace(broken.find(first), first.size(), R"("values":["veryExpected"])");
    const Case cases[] = {
        {yours + "}", "command compare_copies missing required key copies"},
        {yours + R"(,"copies":{}})", prefix + "invalid type: map, expected a sequence"},
        {yours + R"(,"copies":[{"matrix":)" + mine + "}]}", prefix + "missing field `label`"},
        {yours + R"(,"copies":[{"label":"b"}]})", prefix + "missing field `matrix`"},
        {yours + R"(,"copies":[{"label":"b","label":"c","matrix":)" + mine + "}]}",
         prefix + "duplicate field `label`"},
        {yours + R"(,"copies":[{"label":1,"matrix":)" + mine + "}]}",
         prefix + "invalid type: integer `1`, expected a string"},
        {yours + R"(,"copies":[{"label":"b","matrix":{}}]})",
         prefix + "missing field `attributes`"},
        {R"({"yours":3,"copies":[]})",
         "invalid args `yours` for command `compare_copies`: invalid type: integer `3`, "
         "expected struct TeamCopy"},
        {yours + R"(,"copies":[)" + copy("bob", broken) + "]}",
         R"(bob: matrix "Border build-up", evidence "Troops moved to border": expected 3 )"
         R"(value(s), found 1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixture.failure("compare_copies", c.args), c.failure) << c.args;
    }
}

} // namespace
} // namespace veradin
