// Runs the built veradin-cli as a user would and checks what it prints and how it exits.

#include "document/json_value.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("veradin-cli-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    CliRun run(const std::string& arguments, const std::string& input = "") {
        std::ofstream(dir_ / "in") << input;
        std::string command =
            "env XDG_DATA_HOME=" + quoted(dir_.string()) + " " + quoted(VERADIN_CLI) + " " +
            arguments + " <" + quoted((dir_ / "in").string()) + " >" +
            quoted((dir_ / "out").string()) + " 2>" + quoted((dir_ / "err").string());
        int raw = std::system(command.c_str());
        return CliRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / "out"),
                      slurp(dir_ / "err")};
    }

    std::filesystem::path dir_;
};

TEST_F(Cli, NewProjectPrintsTheProjectJson) {
    CliRun result = run("call new_project");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(result.out.ends_with("}\n"));
    auto parsed = veradin::parseJson(result.out);
    ASSERT_TRUE(parsed.ok()) << result.out;
    EXPECT_EQ(parsed.value().find("title")->asString(), "Untitled");
    EXPECT_EQ(run("call new_project '{}'").out, result.out);
}

TEST_F(Cli, ABadCallExitsOneWithTheMessage) {
    CliRun wrongType = run(R"(call set_unsaved '{"unsaved":"no"}')");
    EXPECT_EQ(wrongType.status, 1);
    EXPECT_EQ(wrongType.out, "");
    EXPECT_EQ(wrongType.err, "invalid args `unsaved` for command `set_unsaved`: invalid type: "
                             "string \"no\", expected a boolean\n");

    CliRun missing = run("call set_unsaved");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "command set_unsaved missing required key unsaved\n");

    CliRun unknown = run("call no_such_command");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "unknown command `no_such_command`\n");

    CliRun malformed = run("call set_unsaved '{\"unsaved\": tru'");
    EXPECT_EQ(malformed.status, 1);
    EXPECT_TRUE(malformed.err.starts_with("invalid args for command `set_unsaved`: "))
        << malformed.err;
}

TEST_F(Cli, ReadsArgumentsFromStandardInput) {
    CliRun result = run("call set_unsaved -", R"({"unsaved": false})");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "null\n");
}

TEST_F(Cli, WritesDiagnosticsAsTheApplicationDoes) {
    CliRun result = run("call take_pending_open");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "null\n");
    EXPECT_EQ(result.err, "ACH: frontend ready\n");
}

TEST_F(Cli, RefusesAMalformedCommandLineWithItsUsage) {
    for (const char* arguments : {"", "call", "run new_project", "call a b c"}) {
        CliRun result = run(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_TRUE(result.err.starts_with("usage: veradin-cli")) << arguments;
    }
    CliRun list = run("commands");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("new_project\n"), std::string::npos);
}

} // namespace
