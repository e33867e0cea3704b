#include "document/text_codec.hpp"

#include <cstring>
#include <fmt/format.h>

namespace veradin {

namespace {

// Continuation bytes have the form 10xxxxxx, so only the top two bits are compared.
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

std::string invalidSequence(std::size_t length, std::size_t index) {
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", length, index);
}

std::string incompleteSequence(std::size_t index) {
    return fmt::format("incomplete utf-8 byte sequence from index {}", index);
}

// Writes the UTF-8 form of a Unicode scalar value at `cursor`; gives the end of it.
unsigned char* putUtf8(std::uint32_t codePoint, unsigned char* cursor) {
    // Captures `cursor` by reference, so each byte put moves the pointer that is returned at the
    // end.
    const auto put = [&cursor](std::uint32_t byte) {
        *cursor++ = static_cast<unsigned char>(byte);
    };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        // U+1F600 gives F0 9F 98 80: the top three bits go into the lead, then six bits into each
        // byte that follows.
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
    return cursor;
}

} // namespace

std::uint32_t decodeUtf8At(std::string_view text, std::size_t index, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    std::uint32_t codePoint = 0;
    if (lead < 0xE0) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead < 0xF0) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else {
        length = 4;
        codePoint = lead & 0x07u;
    }
    for (std::size_t k = 1; k < length && index + k < text.size(); ++k) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[index + k]) & 0x3Fu);
    }
    return codePoint;
}

std::optional<std::string> utf8Error(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII are the common case; check eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t block;
            // Copied with memcpy because `data + i` need not be aligned for a 64-bit read.
            std::memcpy(&block, data + i, 8);
            // A set top bit in any of the eight bytes means that the block is not pure ASCII. The
            // code below then steps over its leading ASCII bytes one at a time.
            if (block & 0x8080808080808080ull) {
                break;
            }
            i += 8;
        }
        // The block loop can stop exactly at the end, where reading data[i] would go past the
        // input.
        if (i >= size) {
            break;
        }
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of an invalid sequence is the longest prefix of a valid one, at least 1;
        // running out of input while the prefix is still valid makes it incomplete.
        std::size_t width = 0;
        // C0 and C1 are left out because they could only start overlong forms, and F5 and above
        // because they would exceed U+10FFFF. Those and stray continuation bytes end as an invalid
        // sequence of one byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            width = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            width = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            width = 4;
        } else {
            return invalidSequence(1, i);
        }
        if (i + 1 >= size) {
            return incompleteSequence(i);
        }
        const unsigned char second = data[i + 1];
        bool secondOk = false;
        // Four leads narrow the second byte. After E0 and F0 a smaller one would be an overlong
        // form, after ED a larger one would be a surrogate, and after F4 a larger one would exceed
        // U+10FFFF.
        switch (lead) {
        case 0xE0:
            secondOk = second >= 0xA0 && second <= 0xBF;
            break;
        case 0xED:
            secondOk = second >= 0x80 && second <= 0x9F;
            break;
        case 0xF0:
            secondOk = second >= 0x90 && second <= 0xBF;
            break;
        case 0xF4:
            secondOk = second >= 0x80 && second <= 0x8F;
            break;
        default:
            secondOk = isContinuation(second);
            break;
        }
        if (!secondOk) {
            return invalidSequence(1, i);
        }
        for (std::size_t k = 2; k < width; ++k) {
            if (i + k >= size) {
                return incompleteSequence(i);
            }
            if (!isContinuation(data[i + k])) {
                // The k bytes before this one were a valid prefix, so E2 82 41 is reported with
                // length 2. If the input stopped after E2 82, it would be incomplete instead.
                return invalidSequence(k, i);
            }
        }
        i += width;
    }
    return std::nullopt;
}

std::size_t utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // The width is only a guess from the lead: 0x80 to 0xC1 get 2 and 0xF5 and above get 4, though
    // neither can start a sequence. utf8Error on just those bytes rejects them.
    const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (bytes.size() < width || utf8Error(bytes.substr(0, width))) {
        return 0;
    }
    return width;
}

std::optional<std::string> decodeUtf16(std::span<const std::uint8_t> bytes, ByteOrder order) {
    const std::size_t units = bytes.size() / 2;
    // The byte of a unit that holds its low bits, and the other.
    const std::size_t lowByte = order == ByteOrder::bigEndian ? 1 : 0;
    const std::size_t highByte = 1 - lowByte;
    const auto unitAt = [&](std::size_t k) -> std::uint32_t {
        return std::uint32_t{bytes[2 * k + highByte]} << 8 | bytes[2 * k + lowByte];
    };
    const auto isHigh = [](std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };

    // Markup is ASCII, so the text is mostly runs of units below 0x80: four of them at a time
    // are eight bytes with none of these bits set.
    constexpr std::size_t kBlockUnits = 4;
    std::uint8_t notAscii[2 * kBlockUnits];
    for (std::size_t j = 0; j < kBlockUnits; ++j) {
        // The mask is laid out byte by byte in the order of the text and then copied like the
        // text, so the test works whatever the byte order of the machine. For big-endian input the
        // bytes are FF 80 repeated.
        notAscii[2 * j + lowByte] = 0x80;
        notAscii[2 * j + highByte] = 0xFF;
    }
    std::uint64_t notAsciiBits = 0;
    std::memcpy(&notAsciiBits, notAscii, sizeof notAsciiBits);
    const auto asciiBlockAt = [&](std::size_t k) {
        // Near the end fewer than four units may be left; they are handled one by one.
        if (k + kBlockUnits > units) {
            return false;
        }
        std::uint64_t block = 0;
        std::memcpy(&block, bytes.data() + 2 * k, sizeof block);
        return (block & notAsciiBits) == 0;
    };

    // First the surrogates checked and the exact length counted, so that the text is then
    // written in place: a document's text runs to megabytes, and appending a character at a
    // time costs more than the decoding.
    std::size_t length = 0;
    for (std::size_t k = 0; k < units; ++k) {
        if (asciiBlockAt(k)) {
            length += kBlockUnits;
            // Three and not four, because the loop's own ++k adds the last step.
            k += kBlockUnits - 1;
            continue;
        }
        const std::uint32_t unit = unitAt(k);
        if (isHigh(unit)) {
            // A high surrogate at the very end or without a low one after it fails the whole text;
            // nothing is replaced or skipped.
            if (k + 1 >= units || !isLow(unitAt(k + 1))) {
                return std::nullopt;
            }
            ++k;
            // A pair stands for a code point from U+10000 up, which takes four bytes in UTF-8.
            length += 4;
        } else if (isLow(unit)) {
            return std::nullopt;
        } else {
            length += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
    }

    // The second pass writes without bounds checks, so both passes must classify units alike. If
    // the count above fell short, the cursor would run past the end of the string.
    std::string out(length, '\0');
    auto* cursor = reinterpret_cast<unsigned char*>(out.data());
    for (std::size_t k = 0; k < units; ++k) {
        if (asciiBlockAt(k)) {
            for (std::size_t j = 0; j < kBlockUnits; ++j) {
                *cursor++ = bytes[2 * (k + j) + lowByte];
            }
            k += kBlockUnits - 1;
            continue;
        }
        std::uint32_t codePoint = unitAt(k);
        if (isHigh(codePoint)) {
            // The partner needs no check, as the first pass has found it. D83D DE00 gives 0x10000
            // + 0xF400 + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (unitAt(++k) - 0xDC00);
        }
        cursor = putUtf8(codePoint, cursor);
    }
    return out;
}

void appendUtf16BigEndian(std::string_view text, std::vector<std::uint8_t>& out) {
    // Every UTF-8 byte gives at most two bytes of UTF-16, so one allocation is enough.
    const std::size_t start = out.size();
    out.resize(start + 2 * text.size());
    std::uint8_t* cursor = out.data() + start;
    const auto putUnit = [&cursor](std::uint32_t unit) {
        cursor[0] = static_cast<std::uint8_t>(unit >> 8);
        cursor[1] = static_cast<std::uint8_t>(unit & 0xFF);
        cursor += 2;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            cursor[0] = 0;
            cursor[1] = byte;
            cursor += 2;
            ++i;
            continue;
        }
        std::size_t length = 0;
        const std::uint32_t codePoint = decodeUtf8At(text, i, length);
        i += length;
        if (codePoint >= 0x10000) {
            const std::uint32_t offset = codePoint - 0x10000;
            putUnit(0xD800 + (offset >> 10));
            putUnit(0xDC00 + (offset & 0x3FF));
        } else {
            putUnit(codePoint);
        }
    }
    out.resize(static_cast<std::size_t>(cursor - out.data()));
}

void appendUtf8(std::uint32_t codePoint, std::string& out) {
    // Four bytes are the longest form putUtf8 writes.
    unsigned char bytes[4];
    const unsigned char* end = putUtf8(codePoint, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
}

bool isUnicodeWhitespace(std::uint32_t codePoint) {
    switch (codePoint) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // The range stops at U+200A, so the zero-width space U+200B does not count, nor does
        // U+FEFF.
        return codePoint >= 0x2000 && codePoint <= 0x200A;
    }
}

std::string_view trimUnicodeWhitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!isUnicodeWhitespace(decodeUtf8At(text, begin, length))) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && isContinuation(static_cast<unsigned char>(text[start]))) {
            --start;
        }
        std::size_t length = 0;
        if (!isUnicodeWhitespace(decodeUtf8At(text, start, length))) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace veradin
