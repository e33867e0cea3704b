#pragma once

// Texts as the spreadsheet writer must hand them over so that a reader of the workbook gets
// back exactly the project's text, within the limits of the format.

#include <cstddef>
#include <string>
#include <string_view>

namespace veradin {

// The most characters a cell holds, counted as UTF-16 code units as the format counts them.
inline constexpr std::size_t kCellTextLimit = 32767;

struct CellText {
    std::string text; // escaped for the writer
    bool cut = false; // the text was longer than a cell holds and lost its end
};

// `text` (UTF-8) for a text cell: a run that reads as one of the format's own escapes
// ("_x0041_") has its underscore escaped so that it stays literal, and NUL, U+FFFE and
// U+FFFF, which the file's XML cannot carry, are escaped; the writer escapes the other
// control characters itself. A text longer than a cell holds is cut at a character boundary.
CellText cellText(std::string_view text);

// `text` for a page header or footer section: "&" doubled (it starts the format's codes),
// line breaks and other control characters as spaces, and cut with an ellipsis to at most
// `limit` characters.
std::string headerFooterText(std::string_view text, std::size_t limit);

// The number of characters (code points) of UTF-8 `text`, as the writer counts them.
std::size_t characterCount(std::string_view text);

} // namespace veradin
