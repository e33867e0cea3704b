#pragma once

// Strict reading of JSON objects into records, shared by the project's JSON form and the
// commands' own argument records: members in text order, a known key given twice refused,
// unknown keys skipped, then the first missing required key (in record order) refused.

#include "document/json_value.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veradin {

// Why a value does not decode, or nothing when it does.
using JsonFailure = std::optional<std::string>;
// Decodes one value into a target it holds by reference.
using JsonDecode = std::function<JsonFailure(const JsonValue&)>;

struct JsonField {
    std::string_view key;
    JsonDecode decode;
    bool required = true;
};

// "invalid type: {}, expected {}" for a value of the wrong JSON type.
std::string invalidJsonType(const JsonValue& value, std::string_view expected);

// Reads the object `value` field by field; `structName` names it when it is no object.
JsonFailure readJsonStruct(const JsonValue& value, std::string_view structName,
                           std::span<const JsonField> fields);

// A string into `target`.
JsonDecode decodeText(std::string& target);

// An array into `target`, each item by `readItem`; the first failure stops it.
template <typename T>
JsonDecode decodeList(std::vector<T>& target,
                      std::function<JsonFailure(const JsonValue&, T&)> readItem) {
    return [&target, readItem](const JsonValue& value) -> JsonFailure {
        if (!value.isArray()) {
            return invalidJsonType(value, "a sequence");
        }
        target.clear();
        target.reserve(value.asArray().size());
        for (const auto& item : value.asArray()) {
            T decoded{};
            if (auto failure = readItem(item, decoded)) {
                return failure;
            }
            target.push_back(std::move(decoded));
        }
        return std::nullopt;
    };
}

} // namespace veradin
