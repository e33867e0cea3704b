#include "document/json_fields.hpp"

#include <fmt/format.h>

namespace veradin {

std::string invalidJsonType(const JsonValue& value, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", value.describe(), expected);
}

JsonFailure readJsonStruct(const JsonValue& value, std::string_view structName,
                           std::span<const JsonField> fields) {
    if (!value.isObject()) {
        return invalidJsonType(value, fmt::format("struct {}", structName));
    }
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, member] : value.asObject()) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != key) {
                continue;
            }
            if (seen[i]) {
                return fmt::format("duplicate field `{}`", key);
            }
            seen[i] = true;
            if (auto failure = fields[i].decode(member)) {
                return failure;
            }
            break;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i] && fields[i].required) {
            return fmt::format("missing field `{}`", fields[i].key);
        }
    }
    return std::nullopt;
}

JsonDecode decodeText(std::string& target) {
    return [&target](const JsonValue& value) -> JsonFailure {
        if (!value.isString()) {
            return invalidJsonType(value, "a string");
        }
        target = value.asString();
        return std::nullopt;
    };
}

} // namespace veradin
