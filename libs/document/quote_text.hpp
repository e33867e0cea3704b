#pragma once

#include <string>
#include <string_view>

namespace veradin {

// Quotes a user's text for a message: between double quotes, with escapes for quotes,
// backslashes, tab, line feed, carriage return and NUL, and \u{hex} for every character
// that is not printable or is a combining mark. Input is UTF-8.
std::string quoteText(std::string_view text);

} // namespace veradin
