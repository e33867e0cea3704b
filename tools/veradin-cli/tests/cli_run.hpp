#pragma once

// Runs the built veradin-cli as a user would, in a folder of its own, and keeps what it
// printed and how it exited.

#include "temporary_folder.hpp"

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

using veradin::readFileText;
using veradin::TemporaryFolder;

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
    // `arguments` as the shell reads them; `input` on standard input.
    // `shellPrefix` runs in the same shell first (e.g. "ulimit -f 2; ").
    CliRun run(const std::string& arguments, const std::string& input = "",
               const std::string& shellPrefix = "") {
        std::ofstream(dir_ / "in", std::ios::binary) << input;
        std::string command =
            shellPrefix + "env XDG_DATA_HOME=" + quoted(dir_.string()) + " " + quoted(VERADIN_CLI) +
            " " + arguments + " <" + quoted((dir_ / "in").string()) + " >" +
            quoted((dir_ / "out").string()) + " 2>" + quoted((dir_ / "err").string());
        int raw = std::system(command.c_str());
        return CliRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFileText(dir_ / "out"),
                      readFileText(dir_ / "err")};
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

    TemporaryFolder folder_;
    const std::filesystem::path dir_ = folder_.path();
};

} // namespace cli_test
