#pragma once

// Decoding a command's arguments: each argument type has an ArgDecoder that turns the JSON
// value under its key into the type, or fails with the JSON reader's reason ("invalid type:
// string \"yes\", expected a boolean"). The bridge wraps reasons into the command messages.
// A later command with a new argument type adds one specialisation here.

#include "document/json_fields.hpp"
#include "document/json_form.hpp"
#include "document/json_value.hpp"
#include "document/model.hpp"
#include "document/result.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veradin {

// Why a value does not decode; a type of its own so that text arguments can decode too.
struct ArgReason {
    std::string text;
};

// Decodes one of a fixed set of names into its index: "unknown variant `{}`, expected {}"
// (the expectation listing the names) for a text that is none of them.
Result<std::size_t, std::string> decodeVariant(const JsonValue& value,
                                               std::span<const std::string_view> names);

template <typename T> Result<T, ArgReason> rewrap(Result<T, std::string> result) {
    if (!result) {
        return ArgReason{std::move(result).takeError()};
    }
    return std::move(result).value();
}

template <typename T> struct ArgDecoder; // one specialisation per argument type

template <> struct ArgDecoder<bool> {
    static constexpr bool required = true;
    static Result<bool, ArgReason> decode(const JsonValue& value);
};

template <> struct ArgDecoder<std::string> {
    static constexpr bool required = true;
    static Result<std::string, ArgReason> decode(const JsonValue& value);
};

template <> struct ArgDecoder<double> {
    static constexpr bool required = true;
    static Result<double, ArgReason> decode(const JsonValue& value);
};

template <> struct ArgDecoder<Project> {
    static constexpr bool required = true;
    static Result<Project, ArgReason> decode(const JsonValue& value) {
        return rewrap(projectFromJson(value));
    }
};

template <> struct ArgDecoder<Matrix> {
    static constexpr bool required = true;
    static Result<Matrix, ArgReason> decode(const JsonValue& value) {
        return rewrap(matrixFromJson(value));
    }
};

// What an export is written as; the text of a kind is also its file extension.
enum class ExportKind { csv, html, xlsx };

template <> struct ArgDecoder<ExportKind> {
    static constexpr bool required = true;
    static Result<ExportKind, ArgReason> decode(const JsonValue& value);
};

// A list of values of one type; the first that does not decode names its position.
template <typename T> struct ArgDecoder<std::vector<T>> {
    static constexpr bool required = true;
    static Result<std::vector<T>, ArgReason> decode(const JsonValue& value) {
        if (!value.isArray()) {
            return ArgReason{invalidJsonType(value, "a sequence")};
        }
        std::vector<T> items;
        for (const JsonValue& item : value.asArray()) {
            auto decoded = ArgDecoder<T>::decode(item);
            if (!decoded) {
                return ArgReason{
                    fmt::format("item {}: {}", items.size(), std::move(decoded).takeError().text)};
            }
            items.push_back(std::move(decoded).value());
        }
        return items;
    }
};

// An argument that may be left out or given as null.
template <typename T> struct ArgDecoder<std::optional<T>> {
    static constexpr bool required = false;
    static Result<std::optional<T>, ArgReason> decode(const JsonValue& value) {
        if (value.isNull()) {
            return std::optional<T>{};
        }
        auto inner = ArgDecoder<T>::decode(value);
        if (!inner) {
            return std::move(inner).takeError();
        }
        return std::optional<T>{std::move(inner).value()};
    }
};

} // namespace veradin
