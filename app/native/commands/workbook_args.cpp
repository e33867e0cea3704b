#include "commands/workbook_args.hpp"

#include "document/json_fields.hpp"

#include <fmt/format.h>

#include <cmath>

namespace veradin {

namespace {

using Reason = JsonFailure;
using Read = JsonDecode;
using Member = JsonField;

Reason readText(const JsonValue& value, std::string& target) {
    return decodeText(target)(value);
}

// A number, or null for none; a number that is not finite is none too.
Reason readNumber(const JsonValue& value, std::optional<double>& target) {
    if (value.isNull()) {
        target.reset();
        return std::nullopt;
    }
    if (!value.isNumber()) {
        return invalidJsonType(value, "f64 or null");
    }
    const double number = value.asDouble();
    target = std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    return std::nullopt;
}

Read numbers(ScoreList& target) {
    return decodeList<std::optional<double>>(target, readNumber);
}

// "#rgb" or "#rrggbb".
Reason readRgb(const JsonValue& value, Rgb& target) {
    if (!value.isString()) {
        return invalidJsonType(value, "a colour");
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
                       return readJsonStruct(pair, "CellColours", parts);
                   }});
    }
    return readJsonStruct(value, "RatingColours", members);
}

Reason readRow(const JsonValue& value, SheetRow& row) {
    const Member members[] = {
        {"label", decodeText(row.label)},
        {"cells", decodeList<std::string>(row.cells, readText)},
        {"credibility", decodeText(row.credibility)},
        {"relevance", decodeText(row.relevance)},
        {"flag", decodeText(row.flag)},
    };
    return readJsonStruct(value, "SheetRow", members);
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
    if (auto reason = readJsonStruct(value, "SheetScores", members)) {
        return reason;
    }
    target = std::move(scores);
    return std::nullopt;
}

// A position in a list: a whole number from 0.
Reason readIndex(const JsonValue& value, std::size_t& target) {
    const double number = value.isNumber() ? value.asDouble() : -1;
    if (!(number >= 0 && number < 1e15 && std::floor(number) == number)) {
        return invalidJsonType(value, "usize");
    }
    target = static_cast<std::size_t>(number);
    return std::nullopt;
}

Reason readSheet(const JsonValue& value, Sheet& sheet) {
    const Member members[] = {
        {"matrixName", decodeText(sheet.matrixName)},
        {"hypotheses", decodeList<std::string>(sheet.hypotheses, readText)},
        {"widths", numbers(sheet.widths), false},
        {"rows", decodeList<SheetRow>(sheet.rows, readRow)},
        {"scoreValues", [&sheet](const JsonValue& v) { return readScores(v, sheet.scores); },
         false},
    };
    return readJsonStruct(value, "Sheet", members);
}

} // namespace

Result<Workbook, ArgReason> ArgDecoder<Workbook>::decode(const JsonValue& value) {
    Workbook workbook;
    const Member members[] = {
        {"title", decodeText(workbook.title)},
        {"classification", decodeText(workbook.classification)},
        {"colours", [&workbook](const JsonValue& v) { return readColours(v, workbook.colours); }},
        {"sheets", decodeList<Sheet>(workbook.sheets, readSheet)},
        {"active", [&workbook](const JsonValue& v) { return readIndex(v, workbook.active); },
         false},
    };
    if (auto reason = readJsonStruct(value, "Workbook", members)) {
        return ArgReason{std::move(*reason)};
    }
    return workbook;
}

} // namespace veradin
