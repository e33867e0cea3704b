#include "commands/dialogs.hpp"
#include "document/json_writer.hpp"
#include "files/paths.hpp"
#include "host_fixture.hpp"
#include "temporary_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace veradin {
namespace {

using testing::HostFixture;

TEST(EnsureExtension, AddsTheExtensionUnlessThePathAlreadyHasIt) {
    // The extension is compared without regard to letter case and the path is kept as typed:
    // "report.CSV" stays as it is for "csv". A different extension is not replaced but extended,
    // so "report.txt" becomes "report.txt.html".
    const struct {
        const char* path;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"report", "achz", "report.achz"},
        {"report.csv", "csv", "report.csv"},
        {"report.CSV", "csv", "report.CSV"},
        {"report.txt", "html", "report.txt.html"},
        {".achz", "achz", ".achz.achz"}, // a leading dot alone is no extension
        {"/home/a.b/report", "csv", "/home/a.b/report.csv"},
        {"dir/", "csv", "dir/.csv"},
        {"", "csv", ".csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ensureExtension(c.path, c.ext), c.expected) << c.path;
    }
}

TEST(DocumentSavePanel, StartsInTheSuggestedDirectoryOrPresetsTheBareName) {
    // What the save panel must preset for a suggested path. A bare name sets only the name, a path
    // with a folder sets both, and a path that ends in "/" or ".." has no file name, so only the
    // folder is set. A name that is not UTF-8 is left out in the same way while its folder is
    // still used.
    const struct {
        std::optional<std::string> suggested;
        std::optional<std::string> directory;
        std::optional<std::string> name;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"untitled.achz", std::nullopt, "untitled.achz"},
        {"/home/ann/case.ach", "/home/ann", "case.ach"},
        {"/case.ach", "/", "case.ach"},
        {"/home/ann/", "/home/ann", std::nullopt},
        {"/home/ann/..", "/home/ann", std::nullopt},
        {"/home/ann/\xFF.ach", "/home/ann", std::nullopt},
    };
    for (const auto& c : cases) {
        SavePanel panel = documentSavePanel(c.suggested);
        EXPECT_EQ(panel.directory, c.directory) << c.suggested.value_or("(none)");
        EXPECT_EQ(panel.name, c.name) << c.suggested.value_or("(none)");
        EXPECT_EQ(panel.filter.name, "ACH files");
        EXPECT_EQ(panel.filter.extensions, (std::vector<std::string>{"ach", "achz"}));
    }
}

TEST(PickSavePath, CompletesANameWithoutExtensionAndKeepsAnyOther) {
    // The path chosen in the panel and the JSON answer expected for it. "/tmp/notes.txt" stays,
    // because a save completes only a name with no extension at all; "/tmp/.achz" counts as having
    // none and becomes "/tmp/.achz.achz".
    const struct {
        const char* chosen;
        const char* result;
    } cases[] = {
        {"/tmp/notes", R"("/tmp/notes.achz")"},
        {"/tmp/notes.txt", R"("/tmp/notes.txt")"},
        {"/tmp/.achz", R"("/tmp/.achz.achz")"},
        {"/tmp/case.ACH", R"("/tmp/case.ACH")"},
    };
    for (const auto& c : cases) {
        HostFixture fixture;
        // The answer has to be scripted before the command runs, because the shell takes it at the
        // moment the panel is shown.
        fixture.shell.scriptPanel(c.chosen);
        EXPECT_EQ(fixture.result("pick_save_path", R"({"suggested":"untitled.achz"})"), c.result);
        const auto shown = fixture.shell.shown();
        ASSERT_EQ(shown.size(), 1U);
        // std::get throws if something other than a save panel was shown, so this line also checks
        // the kind of panel.
        const auto& panel = std::get<SavePanel>(shown[0]);
        EXPECT_EQ(panel.name, "untitled.achz");
        EXPECT_EQ(panel.directory, std::nullopt);
    }
}

TEST(PickPanels, CancelGivesNullAndNullSuggestionPresetsNothing) {
    HostFixture fixture;
    // Nothing is scripted in this test, and a panel without a scripted answer acts as cancelled.
    // Cancelling is a successful answer of null, not a failure.
    EXPECT_EQ(fixture.result("pick_open_path"), "null");
    EXPECT_EQ(fixture.result("pick_save_path", R"({"suggested":null})"), "null");
    EXPECT_EQ(fixture.result("pick_save_path"), "null");
    EXPECT_EQ(fixture.result("pick_export_path", R"({"suggested":"a.csv","kind":"csv"})"), "null");
    const auto shown = fixture.shell.shown();
    // One panel for each of the four calls, recorded in the order of the calls.
    ASSERT_EQ(shown.size(), 4U);
    EXPECT_EQ(std::get<OpenPanel>(shown[0]).filter.extensions,
              (std::vector<std::string>{"ach", "achz"}));
    EXPECT_EQ(std::get<SavePanel>(shown[1]).name, std::nullopt);
    EXPECT_EQ(std::get<SavePanel>(shown[2]).name, std::nullopt);
}

TEST(PickOpenPath, GivesTheChosenPathUnchecked) {
    HostFixture fixture;
    fixture.shell.scriptPanel("/tmp/whatever.txt");
    // The path has neither a known extension nor a file behind it, and it is still returned as
    // chosen.
    EXPECT_EQ(fixture.result("pick_open_path"), R"("/tmp/whatever.txt")");
}

TEST(PickExportPath, PresetsAndCompletesTheKindsExtension) {
    const struct {
        const char* args;
        const char* preset;
        const char* filter;
        const char* chosen;
        const char* result;
    } cases[] = {
        {R"({"suggested":"report.csv","kind":"csv"})", "report.csv", "CSV", "/tmp/final",
         R"("/tmp/final.csv")"},
        {R"({"suggested":"report.CSV","kind":"csv"})", "report.CSV", "CSV", "/tmp/r.Csv",
         R"("/tmp/r.Csv")"},
        {R"({"suggested":"report.txt","kind":"html"})", "report.txt.html", "HTML", "/tmp/final.txt",
         R"("/tmp/final.txt.html")"},
        {R"({"suggested":"case.xlsx","kind":"xlsx"})", "case.xlsx", "Spreadsheet", "/tmp/final",
         R"("/tmp/final.xlsx")"},
    };
    for (const auto& c : cases) {
        HostFixture fixture;
        fixture.shell.scriptPanel(c.chosen);
        EXPECT_EQ(fixture.result("pick_export_path", c.args), c.result);
        const auto shown = fixture.shell.shown();
        const auto& panel = std::get<SavePanel>(shown.at(0));
        EXPECT_EQ(panel.name, c.preset);
        EXPECT_EQ(panel.filter.name, c.filter);
        EXPECT_EQ(panel.directory, std::nullopt);
    }
}

TEST(PickPanels, AskBeforeACompletedNameReplacesAnExistingFile) {
    const TemporaryFolder folder;
    const std::filesystem::path& dir = folder.path();
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the panels run.
    std::ofstream(dir / "notes.achz") << "kept";
    std::ofstream(dir / "final.csv") << "kept";
    const std::string notes = (dir / "notes").string();
    const std::string final = (dir / "final").string();
    const std::string save = R"({"suggested":"untitled.achz"})";
    const std::string exportCsv = R"({"suggested":"final.csv","kind":"csv"})";

    HostFixture fixture;
    // The chosen name has no extension, so the panel could not know that "notes.achz" would be
    // replaced. The command has to ask again after completing the name; a refusal gives null, like
    // a cancelled panel.
    fixture.shell.scriptPanel(notes);
    fixture.shell.scriptDialog(false);
    EXPECT_EQ(fixture.result("pick_save_path", save), "null");
    fixture.shell.scriptPanel(notes);
    fixture.shell.scriptDialog(true);
    EXPECT_EQ(fixture.result("pick_save_path", save), "\"" + notes + ".achz\"");
    fixture.shell.scriptPanel(final);
    fixture.shell.scriptDialog(false);
    EXPECT_EQ(fixture.result("pick_export_path", exportCsv), "null");
    // A typed name that already has the extension was asked about by the panel itself.
    fixture.shell.scriptPanel(notes + ".achz");
    EXPECT_EQ(fixture.result("pick_save_path", save), "\"" + notes + ".achz\"");

    const auto shown = fixture.shell.shown();
    // The first three calls show a panel and a question each, the last one only its panel: 3 * 2 +
    // 1 = 7. The first question is therefore entry 1 and the last panel entry 6.
    ASSERT_EQ(shown.size(), 7U);
    const auto& question = std::get<MessageDialog>(shown[1]);
    EXPECT_EQ(question.text, notes + ".achz: a file of this name already exists. Replace it?");
    EXPECT_EQ(question.confirmLabel, "Replace");
    EXPECT_TRUE(std::holds_alternative<SavePanel>(shown[6]));
}

TEST(PickExportPath, RefusesAKindThatIsNoExportBeforeShowingAnything) {
    HostFixture fixture;
    EXPECT_EQ(fixture.failure("pick_export_path", R"({"suggested":"a","kind":"txt"})"),
              "invalid args `kind` for command `pick_export_path`: unknown variant `txt`, "
              "expected one of `csv`, `html`, `xlsx`");
    EXPECT_EQ(fixture.failure("pick_export_path", R"({"suggested":"a"})"),
              "command pick_export_path missing required key kind");
    EXPECT_TRUE(fixture.shell.shown().empty());
}

TEST(PickPanels, APathThatIsNotUtf8IsRefusedWithAReadableMessage) {
    for (const char* command : {"pick_open_path", "pick_save_path"}) {
        HostFixture fixture;
        // The byte E9 followed by "." is not valid UTF-8. JSON text could not carry this path
        // unchanged, so the command fails instead of returning an altered path that names another
        // file.
        fixture.shell.scriptPanel(std::string("/tmp/caf\xE9.ach"));
        // EF BF BD is the replacement character U+FFFD in UTF-8. It takes the place of the bad
        // byte in the message only, which keeps the message readable.
        EXPECT_EQ(fixture.failure(command),
                  "/tmp/caf\xEF\xBF\xBD.ach: the name of the chosen file is not UTF-8 text; "
                  "rename it or choose another");
    }
}

TEST(ConfirmDiscard, AsksTheWarningQuestionAndIsTrueOnlyForDiscard) {
    HostFixture fixture;
    fixture.shell.scriptDialog(true);
    EXPECT_EQ(fixture.result("confirm_discard", R"({"message":"Discard unsaved changes?"})"),
              "true");
    fixture.shell.scriptDialog(false);
    EXPECT_EQ(fixture.result("confirm_discard", R"({"message":"Discard unsaved changes?"})"),
              "false");
    const auto shown = fixture.shell.shown();
    const auto& dialog = std::get<MessageDialog>(shown.at(0));
    EXPECT_EQ(dialog.kind, MessageKind::warning);
    EXPECT_EQ(dialog.title, "Veradin");
    EXPECT_EQ(dialog.text, "Discard unsaved changes?");
    EXPECT_EQ(dialog.confirmLabel, "Discard");
    EXPECT_EQ(dialog.cancelLabel, "Cancel");
}

// Gives each test an empty folder and a running host. The members are built in the order of
// declaration, so folder_ must stay before dir_, which copies its path.
class WriteTextFile : public ::testing::Test {
  protected:
    std::string path(const char* name) { return (dir_ / name).string(); }
    // Builds the arguments with the JSON writer, because the contents hold quotes, line breaks and
    // non-ASCII bytes that must be escaped correctly.
    std::string args(const std::string& target, const char* contents) {
        JsonWriter out;
        out.beginObject();
        out.key("path");
        out.string(target);
        out.key("contents");
        out.string(contents);
        out.endObject();
        return out.take();
    }
    TemporaryFolder folder_;
    const std::filesystem::path dir_ = folder_.path();
    HostFixture fixture;
};

TEST_F(WriteTextFile, WritesCsvAndHtmlInAnyLetterCase) {
    for (const char* name : {"a.csv", "b.CSV", "c.Html"}) {
        EXPECT_EQ(fixture.result("write_text_file", args(path(name), "x,\"y\"\n\xC3\xA9")), "null");
        // Read back byte for byte: the quotes, the line break and the two-byte character arrive
        // without any conversion.
        EXPECT_EQ(readFileText(path(name)), "x,\"y\"\n\xC3\xA9");
    }
    // Replacing keeps nothing of the old content.
    EXPECT_EQ(fixture.result("write_text_file", args(path("a.csv"), "")), "null");
    EXPECT_EQ(readFileText(path("a.csv")), "");
}

TEST_F(WriteTextFile, RefusesOtherExtensionsAndWritesNothing) {
    for (const char* name : {"a.txt", "report", ".csv", "a.csv.bak", "a.xlsx"}) {
        EXPECT_EQ(fixture.failure("write_text_file", args(path(name), "x")),
                  path(name) + ": an export must be written as .csv or .html");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(WriteTextFile, PassesTheWritersFailureOn) {
    // The extension is accepted, so the call gets as far as the writer and fails there on the
    // folder that does not exist. The empty folder afterwards shows that no parent folders were
    // created.
    std::string missing = path("no/such/dir/a.csv");
    std::string text = fixture.failure("write_text_file", args(missing, "x"));
    EXPECT_NE(text.find("no/such/dir"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

} // namespace
} // namespace veradin
