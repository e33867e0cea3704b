// Numbers as the window writes them, and text that is safe and aligned in a terminal.

#include "terminal_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace veradin::cli;

TEST(FormatDecibans, RoundsAsTheWindowDoes) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},          {-0.0, "0.0"},     // no sign on negative zero itself
        {-0.04, "0.0"},        {-3.6e-15, "0.0"}, // nor on what rounds to zero
        {-0.05, "-0.1"},       {0.25, "0.3"},     // exact halves round away from zero...
        {-0.25, "-0.3"},       {0.75, "0.8"},
        {2.25, "2.3"},         {1.05, "1.1"}, // ...and 1.05 lies just above its half
        {0.35, "0.3"},                        // and 0.35 just below
        {-23.0139, "-23.0"},   {-5.4271, "-5.4"},
        {12345.65, "12345.6"}, // its double lies below the half
        {1e21, "1e+21"},       {NAN, ""},
        {INFINITY, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDecibans(c.value), c.text) << c.value;
    }
}

TEST(FormatPlainNumber, WritesWholeValuesWithoutAPoint) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {-2.0, "-2"},
        {-0.0, "0"},
        {0.0, "0"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-3.25, "-3.25"},
        {NAN, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatPlainNumber(c.value), c.text) << c.value;
    }
}

TEST(Printable, BlanksEveryControlCharacterAndKeepsTheRest) {
    EXPECT_EQ(printable("H1\tAttack\nnow\r"), "H1 Attack now ");
    EXPECT_EQ(printable("\x1b[31mred\x1b[0m"), " [31mred [0m");
    EXPECT_EQ(printable("a\xc2\x9b"
                        "b"),
              "a b"); // a C1 control (CSI) in UTF-8
    EXPECT_EQ(printable("Éprouvé — 証拠"), "Éprouvé — 証拠");
}

TEST(TextTable, AlignsByCharactersAndLeavesTheLastColumnUnpadded) {
    TextTable table({{"#", TextTable::Align::right}, {"Name", TextTable::Align::left}});
    table.add({"1", "Éclair"});
    table.add({"10", "x"});
    EXPECT_EQ(table.render(2), "   #  Name\n"
                               "   1  Éclair\n"
                               "  10  x\n");

    TextTable middle({{"Ratings", TextTable::Align::left}, {"N", TextTable::Align::right}});
    middle.add({"légacy", "3"});
    EXPECT_EQ(middle.render(0), "Ratings  N\n"
                                "légacy   3\n");
}

} // namespace
