#pragma once

// Byte builders shared by the document tests: the same text in the encodings documents come in.

#include "document/gzip.hpp"
#include "document/text_codec.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace veradin::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (const int value : values) {
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

inline std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline Bytes concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// UTF-8 text as UTF-16 code units, without a byte-order mark.
inline Bytes utf16(std::string_view text, bool bigEndian) {
    Bytes big;
    appendUtf16BigEndian(text, big);
    if (!bigEndian) {
        for (std::size_t i = 0; i + 1 < big.size(); i += 2) {
            std::swap(big[i], big[i + 1]);
        }
    }
    return big;
}

inline Bytes gzipped(const Bytes& bytes) {
    return gzip(bytes).value();
}

} // namespace veradin::test
