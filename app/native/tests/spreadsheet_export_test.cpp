// write_spreadsheet, read back by readers that share nothing with the writer: openpyxl and
// LibreOffice (read_workbook.py beside this file).

#include "document/json_value.hpp"
#include "document/json_writer.hpp"
#include "files/cell_text.hpp"
#include "files/sheet_names.hpp"
#include "host_fixture.hpp"
#include "temporary_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veradin {
namespace {

using testing::HostFixture;

// Texts a spreadsheet is tempted to run, convert or mangle.
const std::vector<std::string> kHostile = {"=1+1",
                                           "+1 source",
                                           "-2",
                                           "@SUM(A1:A2)",
                                           "\tTabbed",
                                           "line\rreturn",
                                           "line\nfeed",
                                           "both\r\nends",
                                           "a, b",
                                           "say \"hi\"",
                                           "'quoted'",
                                           "\xD9\x81\xD8\xB1\xD8\xB6\xD9\x8A\xD8\xA9",
                                           "\xE5\x81\x87\xE8\xAE\xBE",
                                           "\xF0\x9F\x99\x82 guess",
                                           "007",
                                           "2024-05-01",
                                           "1e5",
                                           "50%",
                                           "1/2",
                                           "_x0041_",
                                           " spaced ",
                                           "TRUE",
                                           "-",
                                           "--"};

const std::vector<std::string> kSymbols = {"--", "-", "0", "+", "++", "NA"};
// The scheme's fills and text colours in the order of kSymbols, as the page sends them.
const char* const kColourKeys[] = {"veryUnexpected", "unexpected",   "noBearing",
                                   "expected",       "veryExpected", "na"};
const char* const kFills[] = {"B35806", "F1A340", "F7F7F7", "998EC3", "542788", "E6EAF0"};
const char* const kTexts[] = {"FFFFFF", "1C2533", "1C2533", "1C2533", "FFFFFF", "566173"};

struct Row {
    std::string label;
    std::vector<std::string> cells;
};

struct SheetInput {
    std::string name;
    std::vector<std::string> hypotheses;
    std::vector<Row> rows;
    bool scores = false;
};

// Scores with more digits than the window shows, negative and positive.
double dbOf(std::size_t h) {
    return -0.7071067811865476 * static_cast<double>(h) + 0.04;
}
double legacyOf(std::size_t h) {
    return static_cast<double>(h) / 2;
}
double diagnosticityOf(std::size_t r) {
    return 12.8 - static_cast<double>(r) * 0.35;
}

std::string requestJson(const std::string& path, const std::vector<SheetInput>& sheets,
                        std::int64_t active = 0) {
    JsonWriter out;
    out.beginObject();
    out.key("path");
    out.string(path);
    out.key("workbook");
    out.beginObject();
    out.key("title");
    out.string("Case & Co \"2027\"");
    out.key("classification");
    out.string("SECRET//REL");
    out.key("colours");
    out.beginObject();
    for (std::size_t i = 0; i < kSymbols.size(); ++i) {
        out.key(kColourKeys[i]);
        out.beginObject();
        out.key("fill");
        out.string(fmt::format("#{}", kFills[i]));
        out.key("text");
        out.string(fmt::format("#{}", kTexts[i]));
        out.endObject();
    }
    out.endObject();
    out.key("sheets");
    out.beginArray();
    for (const SheetInput& sheet : sheets) {
        out.beginObject();
        out.key("matrixName");
        out.string(sheet.name);
        out.key("hypotheses");
        out.beginArray();
        for (const auto& name : sheet.hypotheses) {
            out.string(name);
        }
        out.endArray();
        out.key("rows");
        out.beginArray();
        for (const Row& row : sheet.rows) {
            out.beginObject();
            for (const char* key : {"label", "credibility", "relevance", "flag"}) {
                out.key(key);
                out.string(key == std::string("label") ? row.label : "high");
            }
            out.key("cells");
            out.beginArray();
            for (const auto& cell : row.cells) {
                out.string(cell);
            }
            out.endArray();
            out.endObject();
        }
        out.endArray();
        out.key("scoreValues");
        if (!sheet.scores) {
            out.null();
        } else {
            out.beginObject();
            const auto list = [&](const char* key, std::size_t n, double (*of)(std::size_t)) {
                out.key(key);
                out.beginArray();
                for (std::size_t i = 0; i < n; ++i) {
                    out.number(of(i));
                }
                out.endArray();
            };
            list("db", sheet.hypotheses.size(), dbOf);
            list("legacy", sheet.hypotheses.size(), legacyOf);
            list("weighted", sheet.hypotheses.size(), legacyOf);
            list("diagnosticity", sheet.rows.size(), diagnosticityOf);
            out.endObject();
        }
        out.endObject();
    }
    out.endArray();
    out.key("active");
    out.integer(active);
    out.endObject();
    out.endObject();
    return out.take();
}

// What read_workbook.py prints for the workbook, parsed.
JsonValue readBack(const std::vector<std::string>& arguments) {
    std::string command =
        "/usr/bin/python3 '" VERADIN_SOURCE_DIR "/app/native/tests/read_workbook.py'";
    for (const auto& argument : arguments) {
        command += " '" + argument + "'";
    }
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, got);
        }
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    auto parsed = parseJson(output);
    EXPECT_TRUE(parsed.ok()) << command << " printed " << output.substr(0, 400);
    return parsed.ok() ? std::move(parsed).value() : JsonValue{};
}

const JsonValue& at(const JsonValue& value, std::size_t i) {
    return value.asArray().at(i);
}
const JsonValue& at(const JsonValue& value, std::string_view key) {
    const JsonValue* found = value.find(key);
    static const JsonValue kNull;
    EXPECT_NE(found, nullptr) << key;
    return found != nullptr ? *found : kNull;
}
std::string textOf(const JsonValue& value) {
    return value.isString() ? value.asString() : "<" + value.describe() + ">";
}

// The matrix every reader gets: the hostile texts as hypotheses and as row labels.
SheetInput hostileSheet(std::string name) {
    SheetInput sheet{.name = std::move(name), .hypotheses = kHostile, .scores = true};
    for (std::size_t r = 0; r < kHostile.size(); ++r) {
        Row row{.label = fmt::format("E{} {}", r + 1, kHostile[r])};
        for (std::size_t h = 0; h < kHostile.size(); ++h) {
            row.cells.push_back(kSymbols[(r + h) % kSymbols.size()]);
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

class WriteSpreadsheet : public ::testing::Test {
  protected:
    std::string write(const std::vector<SheetInput>& sheets, const char* name = "case.xlsx",
                      std::int64_t active = 0) {
        return fixture_.result("write_spreadsheet", requestJson(folder_ / name, sheets, active));
    }
    TemporaryFolder folder_;
    HostFixture fixture_;
};

TEST(SheetNames, KeepTheFormatsRules) {
    const std::string emoji = "\xF0\x9F\x99\x82";
    const std::string a30(30, 'A');
    const std::vector<std::string> matrices = {
        "Case: [A]/B?", "case: [a]/b?", "History",      "",         a30 + emoji, "'quoted'",
        "tab\there*\\", "\xC3\x84rger", "\xC3\xA4RGER", a30 + "BB", a30 + "BC",  "Matrix 4"};
    EXPECT_EQ(sheetNames(matrices),
              (std::vector<std::string>{
                  "Case_ _A__B_", "case_ _a__b_ (2)", "History (2)", "Matrix 4",
                  // The emoji needs two of the 31 units and does not fit.
                  a30, "_quoted_", "tab_here__", "\xC3\x84rger", "\xC3\xA4RGER (2)",
                  // Cut to 31 characters, the second long name clashes with the first.
                  a30 + "B", std::string(27, 'A') + " (2)", "Matrix 4 (2)"}));
}

TEST(CellText, CutsAtTheCellLimitOnACharacterBoundary) {
    const std::string emoji = "\xF0\x9F\x99\x82";
    const CellText fits = cellText(std::string(kCellTextLimit, 'x'));
    EXPECT_FALSE(fits.cut);
    EXPECT_EQ(fits.text.size(), kCellTextLimit);
    // The emoji takes two units; with one left it does not fit and is not split.
    const CellText cut = cellText(std::string(kCellTextLimit - 1, 'y') + emoji + "z");
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.text, std::string(kCellTextLimit - 1, 'y'));
    EXPECT_EQ(cellText("_x0041_ and _x00e9_ but _x12_").text,
              "_x005F_x0041_ and _x005F_x00e9_ but _x12_");
    EXPECT_EQ(headerFooterText("R&D\nteam", 255), "R&&D team");
    EXPECT_EQ(headerFooterText("abc&def", 5), "abc\u2026");
}

TEST_F(WriteSpreadsheet, OpenpyxlReadsEveryTextAsTextAndEveryScoreAsANumber) {
    const std::string emoji = "\xF0\x9F\x99\x82";
    EXPECT_EQ(write({hostileSheet("Case: [A]/B?"), SheetInput{.name = "case: [a]/b?"},
                     SheetInput{.name = "History"}, SheetInput{.name = ""},
                     SheetInput{.name = std::string(30, 'A') + emoji}},
                    "case.xlsx", 2),
              "null");
    const JsonValue book = readBack({"openpyxl", folder_ / "case.xlsx"});
    EXPECT_EQ(textOf(at(book, "title")), "Case & Co \"2027\"");
    EXPECT_EQ(at(book, "formulas").asDouble(), 0);
    EXPECT_EQ(at(book, "active").asDouble(), 2) << "opens on the matrix the window shows";
    std::vector<std::string> names;
    for (const JsonValue& sheet : at(book, "sheets").asArray()) {
        names.push_back(textOf(at(sheet, "name")));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Case_ _A__B_", "case_ _a__b_ (2)", "History (2)",
                                               "Matrix 4", std::string(30, 'A')}));

    const JsonValue& sheet = at(at(book, "sheets"), 0);
    const JsonValue& cells = at(sheet, "cells");
    const std::size_t n = kHostile.size();
    const auto cell = [&](std::size_t row, std::size_t column) -> const JsonValue& {
        return at(at(cells, row), column);
    };
    const auto expectText = [&](std::size_t row, std::size_t column, const std::string& text) {
        EXPECT_EQ(textOf(at(cell(row, column), "type")), "s") << row << "," << column;
        EXPECT_EQ(textOf(at(cell(row, column), "value")), text) << row << "," << column;
    };
    expectText(0, 0, "Evidence");
    for (std::size_t i = 0; i < n; ++i) {
        expectText(0, i + 1, kHostile[i]);
        expectText(i + 1, 0, fmt::format("E{} {}", i + 1, kHostile[i]));
    }
    expectText(0, n + 1, "Credibility");
    expectText(0, n + 4, "Diagnosticity");
    // Every rating a text cell in its scheme's colours; not applicable striped.
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t h = 0; h < n; ++h) {
            const std::size_t symbol = (r + h) % kSymbols.size();
            const JsonValue& rated = cell(r + 1, h + 1);
            expectText(r + 1, h + 1, kSymbols[symbol]);
            EXPECT_EQ(textOf(at(rated, "fill")), kFills[symbol]);
            EXPECT_EQ(textOf(at(rated, "font")), kTexts[symbol]);
            EXPECT_EQ(textOf(at(rated, "pattern")), symbol == 5 ? "lightUp" : "solid");
            EXPECT_TRUE(at(rated, "centred").asBool());
        }
        const JsonValue& spread = cell(r + 1, n + 4);
        EXPECT_EQ(textOf(at(spread, "type")), "n");
        EXPECT_NEAR(at(spread, "value").asDouble(), diagnosticityOf(r), 1e-15 * 13);
        EXPECT_EQ(textOf(at(spread, "format")), "0.0\" dB\"");
    }
    // The score rows: numbers, decibans with the unit as the window shows them.
    const char* labels[] = {"Weight of evidence", "Inconsistency Score", "Weighted Inconsistency"};
    for (std::size_t s = 0; s < 3; ++s) {
        expectText(n + 1 + s, 0, labels[s]);
        for (std::size_t h = 0; h < n; ++h) {
            const JsonValue& score = cell(n + 1 + s, h + 1);
            const double expected = s == 0 ? dbOf(h) : legacyOf(h);
            EXPECT_EQ(textOf(at(score, "type")), "n");
            EXPECT_NEAR(at(score, "value").asDouble(), expected, 1e-15 * (1 + std::abs(expected)));
            EXPECT_EQ(textOf(at(score, "format")), s == 0 ? "0.0\" dB\"" : "General");
        }
    }
    EXPECT_EQ(textOf(at(sheet, "freeze")), "B2");
    EXPECT_EQ(textOf(at(sheet, "titleRows")), "$1:$1");
    EXPECT_TRUE(at(sheet, "landscape").asBool());
    EXPECT_EQ(at(sheet, "fitHeight").asDouble(), 0);
    EXPECT_EQ(textOf(at(at(sheet, "header"), "left")), "Case && Co \"2027\"");
    EXPECT_EQ(textOf(at(at(sheet, "header"), "center")), "SECRET//REL");
    EXPECT_EQ(textOf(at(at(sheet, "header"), "right")), "Case: [A]/B?");
    EXPECT_EQ(textOf(at(at(sheet, "footer"), "center")), "SECRET//REL");
    // A sheet of a matrix without scores has no diagnosticity column and no score rows.
    const JsonValue& empty = at(at(at(book, "sheets"), 1), "cells");
    ASSERT_EQ(empty.asArray().size(), 1U);
    EXPECT_EQ(at(empty, 0).asArray().size(), 4U);
}

// LibreOffice, in a locale with a decimal point and one with a decimal comma, as it shows
// the cells on screen.
TEST_F(WriteSpreadsheet, LibreOfficeShowsTheSameTextsAndNumbersInEnglishAndGerman) {
    ASSERT_EQ(write({hostileSheet("Case")}), "null");
    const std::size_t n = kHostile.size();
    for (const auto& [locale, comma] :
         {std::pair{"en_US.UTF-8", false}, std::pair{"de_DE.UTF-8", true}}) {
        SCOPED_TRACE(locale);
        const std::string out = folder_ / locale;
        std::filesystem::create_directory(out);
        const JsonValue read = readBack({"libreoffice", folder_ / "case.xlsx", locale, out});
        const JsonValue& rows = at(at(read, "sheets"), "Case");
        ASSERT_EQ(rows.asArray().size(), n + 4);
        // LibreOffice keeps a line break in a cell as a line feed alone.
        const auto shown = [](std::string text) {
            for (std::size_t at = text.find("\r\n"); at != std::string::npos;
                 at = text.find("\r\n", at)) {
                text.erase(at, 1);
            }
            return text;
        };
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(textOf(at(at(rows, 0), i + 1)), shown(kHostile[i]));
            EXPECT_EQ(textOf(at(at(rows, i + 1), 0)),
                      shown(fmt::format("E{} {}", i + 1, kHostile[i])));
            EXPECT_EQ(textOf(at(at(rows, 1), i + 1)), kSymbols[(i) % kSymbols.size()]);
        }
        const auto local = [comma](std::string text) {
            if (comma) {
                std::replace(text.begin(), text.end(), '.', ',');
            }
            return text;
        };
        for (std::size_t h = 0; h < n; ++h) {
            EXPECT_EQ(textOf(at(at(rows, n + 1), h + 1)), local(fmt::format("{:.1f} dB", dbOf(h))));
            EXPECT_EQ(textOf(at(at(rows, n + 2), h + 1)), local(fmt::format("{}", legacyOf(h))));
        }
        EXPECT_EQ(textOf(at(at(rows, 1), n + 4)), local("12.8 dB"));
    }
}

TEST_F(WriteSpreadsheet, CutsATextLongerThanACellHoldsAndSaysSo) {
    const std::string emoji = "\xF0\x9F\x99\x82";
    SheetInput sheet{.name = "Long", .hypotheses = {std::string(40000, 'h')}};
    sheet.rows.push_back(
        Row{.label = std::string(kCellTextLimit - 1, 'y') + emoji, .cells = {"+"}});
    const std::string path = folder_ / "long.xlsx";
    EXPECT_EQ(write({sheet}, "long.xlsx"),
              "\"" + path +
                  ": 2 texts longer than a spreadsheet cell holds (32,767 characters) "
                  "were cut to fit, the first in cell B1 of the sheet \\\"Long\\\"\"");
    const JsonValue book = readBack({"openpyxl", path});
    const JsonValue& cells = at(at(at(book, "sheets"), 0), "cells");
    EXPECT_EQ(textOf(at(at(at(cells, 0), 1), "value")), std::string(kCellTextLimit, 'h'));
    EXPECT_EQ(textOf(at(at(at(cells, 1), 0), "value")), std::string(kCellTextLimit - 1, 'y'));
}

TEST_F(WriteSpreadsheet, RefusesOtherExtensionsAndNamesTheFileInFailures) {
    for (const char* name : {"a.csv", "a.xls", "xlsx", ".xlsx"}) {
        const std::string path = folder_ / name;
        EXPECT_EQ(fixture_.failure("write_spreadsheet", requestJson(path, {})),
                  path + ": a spreadsheet must be written as .xlsx");
    }
    EXPECT_EQ(write({SheetInput{.name = "M"}}, "Upper.XLSX"), "null");
    const std::string missing = folder_ / "no/such/folder/a.xlsx";
    const std::string text = fixture_.failure("write_spreadsheet", requestJson(missing, {}));
    EXPECT_EQ(text.rfind(folder_ / "no/such/folder/", 0), 0U) << text;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
    // A colour the page should never send.
    std::string bad = requestJson(folder_ / "b.xlsx", {});
    bad.replace(bad.find("#B35806"), 7, "orange");
    EXPECT_EQ(fixture_.failure("write_spreadsheet", bad),
              "invalid args `workbook` for command `write_spreadsheet`: invalid value: string "
              "\"orange\", expected a colour #rgb or #rrggbb");
}

} // namespace
} // namespace veradin
