#include "commands/workbook_args.hpp"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <span>

namespace veradin {

namespace {

using Reason = std::optional<std::string>;
using Read = std::function<Reason(const JsonValue&)>;

struct Member {
    std::string_view key;
    Read read;
    bool required = true;
};

// An object's members by key, as the other argument decoders read them: a key given twice
// refused, unknown keys skipped, a missing required one refused.
Reason readObject(const JsonValue& value, std::string_view name, std::span<const Member> members) {
    if (!value.isObject()) {
        return invalidTypeReason(value, fmt::format("struct {}", name));
    }
    std::vector<bool> seen(members.size(), false);
    for (const auto& [key, member] : value.asObject()) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].key != key) {
                continue;
            }
            if (seen[i]) {
                return fmt::format("duplicate field `{}`", key);
            }
            seen[i] = true;
            if (auto reason = members[i].read(member)) {
                return reason;
            }
            break;
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (!seen[i] && members[i].required) {
            return fmt::format("missing field `{}`", members[i].key);
        }
    }
    return std::nullopt;
}

Read text(std::string& target) {
    return [&target](const JsonValue& value) -> Reason {
        if (!value.isString()) {
            return invalidTypeReason(value, "a string");
        }
        target = value.asString();
        return std::nullopt;
    };
}

template <typename T>
Read list(std::vector<T>& target, std::function<Reason(const JsonValue&, T&)> readItem) {
    return [&target, readItem](const JsonValue& value) -> Reason {
        if (!value.isArray()) {
            return invalidTypeReason(value, "a sequence");
        }
        target.clear();
        target.reserve(value.asArray().size());
        for (const JsonValue& item : value.asArray()) {
            T decoded{};
            if (auto reason = readItem(item, decoded)) {
                return reason;
            }
            target.push_back(std::move(decoded));
        }
        return std::nullopt;
    };
}

Reason readText(const JsonValue& value, std::string& target) {
    return text(target)(value);
}

// A number, or null for none; a number that is not finite is none too.
Reason readNumber(const JsonValue& value, std::optional<double>& target) {
    if (value.isNull()) {
        target.reset();
        return std::nullopt;
    }
    if (!value.isNumber()) {
        return invalidTypeReason(value, "f64 or null");
    }
    const double number = value.asDouble();
    target = std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    return std::nullopt;
}

Read numbers(ScoreList& target) {
    return list<std::optional<double>>(target, readNumber);
}

// "#rgb" or "#rrggbb".
Reason readRgb(const JsonValue& value, Rgb& target) {
    if (!value.isString()) {
        return invalidTypeReason(value, "a colour");
    }
    const std::string& colour = value.asString();
    std::string digits = colour.size() > 1 && colour[0] == '#' ? colour.substr(1) : "";
    if (digits.size() == 3) {
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    }
    if (digits.size() != 6 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return fmt::format("invalid value: string \"{}\", expected a colour #rgb or #rrggbb",
                           colour);
    }
    target = static_cast<Rgb>(std::stoul(digits, nullptr, 16));
    return std::nullopt;
}

Reason readColours(const JsonValue& value, RatingColours& target) {
    std::vector<Member> members;
    for (std::size_t i = 0; i < kRatingColourKeys.size(); ++i) {
        CellColours& colours = target[i];
        members.push_back(
            Member{kRatingColourKeys[i], [&colours](const JsonValue& pair) {
                       const Member parts[] = {
                           {"fill", [&](const JsonValue& v) { return readRgb(v, colours.fill); }},
                           {"text", [&](const JsonValue& v) { return readRgb(v, colours.text); }}};
                       return readObject(pair, "CellColours", parts);
                   }});
    }
    return readObject(value, "RatingColours", members);
}

Reason readRow(const JsonValue& value, SheetRow& row) {
    const Member members[] = {
        {"label", text(row.label)},
        {"cells", list<std::string>(row.cells, readText)},
        {"credibility", text(row.credibility)},
        {"relevance", text(row.relevance)},
        {"flag", text(row.flag)},
    };
    return readObject(value, "SheetRow", members);
}

Reason readScores(const JsonValue& value, std::optional<SheetScores>& target) {
    if (value.isNull()) {
        target.reset();
        return std::nullopt;
    }
    SheetScores scores;
    const Member members[] = {
        {"db", numbers(scores.db)},
        {"legacy", numbers(scores.legacy)},
        {"weighted",
         [&scores](const JsonValue& v) -> Reason {
             if (v.isNull()) {
                 scores.weighted.reset();
                 return std::nullopt;
             }
             scores.weighted.emplace();
             return numbers(*scores.weighted)(v);
         },
         false},
        {"diagnosticity", numbers(scores.diagnosticity)},
    };
    if (auto reason = readObject(value, "SheetScores", members)) {
        return reason;
    }
    target = std::move(scores);
    return std::nullopt;
}

// A position in a list: a whole number from 0.
Reason readIndex(const JsonValue& value, std::size_t& target) {
    const double number = value.isNumber() ? value.asDouble() : -1;
    if (!(number >= 0 && number < 1e15 && std::floor(number) == number)) {
        return invalidTypeReason(value, "usize");
    }
    target = static_cast<std::size_t>(number);
    return std::nullopt;
}

Reason readSheet(const JsonValue& value, Sheet& sheet) {
    const Member members[] = {
        {"matrixName", text(sheet.matrixName)},
        {"hypotheses", list<std::string>(sheet.hypotheses, readText)},
        {"widths", numbers(sheet.widths), false},
        {"rows", list<SheetRow>(sheet.rows, readRow)},
        {"scoreValues", [&sheet](const JsonValue& v) { return readScores(v, sheet.scores); },
         false},
    };
    return readObject(value, "Sheet", members);
}

} // namespace

Result<Workbook, ArgReason> ArgDecoder<Workbook>::decode(const JsonValue& value) {
    Workbook workbook;
    const Member members[] = {
        {"title", text(workbook.title)},
        {"classification", text(workbook.classification)},
        {"colours", [&workbook](const JsonValue& v) { return readColours(v, workbook.colours); }},
        {"sheets", list<Sheet>(workbook.sheets, readSheet)},
        {"active", [&workbook](const JsonValue& v) { return readIndex(v, workbook.active); },
         false},
    };
    if (auto reason = readObject(value, "Workbook", members)) {
        return ArgReason{std::move(*reason)};
    }
    return workbook;
}

} // namespace veradin
