#pragma once

// A parsed JSON text that keeps every object member in text order, duplicates included,
// so that decoders can refuse a key given twice.

#include "document/result.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veradin {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonMember = std::pair<std::string, JsonValue>;
using JsonObject = std::vector<JsonMember>;

class JsonValue {
  public:
    using Storage = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double,
                                 std::string, JsonArray, JsonObject>;

    JsonValue() : storage_(nullptr) {}
    explicit JsonValue(Storage storage) : storage_(std::move(storage)) {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(storage_); }
    bool isBool() const { return std::holds_alternative<bool>(storage_); }
    bool isString() const { return std::holds_alternative<std::string>(storage_); }
    bool isArray() const { return std::holds_alternative<JsonArray>(storage_); }
    bool isObject() const { return std::holds_alternative<JsonObject>(storage_); }
    bool isNumber() const {
        return std::holds_alternative<std::int64_t>(storage_) ||
               std::holds_alternative<std::uint64_t>(storage_) ||
               std::holds_alternative<double>(storage_);
    }

    bool asBool() const { return std::get<bool>(storage_); }
    const std::string& asString() const { return std::get<std::string>(storage_); }
    const JsonArray& asArray() const { return std::get<JsonArray>(storage_); }
    const JsonObject& asObject() const { return std::get<JsonObject>(storage_); }
    // Any number as a double (integers converted).
    double asDouble() const;

    // The first member with this key, or nullptr.
    const JsonValue* find(std::string_view key) const;

    // How the value is named in "invalid type: {}, expected {}" messages:
    // `string "x"`, `integer `3``, `floating point `1.5``, `boolean `true``, `null`,
    // `map`, `sequence`.
    std::string describe() const;

    const Storage& storage() const { return storage_; }
    // For moving a large part out of a parsed text rather than copying it.
    Storage& storage() { return storage_; }

  private:
    Storage storage_;
};

// Deepest nesting of arrays and objects a JSON text may have; deeper input is refused
// rather than risking the stack.
inline constexpr std::size_t kJsonMaxDepth = 1024;

// Parses one JSON text. Failures are one line of text.
Result<JsonValue, std::string> parseJson(std::string_view text);

} // namespace veradin
