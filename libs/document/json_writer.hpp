#pragma once

// Writes compact JSON text directly, in the order fields are given. Doubles come out in the
// shortest form that reads back to the same double, whole values with ".0", and non-finite
// values as null.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veradin {

class JsonWriter {
  public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next member's key; the value follows with one of the value calls.
    void key(std::string_view name);

    void string(std::string_view text);
    void number(double value);
    void integer(std::int64_t value);
    void boolean(bool value);
    void null();

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void separate();

    std::string out_;
    bool needComma_ = false;
};

// The shortest text that reads back to the same double ("1.0" for one, null when not finite).
std::string formatJsonDouble(double value);

// An array of `items`, each written by `writeOne(item)`.
template <typename T, typename WriteOne>
void writeArray(JsonWriter& out, const std::vector<T>& items, WriteOne writeOne) {
    out.beginArray();
    for (const auto& item : items) {
        writeOne(item);
    }
    out.endArray();
}

// A position in a list as a plain integer, or null for none.
inline void writeIndex(JsonWriter& out, std::size_t index) {
    out.integer(static_cast<std::int64_t>(index));
}

inline void writeIndex(JsonWriter& out, const std::optional<std::size_t>& index) {
    if (index) {
        writeIndex(out, *index);
    } else {
        out.null();
    }
}

} // namespace veradin
