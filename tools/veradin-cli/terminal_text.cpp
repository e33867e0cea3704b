#include "terminal_text.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace veradin::cli {

std::string formatDecibans(double value) {
    if (!std::isfinite(value)) {
        return "";
    }
    const double magnitude = std::fabs(value);
    std::string digits;
    if (magnitude >= 1e21) {
        digits = fmt::format("{}", magnitude);
    } else if (const double quarters = magnitude * 4;
               quarters < 1e15 && std::fmod(quarters, 2) == 1) {
        // A double lies exactly halfway between two tenths only when it is an odd number of
        // quarters; fixed-point formatting would round that half to even, the window away
        // from zero. Every other value is formatted exactly and rounded to the nearer tenth.
        const auto odd = static_cast<std::int64_t>(quarters);
        const std::int64_t tenths = (5 * odd + 1) / 2;
        digits = fmt::format("{}.{}", tenths / 10, tenths % 10);
    } else {
        digits = fmt::format("{:.1f}", magnitude);
    }
    // A value that rounds to zero is written "0.0", never "-0.0".
    return value < 0 && digits != "0.0" ? "-" + digits : digits;
}

std::string formatPlainNumber(double value) {
    if (!std::isfinite(value)) {
        return "";
    }
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        return fmt::format("{}", static_cast<std::int64_t>(value));
    }
    return fmt::format("{}", value);
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C1 controls are U+0080 to U+009F: 0xC2 followed by 0x80 to 0x9F in UTF-8.
        const bool c1 = byte == 0xc2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if (byte < 0x20 || byte == 0x7f || c1) {
            out += ' ';
            i += c1 ? 1 : 0;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Style::heading(std::string_view text) const {
    return colour ? fmt::format("\x1b[1m{}\x1b[0m", text) : std::string(text);
}

bool colourWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    return ::isatty(STDOUT_FILENO) == 1 && (noColour == nullptr || *noColour == '\0');
}

namespace {

// Columns a text takes: one per character (UTF-8 continuation bytes do not count).
std::size_t columnsOf(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    }
    return count;
}

} // namespace

std::string TextTable::render(std::size_t indent) const {
    std::vector<std::size_t> widths(columns_.size(), 0);
    auto measure = [&](std::size_t column, const std::string& text) {
        widths[column] = std::max(widths[column], columnsOf(text));
    };
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        measure(c, columns_[c].heading);
        for (const auto& row : rows_) {
            measure(c, row[c]);
        }
    }
    std::string out;
    auto line = [&](auto cellOf) {
        std::string text(indent, ' ');
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const std::string& cell = cellOf(c);
            const std::size_t pad = widths[c] - columnsOf(cell);
            const bool last = c + 1 == columns_.size();
            if (columns_[c].align == Align::right) {
                text.append(pad, ' ');
                text += cell;
            } else {
                text += cell;
                text.append(last ? 0 : pad, ' ');
            }
            text += last ? "" : "  ";
        }
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        out += text + '\n';
    };
    line([&](std::size_t c) -> const std::string& { return columns_[c].heading; });
    for (const auto& row : rows_) {
        line([&](std::size_t c) -> const std::string& { return row[c]; });
    }
    return out;
}

} // namespace veradin::cli
