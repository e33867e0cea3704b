/*
 * Checks how decodeDocumentText turns raw document bytes into UTF-8 text. One text is encoded in
 * several ways, with and without byte-order marks and gzip, and must come out the same. The other
 * tests fix what happens with very short input, a second gzip layer and broken UTF-16.
 */
#include "document/reader.hpp"
#include "text_test_support.hpp"

#include <gtest/gtest.h>

namespace veradin {
namespace {

using test::Bytes;
using test::bytesOf;

// Turns a failure into a string starting with "ERROR ", so one comparison covers both outcomes and
// a mismatch prints the real message.
std::string decoded(const Bytes& bytes) {
    auto text = decodeDocumentText(bytes);
    if (!text) {
        return "ERROR " + text.error().display();
    }
    return text.value();
}

TEST(DecodeDocumentText, EveryEncodingGivesTheSameText) {
    const std::string text = "<a>\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80</a>";
    const Bytes utf8 = bytesOf(text);
    const Bytes bom16be = bytesOf({0xFE, 0xFF});
    const Bytes bom16le = bytesOf({0xFF, 0xFE});
    EXPECT_EQ(decoded(utf8), text);
    // Without a mark, only the bytes themselves show the encoding: the leading "<" is 00 3C in
    // big-endian and 3C 00 in little-endian order.
    EXPECT_EQ(decoded(test::utf16(text, true)), text);
    EXPECT_EQ(decoded(test::utf16(text, false)), text);
    EXPECT_EQ(decoded(test::concat(bom16be, test::utf16(text, true))), text);
    EXPECT_EQ(decoded(test::concat(bom16le, test::utf16(text, false))), text);
    // The gzip layer comes off first, and the encoding is then worked out from the unpacked bytes.
    EXPECT_EQ(decoded(test::gzipped(test::concat(bom16be, test::utf16(text, true)))), text);
    EXPECT_EQ(decoded(test::gzipped(utf8)), text);
}

TEST(DecodeDocumentText, KeepsTheUtf8MarkAndIgnoresTheDeclaredEncoding) {
    // The UTF-8 mark stays in the text, where the UTF-16 marks above are dropped, so whatever
    // parses the result has to skip it.
    EXPECT_EQ(decoded(bytesOf("\xEF\xBB\xBF<a/>")), "\xEF\xBB\xBF<a/>");
    const std::string declaresUtf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>";
    EXPECT_EQ(decoded(bytesOf(declaresUtf16)), declaresUtf16);
    const std::string declaresUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>";
    EXPECT_EQ(decoded(test::utf16(declaresUtf8, false)), declaresUtf8);
}

TEST(DecodeDocumentText, ShortInputsAreUtf8) {
    EXPECT_EQ(decoded({}), "");
    EXPECT_EQ(decoded(bytesOf("<")), "<");
    // Half of a UTF-16 mark does not select UTF-16, so the byte is checked as UTF-8 and fails.
    EXPECT_EQ(decoded(bytesOf({0xFE})), "ERROR encoding error: invalid UTF-8: invalid utf-8 "
                                        "sequence of 1 bytes from index 0");
    // A lone gzip magic byte is no gzip stream.
    EXPECT_EQ(decoded(bytesOf({0x1F})), "\x1F");
}

TEST(DecodeDocumentText, OnlyOneGzipLayerIsUnwrapped) {
    const Bytes inner = test::gzipped(bytesOf("<a/>"));
    // What remains after one layer starts with 1F 8B. 1F is a valid ASCII control character and 8B
    // a stray continuation byte, hence index 1.
    EXPECT_EQ(
        decoded(test::gzipped(inner)),
        "ERROR encoding error: invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 1");
}

TEST(DecodeDocumentText, Utf16Failures) {
    // The length is counted after the mark: three bytes less two leave 1. The unmarked input below
    // reports all 3.
    EXPECT_EQ(decoded(bytesOf({0xFE, 0xFF, 0x00})),
              "ERROR encoding error: UTF-16 data has an odd byte length (1)");
    EXPECT_EQ(decoded(bytesOf({0x3C, 0x00, 0x61})),
              "ERROR encoding error: UTF-16 data has an odd byte length (3)");
    // After the mark come "<", the high surrogate D800 and ">", which cannot complete the pair.
    // The next case has the low surrogate DC00 with no high one before it.
    EXPECT_EQ(decoded(bytesOf({0xFF, 0xFE, 0x3C, 0x00, 0x00, 0xD8, 0x3E, 0x00})),
              "ERROR encoding error: invalid UTF-16 (unpaired surrogate?): invalid utf-16: "
              "lone surrogate found");
    EXPECT_EQ(decoded(bytesOf({0x00, 0x3C, 0xDC, 0x00})),
              "ERROR encoding error: invalid UTF-16 (unpaired surrogate?): invalid utf-16: "
              "lone surrogate found");
}

} // namespace
} // namespace veradin
