#include "bridge/command_args.hpp"

#include <fmt/format.h>

namespace veradin {

Result<std::size_t, std::string> decodeVariant(const JsonValue& value,
                                               std::span<const std::string_view> names) {
    if (!value.isString()) {
        return invalidJsonType(value, "a string");
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (value.asString() == names[i]) {
            return i;
        }
    }
    std::string expected;
    if (names.empty()) {
        expected = "no variants";
    } else if (names.size() == 1) {
        expected = fmt::format("`{}`", names[0]);
    } else if (names.size() == 2) {
        expected = fmt::format("`{}` or `{}`", names[0], names[1]);
    } else {
        expected = "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
        }
    }
    return fmt::format("unknown variant `{}`, expected {}", value.asString(), expected);
}

Result<bool, ArgReason> ArgDecoder<bool>::decode(const JsonValue& value) {
    if (!value.isBool()) {
        return ArgReason{invalidJsonType(value, "a boolean")};
    }
    return value.asBool();
}

Result<std::string, ArgReason> ArgDecoder<std::string>::decode(const JsonValue& value) {
    if (!value.isString()) {
        return ArgReason{invalidJsonType(value, "a string")};
    }
    return value.asString();
}

Result<double, ArgReason> ArgDecoder<double>::decode(const JsonValue& value) {
    if (!value.isNumber()) {
        return ArgReason{invalidJsonType(value, "f64")};
    }
    return value.asDouble();
}

Result<ExportKind, ArgReason> ArgDecoder<ExportKind>::decode(const JsonValue& value) {
    static constexpr std::string_view kNames[] = {"csv", "html", "xlsx"};
    static constexpr ExportKind kKinds[] = {ExportKind::csv, ExportKind::html, ExportKind::xlsx};
    auto index = decodeVariant(value, kNames);
    if (!index) {
        return ArgReason{std::move(index).takeError()};
    }
    return kKinds[index.value()];
}

} // namespace veradin
