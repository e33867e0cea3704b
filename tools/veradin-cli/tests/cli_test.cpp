// Runs the built veradin-cli as a user would and checks what it prints and how it exits.

#include "cli_run.hpp"
#include "document/json_value.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace cli_test;

// Checks the simplest successful call: one JSON object and a line break on standard output,
// nothing on standard error.
TEST_F(Cli, NewProjectPrintsTheProjectJson) {
    CliRun result = run("call new_project");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // An ASSERT, because the checks below make no sense on output that is not an object.
    ASSERT_TRUE(result.out.ends_with("}\n"));
    auto parsed = veradin::parseJson(result.out);
    ASSERT_TRUE(parsed.ok()) << result.out;
    EXPECT_EQ(parsed.value().find("title")->asString(), "Untitled");
    // An empty argument object must equal no arguments. The two runs are separate processes, so
    // this also fails if a new project contains something that varies between runs, such as a time
    // or a random id.
    EXPECT_EQ(run("call new_project '{}'").out, result.out);
}

// Four ways for a call to fail after the command line itself was accepted. Each exits with 1,
// whereas a malformed command line exits with 2.
TEST_F(Cli, ABadCallExitsOneWithTheMessage) {
    // The JSON is well formed and the key is present, so only the value's type can be refused.
    CliRun wrongType = run(R"(call set_unsaved '{"unsaved":"no"}')");
    EXPECT_EQ(wrongType.status, 1);
    EXPECT_EQ(wrongType.out, "");
    EXPECT_EQ(wrongType.err, "invalid args `unsaved` for command `set_unsaved`: invalid type: "
                             "string \"no\", expected a boolean\n");

    // Leaving out the arguments is reported as a missing key, not as malformed JSON.
    CliRun missing = run("call set_unsaved");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "command set_unsaved missing required key unsaved\n");

    // An unknown command is a failed call with status 1; an unknown verb, tested further down, is
    // a usage error with status 2.
    CliRun unknown = run("call no_such_command");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "unknown command `no_such_command`\n");

    // The text breaks off inside `true`. Only the start of the message is compared, so the
    // parser's own wording may change without breaking this test.
    CliRun malformed = run("call set_unsaved '{\"unsaved\": tru'");
    EXPECT_EQ(malformed.status, 1);
    EXPECT_TRUE(malformed.err.starts_with("invalid args for command `set_unsaved`: "))
        << malformed.err;
}

// Beyond the file-size limit the save fails with its message, instead of the process ending
// by SIGXFSZ with half a temporary file beside the document.
TEST_F(Cli, AFileSizeLimitFailsTheSaveAndLeavesNothingPartial) {
    const std::string project = run("call example_project").out;
    const std::string file = (dir_ / "case.ach").string();
    std::ofstream(file) << "before";
    CliRun saved =
        run("call save_project -",
            R"({"path":")" + file + R"(","project":)" + project + R"(,"emitMarker":true})",
            "ulimit -f 2; "); // 1 KiB in the shell's blocks; the document is 4 KiB
    EXPECT_EQ(saved.status, 1);
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(saved.err, "Could not save " + file + ": File too large (os error 27)\n");
    EXPECT_EQ(readFileText(file), "before");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"case.ach", "err", "in", "out"}));
}

// The dash stands for standard input, which run() fills from its second parameter. The other tests
// use this route for long JSON, which then needs no shell quoting.
TEST_F(Cli, ReadsArgumentsFromStandardInput) {
    CliRun result = run("call set_unsaved -", R"({"unsaved": false})");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "null\n");
}

// A diagnostic does not mean failure: the status stays 0, and the line goes to standard error so
// that standard output holds nothing but the JSON result.
TEST_F(Cli, WritesDiagnosticsAsTheApplicationDoes) {
    CliRun result = run("call take_pending_open");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "null\n");
    EXPECT_EQ(result.err, "ACH: frontend ready\n");
}

// Each call is a new process, so the list can survive from one to the next only through the
// settings file.
TEST_F(Cli, KeepsTheRecentListInTheApplicationsSettingsFile) {
    // run() points XDG_DATA_HOME at the test's folder, which keeps the user's own settings out of
    // the test.
    const auto settings = dir_ / "org.veradin.Veradin" / "settings.json";
    EXPECT_EQ(run("call recent_files").out, "[]\n");
    EXPECT_EQ(run(R"(call remember_recent '{"path": "/cases/a.ach"}')").out,
              "[\"/cases/a.ach\"]\n");
    // The newer path must come first, ahead of the one remembered before it.
    CliRun second = run(R"(call remember_recent '{"path": "/cases/b.achz"}')");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "[\"/cases/b.achz\",\"/cases/a.ach\"]\n");
    EXPECT_EQ(run("call recent_files").out, second.out);
    // Compares the exact bytes: two-space indentation, newest path first and no line break at the
    // end.
    EXPECT_EQ(readFileText(settings),
              "{\n  \"recent\": [\n    \"/cases/b.achz\",\n    \"/cases/a.ach\"\n  ]\n}");

    // An array is valid JSON but not the object the settings need. The temporary stream closes at
    // the end of this statement, so the text is on disk before the next process starts.
    std::ofstream(settings, std::ios::trunc) << "[]";
    CliRun damaged = run(R"(call forget_recent '{"path": "/cases/a.ach"}')");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, settings.string() + ": the settings file must be a JSON object\n");
    // The refused call must leave the damaged file as it found it, rather than replace it with a
    // fresh one.
    EXPECT_EQ(readFileText(settings), "[]");
}

// The command line is one more process that may own the drafts folder: with no window
// running it can read a draft a crash left behind, and remove it; while a window owns the
// folder it touches nothing.
TEST_F(Cli, ReadsAndDiscardsADraftLeftBehindButNeverTheRunningWindows) {
    // The trailing line break can stay, since whitespace is allowed between JSON tokens where this
    // text is inserted.
    const std::string project = run("call example_project").out;
    CliRun saved =
        run("call save_draft -", R"({"path":"/cases/a.ach","matrix":0,"project":)" + project + "}");
    ASSERT_EQ(saved.status, 0) << saved.err; // that process has ended: its draft is left over
    CliRun read = run("call read_draft");
    ASSERT_EQ(read.status, 0) << read.err;
    auto draft = veradin::parseJson(read.out);
    ASSERT_TRUE(draft.ok()) << read.out;
    EXPECT_EQ(draft.value().find("path")->asString(), "/cases/a.ach");
    // The id is not known beforehand, so it has to come from the draft just read. The command is
    // kept as a string because it is used twice, under the lock and after it.
    const std::string discard =
        "call discard_draft " +
        quoted(R"({"id":")" + draft.value().find("id")->asString() + R"("})");

    // While another process (a running window) holds the lock, nothing is read or removed.
    const auto drafts = dir_ / "org.veradin.Veradin" / "drafts";
    // flock holds the lock for as long as the command it starts is running, which imitates a
    // living window. run() cannot put flock in front of the program, so the command line is built
    // here with the same data folder.
    for (const std::string& call : {std::string("call read_draft"), discard}) {
        const std::string locked = "flock " + quoted((drafts / "owner.lock").string()) +
                                   " env XDG_DATA_HOME=" + quoted(dir_.string()) + " " +
                                   quoted(VERADIN_CLI) + " " + call + " 2>" +
                                   quoted((dir_ / "err").string());
        // Both calls must be refused with status 1, the discard as well as the read.
        const int status = std::system(locked.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << call;
        EXPECT_EQ(readFileText(dir_ / "err"),
                  drafts.string() + ": another Veradin is running and keeps its drafts here\n");
    }
    // With the lock released, the same discard command is accepted.
    EXPECT_EQ(run(discard).out, "null\n");
    // A result of null means that no draft is left to read.
    EXPECT_EQ(run("call read_draft").out, "null\n");
}

// These command lines fail before any command runs, and the usage text must accompany each of
// them.
TEST_F(Cli, RefusesAMalformedCommandLineWithItsUsage) {
    // An empty command line has no reason to report, so its first line is the usage itself; the
    // other three start with what was wrong.
    const struct {
        const char* arguments;
        const char* err; // its first line
    } cases[] = {
        {"", "usage: veradin-cli info FILE [--json]"},
        {"call", "veradin-cli: call needs COMMAND [JSON-ARGS | -]"},
        {"run new_project", "veradin-cli: unknown verb \"run\""},
        {"call a b c", "veradin-cli: call does not take \"c\""},
    };
    for (const auto& c : cases) {
        CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
        // Cuts the text at the first line break; if there is none, find returns npos and the whole
        // text is compared.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.err) << c.arguments;
        EXPECT_NE(result.err.find("usage: veradin-cli"), std::string::npos) << c.arguments;
    }
    // A correct verb, in contrast to the cases above. The line break after the name requires it to
    // end its line in the list.
    CliRun list = run("commands");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("new_project\n"), std::string::npos);
}

TEST_F(Cli, SavesLoadsAndScoresTheWorkedExample) {
    CliRun example = run("call example_project");
    ASSERT_EQ(example.status, 0) << example.err;
    const std::string project = example.out.substr(0, example.out.size() - 1);

    for (const char* name : {"example.ach", "example.achz"}) {
        const std::string file = (dir_ / name).string();
        CliRun saved = run("call save_project -", R"({"path":")" + file + R"(","project":)" +
                                                      project + R"(,"emitMarker":true})");
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(saved.out, "null\n");
        CliRun loaded = run("call load_project " + quoted(R"({"path":")" + file + R"("})"));
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        EXPECT_EQ(loaded.out, R"({"path":")" + file + R"(","project":)" + project + "}\n");
    }
    EXPECT_EQ(std::filesystem::file_size(dir_ / "example.ach"), 4390u);
    EXPECT_EQ(readFileText(dir_ / "example.achz").substr(0, 2), "\x1f\x8b");

    // The matrix is the first element of "matrices"; cut it out of the project text.
    const std::size_t start = project.find(R"("matrices":[)") + 12;
    const std::size_t end = project.rfind(R"(],"extra":[])");
    const std::string matrix = project.substr(start, end - start);
    CliRun scores = run("call score_matrix -", R"({"matrix":)" + matrix + "}");
    ASSERT_EQ(scores.status, 0) << scores.err;
    EXPECT_TRUE(scores.out.starts_with(R"({"absolute":[)")) << scores.out;
    EXPECT_NE(scores.out.find(R"("legacy":[-2,0,-1],)"), std::string::npos) << scores.out;
    EXPECT_NE(scores.out.find(R"("order":[1,2,0],"disagreement":[false,false,false]})"),
              std::string::npos)
        << scores.out;

    CliRun rows = run("call carrying_rows -", R"({"thresholdDb":3,"matrix":)" + matrix + "}");
    ASSERT_EQ(rows.status, 0) << rows.err;
    EXPECT_TRUE(rows.out.starts_with(R"({"thresholdDb":3.0,"all":[{"row":0,"leader":1,)"))
        << rows.out;
    EXPECT_NE(rows.out.find(R"("rows":[{"row":3,"leader":0,"margin":0.507)"), std::string::npos)
        << rows.out;
    EXPECT_NE(rows.out.find(R"("smallestMargin":[3,0.507)"), std::string::npos) << rows.out;

    CliRun robustness = run("call lead_robustness -", R"({"matrix":)" + matrix + "}");
    ASSERT_EQ(robustness.status, 0) << robustness.err;
    EXPECT_TRUE(robustness.out.starts_with(
        R"({"leader":1,"challengers":[{"hypothesis":2,"behindDb":5.427)"))
        << robustness.out;
}

// Each of these files must be turned down before its content is read.
TEST_F(Cli, LoadRefusesPipesDevicesAndOversizedFilesAtOnce) {
    const std::string pipe = (dir_ / "pipe.ach").string();
    // Nothing ever writes to this pipe, so a program that opened it for ordinary reading would
    // hang and the test with it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::filesystem::path huge = dir_ / "huge.achz";
    // resize_file needs an existing file, so an empty one is created first.
    std::ofstream(huge).flush();
    // 256 << 20 is 268435456 bytes, or 256 MiB; one more byte makes the smallest size over the
    // limit. Where the file system supports sparse files this takes hardly any disk space.
    std::filesystem::resize_file(huge, (std::uintmax_t{256} << 20) + 1);

    const std::pair<std::string, std::string> cases[] = {
        {pipe, pipe + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {huge.string(), huge.string() + ": the file is larger than 256 MiB"},
    };
    for (const auto& [file, message] : cases) {
        CliRun loaded = run("call load_project " + quoted(R"({"path":")" + file + R"("})"));
        EXPECT_EQ(loaded.status, 1) << file;
        EXPECT_EQ(loaded.out, "");
        EXPECT_EQ(loaded.err, "i/o error: " + message + "\n");
    }
}

// Two reasons to refuse a save, each checked for its full message.
TEST_F(Cli, RefusesAShortRowAndAWrongExtension) {
    const std::string project = run("call example_project").out;
    std::string shortRow = project;
    const std::string values = R"("values":["veryExpected","veryExpected","expected"])";
    // If the example no longer contains this row, find returns npos and replace throws, so the
    // test fails instead of quietly saving an unchanged project.
    shortRow.replace(shortRow.find(values), values.size(), R"("values":["veryExpected"])");
    const std::string file = (dir_ / "short.ach").string();
    CliRun saved = run("call save_project -", R"({"path":")" + file + R"(","project":)" + shortRow +
                                                  R"(,"emitMarker":true})");
    EXPECT_EQ(saved.status, 1);
    EXPECT_EQ(saved.err, "matrix \"Border build-up\", evidence \"Troops moved to border\": "
                         "expected 3 value(s), found 1\n");
    // A refused project must leave no file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(file));

    // Uses the unmodified project, so the extension is the one thing left to refuse.
    const std::string text = (dir_ / "notes.txt").string();
    CliRun wrongName = run("call save_project -", R"({"path":")" + text + R"(","project":)" +
                                                      project + R"(,"emitMarker":true})");
    EXPECT_EQ(wrongName.status, 1);
    EXPECT_EQ(wrongName.err, text + ": an ACH project must be saved as .ach or .achz\n");
}

} // namespace

TEST_F(Cli, AnswersWindowBoundCommandsWithOneLine) {
    const std::string noWindows =
        "veradin-cli has no windows; this command needs the application\n";
    expectRuns({
        {"call pick_open_path", 1, "", noWindows},
        {R"(call pick_save_path '{"suggested":"untitled.achz"}')", 1, "", noWindows},
        {R"(call pick_export_path '{"suggested":"a.csv","kind":"csv"}')", 1, "", noWindows},
        {R"(call confirm_discard '{"message":"Discard unsaved changes?"}')", 1, "", noWindows},
        {"call show_help", 1, "", noWindows},
        {"call print_page", 1, "", "no main window to print\n"},
        {R"(call open_link '{"link":"https://example.org/"}')", 1, "", noWindows},
        {R"x(call open_link '{"link":"javascript:alert(1)"}')x", 1, "",
         "javascript:alert(1): only web and file links can be opened\n"},
        {R"(call set_menu_state '{"scheme":"safe","legacyWeighted":false,"enterEvidence":false,)"
         R"("hasMatrix":true,"theme":"dark"}')",
         1, "", "the menu was never built\n"},
        {R"(call pick_export_path '{"suggested":"a","kind":"pdf"}')", 1, "",
         "invalid args `kind` for command `pick_export_path`: unknown variant `pdf`, expected "
         "one of `csv`, `html`, `xlsx`\n"},
    });
}

TEST_F(Cli, WritesAnExportOnlyUnderItsExtension) {
    const std::string csv = (dir_ / "m.csv").string();
    // In the raw string `\n` is a JSON escape of two characters; the file must contain the real
    // line break it stands for.
    CliRun written =
        run("call write_text_file -", R"({"path":")" + csv + R"(","contents":"a,b\n"})");
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(readFileText(csv), "a,b\n");

    const std::string txt = (dir_ / "m.txt").string();
    CliRun refused = run("call write_text_file -", R"({"path":")" + txt + R"(","contents":"x"})");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, txt + ": an export must be written as .csv or .html\n");
    // The extension has to be checked before the file is created, or an empty file would remain.
    EXPECT_FALSE(std::filesystem::exists(txt));
}
