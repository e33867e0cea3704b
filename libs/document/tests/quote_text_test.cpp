#include "document/quote_text.hpp"

#include <gtest/gtest.h>

namespace veradin {
namespace {

struct QuoteCase {
    const char* input;
    const char* quoted;
};

TEST(QuoteText, EscapesWhatCannotBeSeenAndKeepsPrintableText) {
    const QuoteCase cases[] = {
        {"", R"("")"},
        {"Border build-up", R"("Border build-up")"},
        {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
        {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        // Printable non-ASCII text stays as it is.
        {"Ünïcødé – 東京 ✓", "\"Ünïcødé – 東京 ✓\""},
        // Format characters, line and paragraph separators, no-break space.
        {"\u200b\u2028\u2029\u00a0", R"("\u{200b}\u{2028}\u{2029}\u{a0}")"},
        // Combining marks, even after a base letter.
        {"e\u0301", R"("e\u{301}")"},
        // Unassigned and private-use code points.
        {"\U000E0080\uE000", R"("\u{e0080}\u{e000}")"},
        // A byte that is not UTF-8 shows as the replacement code point.
        {"a\xff", R"("a\u{fffd}")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoteText(c.input), c.quoted) << c.input;
    }
}

TEST(QuoteText, EscapesNul) {
    EXPECT_EQ(quoteText(std::string_view("a\0b", 3)), R"("a\0b")");
}

} // namespace
} // namespace veradin
