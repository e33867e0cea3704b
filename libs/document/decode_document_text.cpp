/*
 * Turns the bytes of a document into UTF-8 text. Gzip data is unpacked first; then the first two
 * bytes decide between UTF-16 in either byte order and UTF-8, which is the fallback. Failures on
 * the way come back as encoding errors.
 */
#include "document/gzip.hpp"
#include "document/reader.hpp"
#include "document/text_codec.hpp"

#include <fmt/format.h>

namespace veradin {

namespace {

Result<std::string, DocumentError> decodeUtf16Text(std::span<const std::uint8_t> bytes,
                                                   ByteOrder order) {
    // Checked first, so that a cut-off unit gets its own message with the length.
    if (bytes.size() % 2 != 0) {
        return DocumentError::encoding(
            fmt::format("UTF-16 data has an odd byte length ({})", bytes.size()));
    }
    auto text = decodeUtf16(bytes, order);
    if (!text) {
        return DocumentError::encoding(
            "invalid UTF-16 (unpaired surrogate?): invalid utf-16: lone surrogate found");
    }
    return std::move(*text);
}

Result<std::string, DocumentError> decodeUtf8Text(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto error = utf8Error(text)) {
        return DocumentError::encoding("invalid UTF-8: " + *error);
    }
    return std::string(text);
}

} // namespace

Result<std::string, DocumentError> decodeDocumentText(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> inflated;
    // The two bytes that open every gzip stream.
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        auto result = gunzip(bytes);
        if (!result) {
            return DocumentError::encoding("gzip decode failed: " + result.error());
        }
        inflated = std::move(result).value();
        // From here on bytes points into inflated, which is declared outside the block so that it
        // lives until the decoding is done.
        bytes = inflated;
    }
    // Too short for a mark; empty input ends here too.
    if (bytes.size() < 2) {
        return decodeUtf8Text(bytes);
    }
    const std::uint8_t first = bytes[0];
    const std::uint8_t second = bytes[1];
    if (first == 0xFE && second == 0xFF) {
        // The mark is not part of the text, so it is cut off.
        return decodeUtf16Text(bytes.subspan(2), ByteOrder::bigEndian);
    }
    if (first == 0xFF && second == 0xFE) {
        return decodeUtf16Text(bytes.subspan(2), ByteOrder::littleEndian);
    }
    // Without a mark, a "<" as the first character tells the byte order.
    if (first == 0x3C && second == 0x00) {
        // There is no mark to cut off here, so all the bytes are decoded.
        return decodeUtf16Text(bytes, ByteOrder::littleEndian);
    }
    if (first == 0x00 && second == 0x3C) {
        return decodeUtf16Text(bytes, ByteOrder::bigEndian);
    }
    return decodeUtf8Text(bytes);
}

} // namespace veradin
