#include "files/cell_text.hpp"

#include "document/text_codec.hpp"

#include <cstdint>
#include <vector>

namespace veradin {

namespace {

struct CodePoint {
    std::uint32_t value;
    std::size_t length; // bytes it takes in the text
};

// The code point at the start of `text`; a byte that begins no valid sequence reads as
// U+FFFD, one byte long.
CodePoint decodeAt(std::string_view text) {
    if (utf8SequenceLength(text) == 0) {
        return {0xFFFD, 1};
    }
    std::size_t length = 0;
    const std::uint32_t value = decodeUtf8At(text, 0, length);
    return {value, length};
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether `text` begins like the format's escape of a character: _x, four hex digits, _.
bool startsLikeEscape(std::string_view text) {
    return text.size() >= 7 && text[0] == '_' && text[1] == 'x' && isHexDigit(text[2]) &&
           isHexDigit(text[3]) && isHexDigit(text[4]) && isHexDigit(text[5]) && text[6] == '_';
}

std::string escapeOf(std::uint32_t codePoint) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escape = "_x";
    for (int shift = 12; shift >= 0; shift -= 4) {
        escape += kHex[(codePoint >> shift) & 0xFu];
    }
    return escape + "_";
}

// The character at the start of `text` as UTF-8: a byte that begins no valid sequence as
// U+FFFD.
std::string encoded(std::string_view text, const CodePoint& point) {
    if (point.length == 1 && point.value == 0xFFFD) {
        return "\xEF\xBF\xBD";
    }
    return std::string(text.substr(0, point.length));
}

} // namespace

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += decodeAt(text.substr(i)).length) {
        ++count;
    }
    return count;
}

CellText cellText(std::string_view text) {
    CellText out;
    out.text.reserve(text.size());
    // Both limits hold: the format's, in UTF-16 units of the text itself, and the writer's,
    // which counts the characters it is given, escapes included.
    std::size_t units = 0;
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint point = decodeAt(text.substr(i));
        std::string piece;
        if (startsLikeEscape(text.substr(i))) {
            piece = escapeOf('_');
        } else if (point.value == 0 || point.value == 0xFFFE || point.value == 0xFFFF) {
            piece = escapeOf(point.value);
        } else {
            piece = encoded(text.substr(i), point);
        }
        const std::size_t pieceUnits = point.value > 0xFFFF ? 2 : 1;
        const std::size_t pieceCharacters = characterCount(piece);
        if (units + pieceUnits > kCellTextLimit || written + pieceCharacters > kCellTextLimit) {
            out.cut = true;
            break;
        }
        units += pieceUnits;
        written += pieceCharacters;
        out.text += piece;
        i += point.length;
    }
    return out;
}

std::string headerFooterText(std::string_view text, std::size_t limit) {
    std::vector<std::string> pieces; // one per character of the section, "&&" counting two
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint point = decodeAt(text.substr(i));
        if (point.value == '&') {
            pieces.emplace_back("&&");
        } else if (point.value < 0x20 || point.value == 0x7F) {
            pieces.emplace_back(" ");
        } else {
            pieces.push_back(encoded(text.substr(i), point));
        }
        characters += pieces.back() == "&&" ? 2 : 1;
        i += point.length;
    }
    const bool cut = characters > limit;
    // Room for the ellipsis.
    while (cut && !pieces.empty() && characters + 1 > limit) {
        characters -= pieces.back() == "&&" ? 2 : 1;
        pieces.pop_back();
    }
    std::string out;
    for (const std::string& piece : pieces) {
        out += piece;
    }
    if (cut && limit > 0) {
        out += "\u2026";
    }
    return out;
}

} // namespace veradin
