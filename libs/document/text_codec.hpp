#pragma once

// UTF-8 and UTF-16 conversions with the exact failure descriptions documents report, and
// the Unicode white-space trimming the reader applies to interpreted fields.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veradin {

// Why `bytes` is not valid UTF-8 ("invalid utf-8 sequence of 2 bytes from index 7",
// "incomplete utf-8 byte sequence from index 7"), or nothing when it is valid.
std::optional<std::string> utf8Error(std::string_view bytes);

inline bool isValidUtf8(std::string_view bytes) {
    return !utf8Error(bytes);
}

// The length of the valid UTF-8 sequence that begins `bytes` (1 for ASCII), or 0 when
// `bytes` is empty or does not begin with one.
std::size_t utf8SequenceLength(std::string_view bytes);

// The code point of the valid UTF-8 sequence at `index` of `text`, and its length in bytes.
std::uint32_t decodeUtf8At(std::string_view text, std::size_t index, std::size_t& length);

enum class ByteOrder { littleEndian, bigEndian };

// Decodes UTF-16 code units to UTF-8. `bytes` must have an even length. An unpaired
// surrogate gives nothing.
std::optional<std::string> decodeUtf16(std::span<const std::uint8_t> bytes, ByteOrder order);

// Appends valid UTF-8 `text` as UTF-16 big-endian code units.
void appendUtf16BigEndian(std::string_view text, std::vector<std::uint8_t>& out);

// Appends the UTF-8 form of a Unicode scalar value.
void appendUtf8(std::uint32_t codePoint, std::string& out);

// White space in the Unicode sense (the White_Space property).
bool isUnicodeWhitespace(std::uint32_t codePoint);

// `text` (valid UTF-8) without Unicode white space at either end.
std::string_view trimUnicodeWhitespace(std::string_view text);

inline bool isBlank(std::string_view text) {
    return trimUnicodeWhitespace(text).empty();
}

} // namespace veradin
