// veradin-cli team, run as a user runs it: analysts' copies of the worked example side by
// side, --json against compare_copies's own result, and the ways a run fails.

#include "cli_run.hpp"

#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using namespace cli_test;
using nlohmann::json;

class Team : public Cli {
  protected:
    void SetUp() override {
        Cli::SetUp();
        CliRun example = run("call example_project");
        ASSERT_EQ(example.status, 0) << example.err;
        project_ = json::parse(example.out);
        json& matrix = project_["matrices"][0];
        for (std::size_t h = 0; h < 3; ++h) {
            matrix["hypotheses"][h]["id"] = "h" + std::to_string(h + 1);
        }
        for (std::size_t e = 0; e < 5; ++e) {
            matrix["evidence"][e]["id"] = "e" + std::to_string(e + 1);
        }
        alice_ = save("alice.achz", project_.dump());

        // Bob thinks fuel stockpiles would not be missed before an attack: E4 under H1 is
        // only unexpected, and he calls E5 under H3 no bearing.
        json bob = project_;
        bob["matrices"][0]["evidence"][3]["values"][0] = "expected";
        bob["matrices"][0]["evidence"][4]["values"][2] = "noBearing";
        bob_ = save("bob.ach", bob.dump());

        // Carol moved E1 last, renamed H3 and has a row of her own.
        json carol = project_;
        json& rows = carol["matrices"][0]["evidence"];
        rows.push_back(rows[0]);
        rows.erase(rows.begin());
        json own = rows[0];
        own["id"] = "carol-1";
        own["number"] = "6";
        own["name"] = "Satellite images";
        rows.push_back(own);
        carol["matrices"][0]["hypotheses"][2]["name"] = "H3 Manoeuvres";
        carol_ = save("carol.achz", carol.dump());
    }

    json copyArg(const std::string& label, const std::string& file) {
        CliRun loaded = run("call load_project " + quoted(json{{"path", file}}.dump()));
        EXPECT_EQ(loaded.status, 0) << loaded.err;
        return json{{"label", label},
                    {"matrix", json::parse(loaded.out)["project"]["matrices"][0]}};
    }

    json project_;
    std::string alice_;
    std::string bob_;
    std::string carol_;
};

TEST_F(Team, ShowsAgreementLeadersRankingAndTheDisagreementsThatMatter) {
    expectRuns({
        {"team " + alice_ + " " + bob_ + " " + carol_, 0,
         "Matrix 1: Border build-up\n"
         "  Analysts: alice (yours), bob, carol\n"
         "  Agreement: 93% of the cells are not disputed; rated as yours: bob 87%, carol 100%.\n"
         "  Leaders: alice H2 Bluff; bob H1 Attack; carol H2 Bluff.\n"
         "\n"
         "  Rank  Team (dB)  alice   bob  carol  Hypothesis\n"
         "     1       -6.4   -6.0  -6.0   -7.2  H2 Bluff\n"
         "     2      -11.1  -11.4  -9.3  -12.6  H3 Exercise\n"
         "     3      -21.2  -29.0  -5.5  -29.2  H1 Attack\n"
         "\n"
         "  Disagreements that matter:\n"
         "    E4 under H1 Attack: alice very unexpected, bob expected, carol very unexpected\n"
         "      if very unexpected: H2 Bluff leads by 4.7 dB\n"
         "      if expected: H1 Attack leads by 0.8 dB (changes the leader)\n"
         "\n"
         "  Only in carol: E6 Satellite images.\n"},
        // Alone with a copy of one's own: nothing is disputed.
        {"team --matrix 'Border build-up' " + alice_ + " " + alice_, 0,
         "Matrix 1: Border build-up\n"
         "  Analysts: alice (yours), alice\n"
         "  Agreement: 100% of the cells are not disputed; rated as yours: alice 100%.\n"
         "  Leaders: alice H2 Bluff; alice H2 Bluff.\n"
         "\n"
         "  Rank  Team (dB)  alice  alice  Hypothesis\n"
         "     1       -6.0   -6.0   -6.0  H2 Bluff\n"
         "     2      -11.4  -11.4  -11.4  H3 Exercise\n"
         "     3      -29.0  -29.0  -29.0  H1 Attack\n"
         "\n"
         "  No disagreement changes the team's leader or brings its lead under 3 dB.\n"},
    });
}

TEST_F(Team, JsonIsCompareCopiesOwnResult) {
    const json args = {{"yours", copyArg("alice", alice_)},
                       {"copies", json::array({copyArg("bob", bob_), copyArg("carol", carol_)})}};
    CliRun called = run("call compare_copies -", args.dump());
    ASSERT_EQ(called.status, 0) << called.err;
    const std::string result = called.out.substr(0, called.out.size() - 1);
    EXPECT_EQ(run("team --json " + alice_ + " " + bob_ + " " + carol_).out,
              R"([{"matrix":"Border build-up","team":)" + result + "}]\n");
    // Standard input as yours, labelled so.
    CliRun piped = run("team --json - " + bob_ + " " + carol_, readFileText(alice_));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(json::parse(piped.out)[0]["team"]["analysts"],
              json::parse(R"(["standard input", "bob", "carol"])"));
}

TEST_F(Team, DocumentsWithoutIdentitiesAreComparedByName) {
    json old = project_;
    for (json& h : old["matrices"][0]["hypotheses"]) {
        h.erase("id");
    }
    for (json& e : old["matrices"][0]["evidence"]) {
        e.erase("id");
    }
    old["matrices"][0]["evidence"][3]["values"][0] = "expected";
    const std::string file = save("dave.ach", old.dump());
    CliRun result = run("team --json " + alice_ + " " + file);
    ASSERT_EQ(result.status, 0) << result.err;
    const json team = json::parse(result.out)[0]["team"];
    EXPECT_EQ(team["evidence"], json::parse("[[0,0],[1,1],[2,2],[3,3],[4,4]]"));
    EXPECT_EQ(team["onlyIn"], json::array());
    EXPECT_EQ(team["matter"][0]["evidence"], 3);
}

TEST_F(Team, SaysWhenACopyHasNothingInCommon) {
    json other = project_;
    json& matrix = other["matrices"][0];
    for (std::size_t h = 0; h < 3; ++h) {
        matrix["hypotheses"][h] = {{"attributes", json::array()},
                                   {"name", "Other " + std::to_string(h)},
                                   {"extra", json::array()}};
    }
    for (json& e : matrix["evidence"]) {
        e["id"] = e["id"].get<std::string>() + "-x";
        e["name"] = "Unrelated";
    }
    const std::string file = save("erin.ach", other.dump());
    CliRun result = run("team " + alice_ + " " + file);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("  erin has nothing in common with alice: no hypothesis and no "
                              "evidence row matches.\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  Leaders: alice H2 Bluff; erin none of yours.\n"),
              std::string::npos)
        << result.out;
}

TEST_F(Team, FailsNamingEveryCopyThatCannotBeRead) {
    std::ofstream(dir_ / "broken.ach") << "<ACH-MATRICES><MATRIX>";
    const std::string broken = (dir_ / "broken.ach").string();
    const std::string missing = (dir_ / "missing.achz").string();
    CliRun result = run("team " + alice_ + " " + broken + " " + bob_ + " " + missing);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, broken + ": format error: unexpected end of file in <MATRIX>\n" +
                              missing + ": i/o error: No such file or directory (os error 2)\n");

    expectRuns({
        {"team " + alice_, 2, "",
         "veradin-cli: team needs YOURS OTHER...\n"
         "usage: veradin-cli team YOURS OTHER... [--matrix M] [--json]\n"},
        {"team --matrix 2 " + alice_ + " " + bob_, 1, "",
         alice_ + ": no matrix is named or numbered \"2\" (it has 1)\n"},
        {"team --colour " + alice_ + " " + bob_, 2, "",
         "veradin-cli: team has no option --colour\n"
         "usage: veradin-cli team YOURS OTHER... [--matrix M] [--json]\n"},
    });
}

} // namespace
