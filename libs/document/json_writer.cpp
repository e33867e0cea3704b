#include "document/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace veradin {

std::string formatJsonDouble(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    // A whole value with neither point nor exponent still reads as a double: 3 -> 3.0.
    if (text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return text;
}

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
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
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
            if (byte < 0x20) {
                out_ += "\\u00";
                out_.push_back(hex[byte >> 4]);
                out_.push_back(hex[byte & 0xf]);
            } else {
                out_.push_back(ch);
            }
        }
    }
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
