#include "document/quote_text.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace veradin {

namespace {

// Printable follows the common reading of the Unicode tables: everything but controls,
// format characters, surrogates, private use, unassigned code points, line and paragraph
// separators, and spaces other than U+0020. Combining marks are the M categories.
bool needsEscape(UChar32 c) {
    switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
        return true;
    case U_SPACE_SEPARATOR:
        return c != 0x20;
    default:
        return false;
    }
}

} // namespace

std::string quoteText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            // Not valid UTF-8: say so visibly rather than pass broken bytes on.
            out += "\\u{fffd}";
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case 0:
            out += "\\0";
            break;
        default:
            if (needsEscape(c)) {
                out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
            } else {
                out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
            }
        }
    }
    out.push_back('"');
    return out;
}

} // namespace veradin
