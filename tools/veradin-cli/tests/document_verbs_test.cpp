// The verbs over documents, run as a user runs them: their output on the worked example and
// on small fixtures, --json against the commands' own results, and every way a document or a
// command line can fail.

#include "cli_run.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace cli_test;
using nlohmann::json;

// Drops what follows the first count elements, in place. The array must hold at least count
// elements, since begin() + count may not go past the end; a count equal to the size erases
// nothing.
void keepFirst(json& array, std::ptrdiff_t count) {
    array.erase(array.begin() + count, array.end());
}

// Fixture whose tests start from the worked example, which the program itself prints and which is
// then saved as a document. GoogleTest builds a new fixture object for each test, so a test may
// change its parsed copy without affecting the others.
class Verbs : public Cli {
  protected:
    // The base fixture is set up first, because the steps after it rely on its helpers. A failed
    // ASSERT here also stops the test body from running, so no test works with a missing example.
    void SetUp() override {
        Cli::SetUp();
        CliRun example = run("call example_project");
        ASSERT_EQ(example.status, 0) << example.err;
        // Cuts the final newline, leaving bare JSON text that can be saved, parsed or compared.
        // Empty output would do no harm: size() - 1 wraps to npos and substr returns an empty
        // string.
        exampleJson_ = example.out.substr(0, example.out.size() - 1);
        // The .achz ending matters: ConvertBothWaysBackToTheSameProject compares this file's bytes
        // with what convert packs, so it has to be the compressed form.
        example_ = save("example.achz", exampleJson_);
    }

    // The result of `command` for `matrix` (as JSON), exactly as `call` prints it.
    std::string commandResult(const std::string& command, const json& args) {
        // The dash makes call take its arguments from standard input, so a whole matrix needs no
        // shell quoting.
        CliRun called = run("call " + command + " -", args.dump());
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and cannot be used in a function that returns a string.
        EXPECT_EQ(called.status, 0) << called.err;
        return called.out.substr(0, called.out.size() - 1);
    }

    // Three matrices: the worked example; "Second look", its first three rows with legacy
    // ratings; and one named "1" with a single hypothesis and no rows.
    std::string threeMatrices() {
        // Works on a parsed copy. Both extra matrices are copied from matrix 0, which stays
        // unchanged, and are appended at the end, so their numbers become 2 and 3.
        json project = json::parse(exampleJson_);
        json second = project["matrices"][0];
        second["name"] = "Second look";
        second["ratingsQuestion"] = "legacyConsistency";
        keepFirst(second["evidence"], 3);
        json third = project["matrices"][0];
        // The name is also the first matrix's number, which lets the tests tell a lookup by name
        // from one by number.
        third["name"] = "1";
        third["hypotheses"] = json::array({project["matrices"][0]["hypotheses"][0]});
        // The columns array has one entry more than there are hypotheses, so one hypothesis goes
        // with two columns. Change both together, or the matrix no longer fits its own columns.
        keepFirst(third["columns"], 2);
        third["evidence"] = json::array();
        project["matrices"].push_back(second);
        project["matrices"].push_back(third);
        return save("three.ach", project.dump());
    }

    // The example project as the program prints it, without the final newline.
    std::string exampleJson_;
    // Path of the example saved as example.achz; it appears in expected output and is put unquoted
    // into command lines, so it must hold no spaces.
    std::string example_;
};

TEST_F(Verbs, ReportOnTheWorkedExampleAsTheWindowShowsIt) {
    expectRuns({
        {"info " + example_, 0,
         example_ + ": 1 matrix\n"
                    "  #  Hypotheses  Evidence  Ratings       Matrix\n"
                    "  1           3         5  expectedness  Border build-up\n"},
        {"score " + example_, 0,
         "Matrix 1: Border build-up\n"
         "  Rank  Weight (dB)  Relative (dB)  Inconsistency  Weighted  Hypothesis\n"
         "     1         -6.0            0.0              0         0  H2 Bluff\n"
         "     2        -11.4           -5.4             -1    -0.707  H3 Exercise\n"
         "     3        -29.0          -23.0             -2        -4  H1 Attack\n"
         "\n"
         "  Diagnosticity (dB)  Row  Evidence\n"
         "                11.8  E4   No forward fuel stockpiles seen\n"
         "                 5.8  E5   Reservists called up\n"
         "                 1.8  E3   Leader publicly denies intent\n"
         "                 1.0  E1   Troops moved to border\n"
         "                 1.0  E2   All leave cancelled, one regiment\n"},
        {"decisive " + example_, 0,
         "Matrix 1: Border build-up\n"
         "  Without E4, H1 Attack leads by 0.5 dB. (changes the leader)\n"
         "  Without E5, H2 Bluff leads by 2.1 dB.\n"},
        {"robustness " + example_, 0,
         "Matrix 1: Border build-up\n"
         "  H2 Bluff leads.\n"
         "  H3 Exercise (5.4 dB behind) would lead with 1 rating changed:\n"
         "    E1 under H2 Bluff: very expected -> very unexpected\n"
         "  H1 Attack (23.0 dB behind) would lead with 1 rating changed:\n"
         "    E1 under H2 Bluff: very expected -> very unexpected\n"},
        {"sources " + example_, 0,
         "Matrix 1: Border build-up\n"
         "  No two rows share a source link.\n"
         "  Without E4, H1 Attack leads by 0.5 dB. (changes the leader)\n"
         "  Without E5, H2 Bluff leads by 2.1 dB.\n"},
        {"decisive --threshold 1 " + example_, 0,
         "Matrix 1: Border build-up\n"
         "  Without E4, H1 Attack leads by 0.5 dB. (changes the leader)\n"},
        {"decisive --threshold=-1 " + example_, 0,
         "Matrix 1: Border build-up\n"
         "  Without E4, H1 Attack leads by 0.5 dB. (changes the leader)\n"},
        {"decisive --threshold=0.25 " + example_ + " --matrix 1", 0,
         "Matrix 1: Border build-up\n"
         "  Without E4, H1 Attack leads by 0.5 dB. (changes the leader)\n"},
    });
}

TEST_F(Verbs, TieHypothesesRatedAlikeInAnotherOrder) {
    // H1 --, -, ++ and H2 -, ++, --, every row medium: the two tie exactly, so H1, the first,
    // leads, nothing shows "-0.0", and only E3 hands the lead to H2.
    json project = json::parse(exampleJson_);
    json& matrix = project["matrices"][0];
    keepFirst(matrix["hypotheses"], 2);
    keepFirst(matrix["columns"], 3);
    keepFirst(matrix["evidence"], 3);
    const json values[] = {{"veryUnexpected", "unexpected"},
                           {"unexpected", "veryExpected"},
                           {"veryExpected", "veryUnexpected"}};
    for (std::size_t i = 0; i < 3; ++i) {
        matrix["evidence"][i]["values"] = values[i];
        matrix["evidence"][i]["credibility"] = "medium";
        matrix["evidence"][i]["relevance"] = "medium";
    }
    const std::string file = save("tie.ach", project.dump());
    expectRuns({
        {"score " + file, 0,
         "Matrix 1: Border build-up\n"
         "  Rank  Weight (dB)  Relative (dB)  Inconsistency  Weighted  Hypothesis\n"
         "     1        -19.3            0.0             -3        -3  H1 Attack\n"
         "     2        -19.3            0.0             -3        -3  H2 Bluff\n"
         "\n"
         "  Diagnosticity (dB)  Row  Evidence\n"
         "                12.8  E3   Leader publicly denies intent\n"
         "                 7.0  E1   Troops moved to border\n"
         "                 5.8  E2   All leave cancelled, one regiment\n"},
        {"decisive " + file, 0,
         "Matrix 1: Border build-up\n"
         "  Without E3, H2 Bluff leads by 12.8 dB. (changes the leader)\n"},
        {"robustness " + file, 0,
         "Matrix 1: Border build-up\n"
         "  H1 Attack leads.\n"
         "  H2 Bluff (0.0 dB behind) would lead with 1 rating changed:\n"
         "    E3 under H1 Attack: very expected -> very unexpected\n"},
    });
    const std::string scores = run("score --json " + file).out;
    EXPECT_EQ(scores.find("-0"), std::string::npos) << scores;
    EXPECT_NE(scores.find(R"("relative":[0.0,0.0])"), std::string::npos) << scores;
}

TEST_F(Verbs, JsonIsTheCommandsOwnResult) {
    const json matrix = json::parse(exampleJson_)["matrices"][0];
    const std::string name = R"("matrix":"Border build-up")";
    EXPECT_EQ(run("score --json " + example_).out,
              "[{" + name + R"(,"scores":)" + commandResult("score_matrix", {{"matrix", matrix}}) +
                  "}]\n");
    EXPECT_EQ(run("decisive " + example_ + " --json").out,
              "[{" + name + R"(,"decisive":)" +
                  commandResult("carrying_rows", {{"matrix", matrix}, {"thresholdDb", 3}}) +
                  "}]\n");
    EXPECT_EQ(run("decisive --json --threshold 7.5 " + example_).out,
              "[{" + name + R"(,"decisive":)" +
                  commandResult("carrying_rows", {{"matrix", matrix}, {"thresholdDb", 7.5}}) +
                  "}]\n");
    EXPECT_EQ(run("sources --json " + example_).out,
              "[{" + name + R"(,"sources":)" +
                  commandResult("decisive_sources", {{"matrix", matrix}}) + "}]\n");
    EXPECT_EQ(run("robustness --json --matrix 1 " + example_).out,
              "[{" + name + R"(,"robustness":)" +
                  commandResult("lead_robustness", {{"matrix", matrix}}) + "}]\n");
    EXPECT_EQ(json::parse(run("info --json " + example_).out),
              json::parse(R"({"path":")" + example_ +
                          R"(","matrices":[{"name":"Border build-up","hypotheses":3,)"
                          R"("evidence":5,"ratingsQuestion":"expectedness"}]})"));
}

TEST_F(Verbs, IndicatorsSayWhatSeeingEachWouldDo) {
    json project = json::parse(exampleJson_);
    json& evidence = project["matrices"][0]["evidence"];
    auto indicator = [&](const std::string& number, const std::string& name,
                         const std::string& grade, const json& values) {
        json row = evidence[0];
        row["number"] = number;
        row["name"] = name;
        row["credibility"] = grade;
        row["relevance"] = grade;
        row["values"] = values;
        row["indicator"] = true;
        evidence.push_back(row);
    };
    indicator("6", "Field hospitals set up near border", "high",
              {"veryExpected", "veryUnexpected", "unexpected"});
    indicator("7", "Units return to barracks", "medium",
              {"veryUnexpected", "expected", "veryExpected"});
    const std::string file = save("indicators.achz", project.dump());
    const std::string separator =
        "  An item very expected under H3 Exercise and very unexpected under H2 Bluff, of high "
        "credibility and relevance, would put H3 Exercise ahead by 17.1 dB.\n";
    expectRuns({
        {"indicators " + file, 0,
         "Matrix 1: Border build-up\n"
         "  E6 Field hospitals set up near border\n"
         "    If seen: H3 Exercise takes the lead by 6.0 dB.\n"
         "  E7 Units return to barracks\n"
         "    If seen: H2 Bluff still leads, by 4.4 dB (-1.0 dB).\n" +
             separator},
        {"indicators " + example_, 0,
         "Matrix 1: Border build-up\n"
         "  No indicators to watch. Mark a row \"Watch for this\" to see what seeing it would "
         "do.\n" +
             separator},
        // Rows not seen yet count in no score and are not listed by diagnosticity.
        {"score " + file, 0, run("score " + example_).out},
        {"decisive " + file, 0, run("decisive " + example_).out},
    });
    EXPECT_EQ(run("indicators --json " + file).out,
              R"([{"matrix":"Border build-up","indicators":)" +
                  commandResult("watch_indicators", {{"matrix", project["matrices"][0]}}) + "}]\n");
}

TEST_F(Verbs, PickAMatrixByNameThenByNumber) {
    const std::string three = threeMatrices();
    // Shows the plural heading, the short label "legacy" for legacyConsistency, and a matrix
    // without rows counted as 0.
    CliRun info = run("info " + three);
    EXPECT_EQ(info.out, three + ": 3 matrices\n"
                                "  #  Hypotheses  Evidence  Ratings       Matrix\n"
                                "  1           3         5  expectedness  Border build-up\n"
                                "  2           3         3  legacy        Second look\n"
                                "  3           1         0  expectedness  1\n");
    // Joins the names of the scored matrices with semicolons, so one string checks which matrices
    // were picked, how many and in what order.
    auto names = [&](const std::string& arguments) {
        CliRun result = run("score --json " + three + " " + arguments);
        EXPECT_EQ(result.status, 0) << arguments << '\n' << result.err;
        std::string list;
        for (const auto& entry : json::parse(result.out)) {
            list += entry["matrix"].get<std::string>() + ";";
        }
        return list;
    };
    // Without --matrix the verb covers the whole project in file order.
    EXPECT_EQ(names(""), "Border build-up;Second look;1;");
    EXPECT_EQ(names("--matrix 2"), "Second look;");
    // The inner quotes are for the shell, which has to pass the two words on as one argument.
    EXPECT_EQ(names("--matrix 'Second look'"), "Second look;");
    EXPECT_EQ(names("--matrix 1"), "1;"); // a matrix named "1" wins over the first matrix
    // No matrix is named "3", so the number decides, and it reaches the same matrix that "1" found
    // by name.
    EXPECT_EQ(names("--matrix 3"), "1;");

    // Near misses: one past the last number, zero although numbering starts at 1, a name in the
    // wrong case, a negative number, and digits followed by a letter. "-1" must be taken as the
    // option's value, as the status is 1 for a failed lookup and not 2 for bad usage.
    for (const char* wanted : {"4", "0", "second look", "-1", "02x"}) {
        CliRun unknown = run("decisive " + three + " --matrix " + quoted(wanted));
        EXPECT_EQ(unknown.status, 1) << wanted;
        EXPECT_EQ(unknown.out, "");
        EXPECT_EQ(unknown.err,
                  three + ": no matrix is named or numbered \"" + wanted + "\" (it has 3)\n");
    }

    // One hypothesis: nothing can change the lead; no rows: no margin either.
    EXPECT_EQ(run("decisive --matrix 3 " + three).out,
              "Matrix 3: 1\n  No single row changes the leading hypothesis.\n");
    // The heading keeps the matrix's number in the project, 3, although it is the one matrix
    // shown. With no evidence the weight is 0.0 and the second table is just its header.
    EXPECT_EQ(run("score --matrix 3 " + three).out,
              "Matrix 3: 1\n"
              "  Rank  Weight (dB)  Relative (dB)  Inconsistency  Weighted  Hypothesis\n"
              "     1          0.0            0.0              0         0  H1 Attack\n"
              "\n"
              "  Diagnosticity (dB)  Row  Evidence\n");
}

TEST_F(Verbs, ShowTheSmallestMarginWhenNoRowIsDecisive) {
    // E4 and E5 twice each: without any one of them H2 Bluff still leads by 3.4 dB.
    json project = json::parse(exampleJson_);
    // A reference into project, so the assignment that follows changes the document that is saved.
    json& evidence = project["matrices"][0]["evidence"];
    // json::array copies the four rows before the assignment replaces the array they come from.
    // Indexes 3 and 4 are E4 and E5.
    evidence = json::array({evidence[3], evidence[3], evidence[4], evidence[4]});
    const std::string file = save("calm.ach", project.dump());
    CliRun result = run("decisive " + file);
    // 3.4 dB is above the default threshold of 3, so no row is listed and the closest one is named
    // instead. Its label travels with the copied row: counted by position, four rows would end at
    // E4.
    EXPECT_EQ(result.out, "Matrix 1: Border build-up\n"
                          "  No single row changes the leading hypothesis. Smallest margin after "
                          "removing E5: 3.4 dB.\n");
}

TEST_F(Verbs, SaySourcesTheLeadRestsOnCountingRowsAndSources) {
    // One report behind E1, E3 and E4, written three ways; E5 from a source of its own.
    json project = json::parse(exampleJson_);
    json& evidence = project["matrices"][0]["evidence"];
    evidence[0]["link"] = " https://Wire.example/report ";
    evidence[2]["link"] = "https://wire.example/report/";
    evidence[3]["link"] = "HTTPS://WIRE.EXAMPLE/report";
    evidence[4]["link"] = "notes, box 4";
    const std::string one = save("one.ach", project.dump());
    // And the second row from the same box as the fifth, written first.
    evidence[1]["link"] = "notes, box 4/";
    const std::string two = save("two.ach", project.dump());
    expectRuns({
        {"sources " + one, 0,
         "Matrix 1: Border build-up\n"
         "  3 rows come from 1 shared source; counted once each, H2 Bluff leads by 4.1 dB.\n"
         "  Without https://Wire.example/report (3 rows), H1 Attack leads by 1.8 dB. (changes "
         "the leader)\n"
         "  Without notes, box 4 (1 row), H2 Bluff leads by 2.1 dB.\n"},
        {"sources --matrix 'Border build-up' " + two, 0,
         "Matrix 1: Border build-up\n"
         "  5 rows come from 2 shared sources; counted once each, H2 Bluff leads by 2.4 dB.\n"
         "  Without https://Wire.example/report (3 rows), H1 Attack leads by 1.8 dB. (changes "
         "the leader)\n"
         "  Without notes, box 4/ (2 rows), H2 Bluff leads by 2.1 dB.\n"},
    });
    EXPECT_EQ(json::parse(run("sources --json " + two).out)[0]["sources"]["sources"][1],
              json::parse(R"({"source":"notes, box 4/","evidence":[1,4],"leader":1,)"
                          R"("marginDb":2.0532468379429534,"changesLeader":false,)"
                          R"("underThreeDb":true})"));
}

// Three ways to have no rating to change: three hypotheses without evidence, one hypothesis, and
// none at all.
TEST_F(Verbs, SayWhenNoRatingCanChangeTheLead) {
    json project = json::parse(exampleJson_);
    project["matrices"][0]["evidence"] = json::array();
    // Copied after the evidence is emptied, so this matrix, and the one copied from it, have no
    // rows either.
    json lone = project["matrices"][0];
    lone["name"] = "Lone";
    keepFirst(lone["hypotheses"], 1);
    keepFirst(lone["columns"], 2);
    json none = lone;
    none["name"] = "None";
    none["hypotheses"] = json::array();
    // With no hypothesis one column remains, in keeping with the rule of one column more than
    // there are hypotheses.
    keepFirst(none["columns"], 1);
    project["matrices"].push_back(lone);
    project["matrices"].push_back(none);
    const std::string file = save("unrated.ach", project.dump());
    // With no evidence all three hypotheses tie, so both gaps are 0.0 dB and the first in order is
    // named as leader. A blank line separates matrices, with none after the last.
    EXPECT_EQ(run("robustness " + file).out,
              "Matrix 1: Border build-up\n"
              "  H1 Attack leads.\n"
              "  H2 Bluff (0.0 dB behind): no change of ratings in the two columns puts it "
              "ahead.\n"
              "  H3 Exercise (0.0 dB behind): no change of ratings in the two columns puts it "
              "ahead.\n"
              "\n"
              "Matrix 2: Lone\n"
              "  H1 Attack leads.\n"
              "\n"
              "Matrix 3: None\n"
              "  No hypothesis leads.\n");
}

TEST_F(Verbs, KeepNamesFromDrivingTheTerminal) {
    json project = json::parse(exampleJson_);
    project["matrices"][0]["name"] = "Border\nbuild-up";
    // An escape sequence that would set a terminal's window title. A \x escape takes in all hex
    // digits that follow it, so the character after \x07 must not be one; H is not.
    project["matrices"][0]["hypotheses"][1]["name"] = "\x1b]0;owned\x07H2";
    const std::string file = save("names.ach", project.dump());
    CliRun result = run("score " + file);
    EXPECT_TRUE(result.out.starts_with("Matrix 1: Border build-up\n")) << result.out;
    // Each control character turns into one space. The two spaces between columns and the one for
    // the escape character make three before "]0;owned", and the bell becomes the space before H2.
    // H2 leads, hence the zeros in front.
    EXPECT_NE(result.out.find("0.0              0         0   ]0;owned H2\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

TEST_F(Verbs, SayWhenTheProjectHasNoMatrix) {
    json project = json::parse(exampleJson_);
    project["matrices"] = json::array();
    const std::string file = save("empty.ach", project.dump());
    EXPECT_EQ(run("info " + file).out, file + ": no matrix\n");
    EXPECT_EQ(run("score " + file).out, "This project has no matrix.\n");
    EXPECT_EQ(run("decisive " + file).out, "This project has no matrix.\n");
    EXPECT_EQ(run("robustness " + file).out, "This project has no matrix.\n");
    EXPECT_EQ(run("sources " + file).out, "This project has no matrix.\n");
    EXPECT_EQ(run("score --json " + file).out, "[]\n");
    EXPECT_EQ(run("info --json " + file).out, R"({"path":")" + file +
                                                  R"(","matrices":[]})"
                                                  "\n");
    EXPECT_EQ(run("score --matrix 1 " + file).err,
              file + ": no matrix is named or numbered \"1\" (it has 0)\n");
}

TEST_F(Verbs, ReadStandardInputForADash) {
    const std::string plain = (dir_ / "example.ach").string();
    ASSERT_EQ(run("convert " + example_ + " " + plain).status, 0);
    for (const std::string& file : {example_, plain}) {
        const std::string bytes = readFileText(file);
        for (const char* verb : {"score", "decisive", "robustness", "sources", "score --json",
                                 "decisive --json", "robustness --json", "sources --json"}) {
            CliRun piped = run(std::string(verb) + " -", bytes);
            EXPECT_EQ(piped.status, 0) << verb << '\n' << piped.err;
            EXPECT_EQ(piped.out, run(std::string(verb) + " " + file).out) << verb;
        }
        EXPECT_EQ(run("info --json -", bytes).out,
                  R"({"path":"-","matrices":[{"name":"Border build-up","hypotheses":3,)"
                  R"("evidence":5,"ratingsQuestion":"expectedness"}]})"
                  "\n");
    }
}

TEST_F(Verbs, FailWithTheWindowsMessages) {
    const std::filesystem::path folder = dir_ / "folder.ach";
    std::filesystem::create_directory(folder);
    const std::string pipe = (dir_ / "pipe.ach").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string damaged = (dir_ / "damaged.ach").string();
    std::ofstream(damaged, std::ios::binary) << readFileText(example_).substr(0, 300);
    const std::string missing = (dir_ / "missing.ach").string();

    for (const std::string& file : {folder.string(), pipe, damaged, missing}) {
        // What the window shows for the file is what load_project answers.
        CliRun window = run("call load_project " + quoted(json{{"path", file}}.dump()));
        ASSERT_EQ(window.status, 1) << file;
        for (const char* verb :
             {"info", "score", "decisive --json", "robustness", "sources", "convert"}) {
            const std::string out = (dir_ / "out.achz").string();
            CliRun result = run(std::string(verb) + " " + quoted(file) +
                                (std::string(verb) == "convert" ? " " + out : ""));
            EXPECT_EQ(result.status, 1) << verb << ' ' << file;
            EXPECT_EQ(result.out, "") << verb << ' ' << file;
            EXPECT_EQ(result.err, window.err) << verb << ' ' << file;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    EXPECT_EQ(run("info " + missing).err, "i/o error: No such file or directory (os error 2)\n");
    EXPECT_EQ(run("score -", readFileText(damaged)).err, run("score " + damaged).err);
    std::ofstream(dir_ / "empty.ach").flush();
    EXPECT_EQ(run("score -", "").err, run("score " + (dir_ / "empty.ach").string()).err);
}

TEST_F(Verbs, ConvertBothWaysBackToTheSameProject) {
    const std::string plain = (dir_ / "round.ach").string();
    const std::string packed = (dir_ / "round.ACHZ").string();
    CliRun toPlain = run("convert " + example_ + " " + plain);
    EXPECT_EQ(toPlain.status, 0) << toPlain.err;
    EXPECT_EQ(toPlain.out, "");
    EXPECT_EQ(std::filesystem::file_size(plain), 4390u);
    EXPECT_EQ(run("convert " + plain + " " + packed).status, 0);
    EXPECT_EQ(readFileText(packed).substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(readFileText(packed), readFileText(example_)); // equal projects give equal bytes

    auto project = [&](const std::string& file) {
        CliRun loaded = run("call load_project " + quoted(json{{"path", file}}.dump()));
        return json::parse(loaded.out)["project"];
    };
    EXPECT_EQ(project(plain), json::parse(exampleJson_));
    EXPECT_EQ(project(packed), json::parse(exampleJson_));

    // Through standard input and output, the format named by --to.
    CliRun streamed = run("convert - - --to ach", readFileText(example_));
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_EQ(streamed.out, readFileText(plain));
    EXPECT_EQ(run("convert " + plain + " - --to=achz").out, readFileText(example_));
}

TEST_F(Verbs, ConvertRefusesToLoseAFile) {
    const std::string plain = (dir_ / "kept.ach").string();
    std::ofstream(plain) << "precious";
    const std::string link = (dir_ / "link.achz").string();
    std::filesystem::create_symlink(example_, link);
    const std::string text = (dir_ / "notes.txt").string();

    const bool root = ::geteuid() == 0;
    const std::filesystem::path locked = root ? "/sys" : dir_ / "locked";
    if (!root) {
        std::filesystem::create_directory(locked);
        std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    }
    const std::string inLocked = (locked / "out.ach").string();
    const struct {
        std::string arguments;
        std::string err;
    } cases[] = {
        {"convert " + example_ + " " + plain, plain + ": already exists; --force replaces it\n"},
        {"convert " + example_ + " " + example_,
         example_ + ": the same file as " + example_ + "; convert writes a new file\n"},
        {"convert " + example_ + " " + link + " --force",
         link + ": the same file as " + example_ + "; convert writes a new file\n"},
        {"convert " + link + " " + example_ + " --force",
         example_ + ": the same file as " + link + "; convert writes a new file\n"},
        {"convert " + example_ + " " + text,
         text + ": an ACH project must be saved as .ach or .achz\n"},
        {"convert " + example_ + " " + inLocked, "Could not save " + inLocked + ": " + inLocked +
                                                     ".tmp-PID: Permission denied (os error 13)\n"},
    };
    for (const auto& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
        std::string err = result.err;
        if (const auto pid = err.find(".tmp-"); pid != std::string::npos) {
            err.replace(pid + 5, err.find(':', pid) - pid - 5, "PID");
        }
        EXPECT_EQ(err, c.err) << c.arguments;
    }
    EXPECT_EQ(readFileText(plain), "precious");
    EXPECT_FALSE(std::filesystem::exists(text));
    EXPECT_FALSE(std::filesystem::exists(inLocked));
    if (!root) {
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    EXPECT_EQ(std::filesystem::read_symlink(link), example_);

    CliRun forced = run("convert --force " + example_ + " " + plain);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(std::filesystem::file_size(plain), 4390u);
}

// Status 2 stands for a malformed command line, against 1 for a document that fails. The fourth
// field is standard error. x.ach is never created, so these mistakes must be found before any file
// is opened.
TEST_F(Verbs, RefuseAMalformedCommandLineWithTheVerbsUsage) {
    expectRuns({
        {"score", 2, "",
         "veradin-cli: score needs FILE\n"
         "usage: veradin-cli score FILE [--matrix M] [--json]\n"},
        {"decisive x.ach --threshold lots", 2, "",
         "veradin-cli: --threshold needs a number, not \"lots\"\n"
         "usage: veradin-cli decisive FILE [--matrix M] [--threshold DB] [--json]\n"},
        {"convert " + example_ + " -", 2, "",
         "veradin-cli: convert needs --to ach or --to achz to write to standard output\n"
         "usage: veradin-cli convert IN OUT [--force] [--to ach|achz]\n"},
        {"convert " + example_ + " x.ach --to ach", 2, "",
         "veradin-cli: --to is only for OUT - (a file's extension names its format)\n"
         "usage: veradin-cli convert IN OUT [--force] [--to ach|achz]\n"},
    });
    // Help that was asked for goes to standard output with status 0, and it needs no FILE.
    CliRun help = run("info --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: veradin-cli info FILE [--json]\n")) << help.out;
    EXPECT_EQ(run("--version").status, 0);
}

TEST_F(Verbs, ColourOnlyATerminalThatWantsIt) {
    const std::string command = "info " + example_;
    // `script` runs the program with a terminal for its standard output.
    auto inTerminal = [&](const std::string& environment) {
        // The program path is quoted for the shell that script starts, and the whole line once
        // more for the shell that starts script.
        const std::string line = "env " + environment + " " + quoted(VERADIN_CLI) + " " + command;
        return shellOutput("script -qec " + quoted(line) + " /dev/null");
    };
    // -u removes NO_COLOR from the environment, so a setting inherited from the caller cannot turn
    // the bold heading off.
    EXPECT_NE(inTerminal("-u NO_COLOR").find("\x1b[1m" + example_ + ": 1 matrix\x1b[0m"),
              std::string::npos);
    EXPECT_EQ(inTerminal("NO_COLOR=1").find('\x1b'), std::string::npos);
    // run captures the output, so it is not a terminal and must be plain whatever the environment
    // says.
    EXPECT_EQ(run(command).out.find('\x1b'), std::string::npos);
}

} // namespace
