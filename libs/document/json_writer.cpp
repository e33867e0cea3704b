/*
 * Appends JSON text to one string and places the commas itself by means of a single flag,
 * needComma_. Values, keys and opening brackets pass through separate() first, while key() and the
 * bracket calls then set the flag for what comes next. Nesting is not checked, so the caller must
 * pair each begin with its end and give a key before each member's value.
 */
#include "document/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace veradin {

std::string formatJsonDouble(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    // The shortest form of a double needs at most 24 characters, as in -1.7976931348623157e+308,
    // so the conversion cannot run out of room.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    // A whole value with neither point nor exponent still reads as a double: 3 -> 3.0.
    if (text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// For `{"a":1,"b":2}`, the brace clears the flag so "a" gets no comma, the colon clears it again
// for 1, and writing 1 leaves it set so "b" gets one.
void JsonWriter::separate() {
    if (needComma_) {
        out_.push_back(',');
    }
    needComma_ = true;
}

void JsonWriter::beginObject() {
    separate();
    out_.push_back('{');
    needComma_ = false;
}

void JsonWriter::endObject() {
    out_.push_back('}');
    // The closed object is itself an element of its parent, so a following sibling needs a comma
    // even if the object was empty.
    needComma_ = true;
}

void JsonWriter::beginArray() {
    separate();
    out_.push_back('[');
    needComma_ = false;
}

void JsonWriter::endArray() {
    out_.push_back(']');
    needComma_ = true;
}

void JsonWriter::key(std::string_view name) {
    string(name);
    out_.push_back(':');
    needComma_ = false;
}

void JsonWriter::string(std::string_view text) {
    separate();
    static constexpr char hex[] = "0123456789abcdef";
    out_.push_back('"');
    // Most text needs no escape: copy each run of it whole, a byte at a time is slow for
    // the megabytes of a large project.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && ch != '"' && ch != '\\') {
            continue;
        }
        // Flushes the run before this byte; the next run starts just after it. Bytes from 0x80 up
        // never get here, so UTF-8 passes through unchanged.
        out_.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (ch) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        case '\b':
            out_ += "\\b";
            break;
        case '\f':
            out_ += "\\f";
            break;
        default:
            out_ += "\\u00";
            out_.push_back(hex[byte >> 4]);
            out_.push_back(hex[byte & 0xf]);
        }
    }
    out_.append(text.substr(plain));
    out_.push_back('"');
}

void JsonWriter::number(double value) {
    separate();
    out_ += formatJsonDouble(value);
}

void JsonWriter::integer(std::int64_t value) {
    separate();
    out_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

} // namespace veradin
