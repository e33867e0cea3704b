#pragma once

// Runs the built veradin-cli as a user would, in a folder of its own, and keeps what it
// printed and how it exited.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace cli_test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `text` as one word for the shell.
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// What `command` writes to standard output when the shell runs it.
inline std::string shellOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char block[4096];
        std::size_t count = 0;
        while ((count = std::fread(block, 1, sizeof block, pipe)) > 0) {
            out.append(block, count);
        }
        ::pclose(pipe);
    }
    return out;
}

// A command line and all it should give.
struct RunCase {
    std::string arguments;
    int status = 0;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("veradin-cli-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // `arguments` as the shell reads them; `input` on standard input.
    CliRun run(const std::string& arguments, const std::string& input = "") {
        std::ofstream(dir_ / "in", std::ios::binary) << input;
        std::string command =
            "env XDG_DATA_HOME=" + quoted(dir_.string()) + " " + quoted(VERADIN_CLI) + " " +
            arguments + " <" + quoted((dir_ / "in").string()) + " >" +
            quoted((dir_ / "out").string()) + " 2>" + quoted((dir_ / "err").string());
        int raw = std::system(command.c_str());
        return CliRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / "out"),
                      slurp(dir_ / "err")};
    }

    void expectRuns(std::initializer_list<RunCase> cases) {
        for (const auto& c : cases) {
            CliRun result = run(c.arguments);
            EXPECT_EQ(result.status, c.status) << c.arguments << '\n' << result.err;
            EXPECT_EQ(result.out, c.out) << c.arguments;
            EXPECT_EQ(result.err, c.err) << c.arguments;
        }
    }

    // Saves `projectJson` to `name` in the test's folder through save_project.
    std::string save(const std::string& name, const std::string& projectJson) {
        const std::string file = (dir_ / name).string();
        CliRun saved = run("call save_project -", R"({"path":")" + file + R"(","project":)" +
                                                      projectJson + R"(,"emitMarker":true})");
        EXPECT_EQ(saved.status, 0) << saved.err;
        return file;
    }

    std::filesystem::path dir_;
};

} // namespace cli_test
