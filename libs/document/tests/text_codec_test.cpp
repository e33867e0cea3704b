/*
 * Tests the byte-level pieces that reading a document rests on: UTF-8 validation, UTF-16 decoding,
 * white-space trimming and gzip unpacking. Inputs are mostly built by the shared test helpers or
 * spelled out as bytes, then damaged in one chosen place where a failure is wanted. Error texts
 * are compared word for word, so rewording a message means changing these tests too.
 */
#include "document/reader.hpp"
#include "document/text_codec.hpp"
#include "text_test_support.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace veradin {
namespace {

using test::Bytes;
using test::bytesOf;

struct Utf8Case {
    const char* what;
    std::string bytes;
    const char* error; // nullptr: valid
};

// The index in a message is the length of the valid text before the fault, and the byte count is
// how much of the broken sequence was still well formed. E2 82 followed by "(" reports 2 bytes,
// but ED A0 80 reports 1, because A0 may not follow ED. Input that simply ends inside a good
// sequence is called incomplete instead.
TEST(Utf8Error, ReportsTheLongestValidPrefixOrAnIncompleteEnd) {
    const Utf8Case cases[] = {
        {"ascii and multi-byte", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", nullptr},
        {"lone continuation byte", "ab\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"overlong lead C0", "\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"lead beyond F4", "x\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
        {"two-byte lead then ascii", "\xC3(", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"surrogate encoded", "\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"overlong three-byte", "\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"three-byte broken third", "\xE2\x82(", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"four-byte broken fourth", "ok\xF0\x9F\x98(",
         "invalid utf-8 sequence of 3 bytes from index 2"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"ends after lead", "abc\xE2", "incomplete utf-8 byte sequence from index 3"},
        {"ends inside four-byte", "\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 0"},
        // Long ASCII runs go through the eight-byte fast path; the error index must survive it.
        {"after a long ascii run", std::string(21, 'a') + "\xFF",
         "invalid utf-8 sequence of 1 bytes from index 21"},
    };
    for (const Utf8Case& c : cases) {
        const auto error = utf8Error(c.bytes);
        if (c.error == nullptr) {
            EXPECT_FALSE(error.has_value()) << c.what << ": " << *error;
        } else {
            // Stops the test if no error came back, since the next line dereferences it.
            ASSERT_TRUE(error.has_value()) << c.what;
            EXPECT_EQ(*error, c.error) << c.what;
        }
    }
}

// The one check the JSON reader, the file helpers and the failure texts use: a sequence
// counts only when it is the shortest form of a scalar value.
TEST(Utf8SequenceLength, CountsOnlyAWholeShortestFormOfAScalarValue) {
    // Only the first character is measured, so "\xC3\xA9x" gives 2 despite the x behind it. Zero
    // stands for both empty and malformed input.
    const std::pair<std::string_view, std::size_t> cases[] = {
        {"a", 1},
        {"\xC3\xA9x", 2},
        {"\xE2\x82\xAC", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xF4\x8F\xBF\xBF", 4}, // U+10FFFF
        {"", 0},
        {"\xA9", 0},             // a continuation byte first
        {"\xC0\xAF", 0},         // overlong "/"
        {"\xE0\x80\xAF", 0},     // overlong "/"
        {"\xED\xA0\x80", 0},     // a surrogate
        {"\xF4\x90\x80\x80", 0}, // past U+10FFFF
        {"\xE2\x82", 0},         // cut short
        {"\xC3x", 0},
    };
    for (const auto& [bytes, length] : cases) {
        EXPECT_EQ(utf8SequenceLength(bytes), length) << testing::PrintToString(bytes);
    }
    EXPECT_TRUE(isValidUtf8("caf\xC3\xA9"));
    // E9 opens a three-byte sequence, so at the end of the string it is cut short.
    EXPECT_FALSE(isValidUtf8("caf\xE9"));
}

TEST(Utf16, DecodesPairsInEitherOrderAndRefusesLoneSurrogates) {
    const std::string mixed = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // A, é and € take one unit of two bytes each and the emoji a surrogate pair of four bytes: 2 +
    // 2 + 2 + 4 = 10.
    EXPECT_EQ(test::utf16(mixed, true).size(), 10u);
    // ASCII runs are decoded four units at a time: runs of every length around that, and
    // other characters at every position within a block.
    const std::string texts[] = {
        "",
        mixed,
        "<MATRIX>",
        "<NAME>Caf\xC3\xA9 \xE2\x82\xAC"
        "5</NAME>",
        "abc\xF0\x9F\x98\x80"
        "defgh\xC3\xA9"
        "ijklmnop\xE2\x82\xAC",
        "\xC3\xA9xyz\xC3\xA9wxyz\xC3\xA9vwxyz",
        "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
    };
    // The last sample sits on the edges of the UTF-8 lengths: U+007F and U+0080, U+07FF and
    // U+0800, then U+FFFF and U+10FFFF.
    for (const std::string& text : texts) {
        for (const bool bigEndian : {true, false}) {
            const auto decoded =
                decodeUtf16(test::utf16(text, bigEndian),
                            bigEndian ? ByteOrder::bigEndian : ByteOrder::littleEndian);
            ASSERT_TRUE(decoded.has_value()) << text;
            EXPECT_EQ(*decoded, text) << bigEndian;
        }
    }
    // D83D is the first half of a pair: here the input ends after it, and in the next check an "A"
    // follows instead of the second half. The third check has a second half, DE00, with nothing
    // before it.
    EXPECT_FALSE(decodeUtf16(bytesOf({0xD8, 0x3D}), ByteOrder::bigEndian));
    EXPECT_FALSE(decodeUtf16(bytesOf({0xD8, 0x3D, 0x00, 0x41}), ByteOrder::bigEndian));
    EXPECT_FALSE(decodeUtf16(bytesOf({0x00, 0xDE}), ByteOrder::littleEndian));
    // A lone surrogate after a run of ASCII, and one inside a block of four.
    EXPECT_FALSE(decodeUtf16(bytesOf({0, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0xDC, 0x00}),
                             ByteOrder::bigEndian));
    // Read as little-endian, the second unit is D800, followed by "c", so the block of four cannot
    // be taken as plain ASCII.
    EXPECT_FALSE(decodeUtf16(bytesOf({'a', 0, 0x00, 0xD8, 'c', 0, 'd', 0, 'e', 0}),
                             ByteOrder::littleEndian));
}

// Trimming goes by whole characters, since much of this white space takes two or three bytes in
// UTF-8. Spaces between other characters stay, as in "x y" and "C C".
TEST(TrimUnicodeWhitespace, TrimsEveryWhiteSpaceCharacterButNotOthers) {
    EXPECT_EQ(trimUnicodeWhitespace(" \t\r\n\v\f x y \xC2\xA0\xE3\x80\x80\xE2\x80\xA8"), "x y");
    EXPECT_EQ(trimUnicodeWhitespace("\xC2\x85\xE2\x80\x8A"
                                    "C C"
                                    "\xE1\x9A\x80"),
              "C C");
    // Zero-width space and the byte-order mark are not white space.
    EXPECT_EQ(trimUnicodeWhitespace("\xE2\x80\x8B"
                                    "a"),
              "\xE2\x80\x8B"
              "a");
    EXPECT_EQ(trimUnicodeWhitespace("\xEF\xBB\xBF"), "\xEF\xBB\xBF");
    EXPECT_EQ(trimUnicodeWhitespace("   "), "");
    // A multi-byte letter at the edge must keep both of its bytes.
    EXPECT_EQ(trimUnicodeWhitespace("\xC3\xA9"), "\xC3\xA9");
}

TEST(Gzip, RoundTripsAndWritesTheFixedHeader) {
    const Bytes data = bytesOf(std::string(5000, 'x') + "tail");
    const Bytes member = test::gzipped(data);
    // In the gzip format the four zeros after the flags byte are the modification time, so the
    // header does not vary from one run to the next.
    const Bytes header = bytesOf({0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0xFF});
    // Makes sure there are ten bytes to slice before the header is compared.
    ASSERT_GT(member.size(), header.size());
    EXPECT_EQ(Bytes(member.begin(), member.begin() + 10), header);
    const auto back = gunzip(member);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), data);
    // Two members back to back read as their concatenation.
    const auto both = gunzip(test::concat(member, test::gzipped(bytesOf("more"))));
    ASSERT_TRUE(both.ok()) << both.error();
    EXPECT_EQ(both.value(), test::concat(data, bytesOf("more")));
}

TEST(Gzip, DescribesEachKindOfDamage) {
    const Bytes member = test::gzipped(bytesOf(std::string(300, 'a') + "0123456789"));

    Bytes badMethod = member;
    // The third byte of a gzip header names the compression method; deflate is 8.
    badMethod[2] = 0x07;
    EXPECT_EQ(gunzip(badMethod).error(), "invalid gzip header");

    Bytes badChecksum = member;
    // A member ends in eight bytes, a four-byte checksum and then a four-byte length. Six from the
    // end falls in the checksum, and two from the end, as used further down, in the length. Both
    // kinds of damage give the same message.
    badChecksum[member.size() - 6] ^= 0x55;
    EXPECT_EQ(gunzip(badChecksum).error(), "corrupt gzip stream does not have a matching checksum");

    Bytes badLength = member;
    badLength[member.size() - 2] ^= 0x01;
    EXPECT_EQ(gunzip(badLength).error(), "corrupt gzip stream does not have a matching checksum");

    // A block type of 3 does not exist.
    Bytes badBlock = bytesOf({0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0xFF, 0x07, 0x00});
    EXPECT_EQ(gunzip(badBlock).error(), "corrupt deflate stream");

    // Cuts into the length field only, so the compressed data and the checksum are whole and the
    // short trailer alone must be noticed.
    const Bytes truncated(member.begin(), member.end() - 3);
    EXPECT_EQ(gunzip(truncated).error(), "unexpected end of file");

    // Bytes after a complete member are read as the header of another one, so trailing junk is an
    // error and not ignored.
    EXPECT_EQ(gunzip(test::concat(member, bytesOf("junk"))).error(), "invalid gzip header");
}

// The trailer's length sizes the output up front; a wrong one must neither be trusted nor
// hide the damage.
TEST(Gzip, CheckTheLengthTheTrailerDeclares) {
    const Bytes data = bytesOf(std::string(70000, 'q') + "end");
    const Bytes member = test::gzipped(data);
    const auto back = gunzip(member);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), data);
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    // Covers nothing, far too little, one off on either side, forty times too much and the largest
    // value the field can hold. The true size is 70003.
    for (const std::uint32_t declared : {0u, 1u, size - 1, size + 1, size * 40, 0xFFFFFFFFu}) {
        Bytes lying = member;
        for (std::size_t k = 0; k < 4; ++k) {
            // Overwrites the last four bytes with the lowest byte first, the order gzip stores its
            // length in.
            lying[lying.size() - 4 + k] = static_cast<std::uint8_t>(declared >> (8 * k));
        }
        const auto read = gunzip(lying);
        ASSERT_FALSE(read.ok()) << declared;
        EXPECT_EQ(read.error(), "corrupt gzip stream does not have a matching checksum")
            << declared;
    }
}

TEST(Gzip, RefusesOutputBeyondTheLimit) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // The limit is inclusive: exactly 1 MiB passes and one byte more is refused.
    EXPECT_TRUE(gunzip(test::gzipped(Bytes(kMiB, 0)), kMiB).ok());
    const auto refused = gunzip(test::gzipped(Bytes(kMiB + 1, 0)), kMiB);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the document is larger than 1 MiB uncompressed");
    // The bound also holds within a partly filled output buffer.
    EXPECT_FALSE(gunzip(test::gzipped(Bytes(5000, 'z')), 4097).ok());
}

} // namespace
} // namespace veradin
