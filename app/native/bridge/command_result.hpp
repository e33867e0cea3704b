#pragma once

// What a command gives back: JSON text for the page, or one line of failure text. Bodies
// return a plain value, or Status<value> (a Result<value, Failure>) when they can fail; the value
// is written with a writeResult overload. A later command with a new result type adds one overload
// beside that type (found by argument-dependent lookup).

#include "bridge/failure.hpp"
#include "document/json_form.hpp"
#include "document/json_writer.hpp"
#include "document/model.hpp"
#include "document/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace veradin {

struct JsonText {
    std::string text;
};

using CommandOutcome = Status<JsonText>;

// JSON null, for commands that answer nothing.
struct JsonNull {};

inline void writeResult(JsonWriter& out, JsonNull) {
    out.null();
}
inline void writeResult(JsonWriter& out, bool value) {
    out.boolean(value);
}
inline void writeResult(JsonWriter& out, double value) {
    out.number(value);
}
inline void writeResult(JsonWriter& out, const std::string& text) {
    out.string(text);
}
inline void writeResult(JsonWriter& out, const Project& project) {
    writeJson(out, project);
}
inline void writeResult(JsonWriter& out, const Matrix& matrix) {
    writeJson(out, matrix);
}

template <typename T> void writeResult(JsonWriter& out, const std::optional<T>& value) {
    if (value) {
        writeResult(out, *value);
    } else {
        out.null();
    }
}

template <typename T> void writeResult(JsonWriter& out, const std::vector<T>& items) {
    out.beginArray();
    for (const auto& item : items) {
        writeResult(out, item);
    }
    out.endArray();
}

template <typename T> JsonText toResultJson(const T& value) {
    JsonWriter out;
    writeResult(out, value);
    return JsonText{out.take()};
}

} // namespace veradin
