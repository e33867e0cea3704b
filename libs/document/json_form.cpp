#include "document/json_form.hpp"

#include "document/json_fields.hpp"

#include <fmt/format.h>

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace veradin {

// ---- native to page ------------------------------------------------------------------------

namespace {

// Attributes become an array of pairs, such as [["id","7"]], and not an object, which keeps their
// order and allows a repeated name.
void writeAttributes(JsonWriter& out, const std::vector<Attribute>& attributes) {
    out.beginArray();
    for (const auto& attribute : attributes) {
        out.beginArray();
        out.string(attribute.name);
        out.string(attribute.value);
        out.endArray();
    }
    out.endArray();
}

// Declared ahead because elements and their child nodes write each other recursively.
void writeRawElement(JsonWriter& out, const RawElement& element);

// Each child is wrapped in an object whose single key tells text from element, so mixed content
// keeps its order: [{"text":"a"},{"element":{...}}].
void writeRawNodes(JsonWriter& out, const std::vector<RawNode>& children) {
    out.beginArray();
    for (const auto& child : children) {
        out.beginObject();
        if (child.isText()) {
            out.key("text");
            out.string(child.text());
        } else {
            out.key("element");
            writeRawElement(out, child.element());
        }
        out.endObject();
    }
    out.endArray();
}

void writeRawElement(JsonWriter& out, const RawElement& element) {
    out.beginObject();
    out.key("name");
    out.string(element.name);
    out.key("attributes");
    writeAttributes(out, element.attributes);
    out.key("children");
    writeRawNodes(out, element.children);
    out.endObject();
}

// These entries are always elements, so they are written bare, without the wrapper that child
// nodes get.
void writeExtra(JsonWriter& out, const std::vector<RawElement>& extra) {
    out.beginArray();
    for (const auto& element : extra) {
        writeRawElement(out, element);
    }
    out.endArray();
}

void writeText(JsonWriter& out, std::string_view key, const std::string& text) {
    out.key(key);
    out.string(text);
}

// Absent when there is none, so that a record without one reads as before.
void writeIdentity(JsonWriter& out, const std::string& id) {
    if (!id.empty()) {
        writeText(out, "id", id);
    }
}

void writeColumn(JsonWriter& out, const Column& column) {
    out.beginObject();
    out.key("attributes");
    writeAttributes(out, column.attributes);
    writeText(out, "width", column.width);
    out.key("extra");
    writeExtra(out, column.extra);
    out.endObject();
}

void writeHypothesis(JsonWriter& out, const Hypothesis& hypothesis) {
    out.beginObject();
    out.key("attributes");
    writeAttributes(out, hypothesis.attributes);
    writeText(out, "name", hypothesis.name);
    out.key("extra");
    writeExtra(out, hypothesis.extra);
    writeIdentity(out, hypothesis.id);
    out.endObject();
}

void writeEvidence(JsonWriter& out, const Evidence& row) {
    out.beginObject();
    out.key("attributes");
    writeAttributes(out, row.attributes);
    writeText(out, "number", row.number);
    writeText(out, "code", row.code);
    writeText(out, "name", row.name);
    writeText(out, "date", row.date);
    writeText(out, "time", row.time);
    writeText(out, "link", row.link);
    writeText(out, "notes", row.notes);
    writeText(out, "type", row.type);
    out.key("credibility");
    out.string(gradeName(row.credibility));
    out.key("relevance");
    out.string(gradeName(row.relevance));
    out.key("flag");
    out.string(flagName(row.flag));
    // Only on an indicator: every other row keeps the form it has always had.
    if (row.indicator) {
        out.key("indicator");
        out.boolean(true);
    }
    out.key("values");
    out.beginArray();
    for (const auto& value : row.values) {
        writeCellValue(out, value);
    }
    out.endArray();
    out.key("extra");
    writeExtra(out, row.extra);
    writeIdentity(out, row.id);
    out.endObject();
}

} // namespace

void writeCellValue(JsonWriter& out, const CellValue& value) {
    if (value) {
        out.string(ratingName(*value));
    } else {
        out.null();
    }
}

void writeJson(JsonWriter& out, const Matrix& matrix) {
    out.beginObject();
    out.key("attributes");
    writeAttributes(out, matrix.attributes);
    writeText(out, "name", matrix.name);
    writeText(out, "sort", matrix.sort);
    writeText(out, "colorScheme", matrix.colorScheme);
    // The key is written even when there are no custom colours; null then stands for their
    // absence.
    out.key("customColors");
    if (matrix.customColors) {
        writeRawElement(out, *matrix.customColors);
    } else {
        out.null();
    }
    out.key("columns");
    out.beginArray();
    for (const auto& column : matrix.columns) {
        writeColumn(out, column);
    }
    out.endArray();
    out.key("hypotheses");
    out.beginArray();
    for (const auto& hypothesis : matrix.hypotheses) {
        writeHypothesis(out, hypothesis);
    }
    out.endArray();
    out.key("evidence");
    out.beginArray();
    for (const auto& row : matrix.evidence) {
        writeEvidence(out, row);
    }
    out.endArray();
    out.key("ratingsQuestion");
    out.string(ratingsQuestionName(matrix.ratingsQuestion));
    // Kept under keys of their own, apart from the matrix's general attributes and extra elements,
    // so that reading puts each back in the field it came from.
    out.key("veradinAttributes");
    writeAttributes(out, matrix.veradinAttributes);
    out.key("veradinExtra");
    writeExtra(out, matrix.veradinExtra);
    out.key("extra");
    writeExtra(out, matrix.extra);
    out.endObject();
}

// Matrices go through the overload above, so a matrix has the same form inside a project as on its
// own.
void writeJson(JsonWriter& out, const Project& project) {
    out.beginObject();
    out.key("attributes");
    writeAttributes(out, project.attributes);
    writeText(out, "classification", project.classification);
    writeText(out, "title", project.title);
    writeText(out, "lastIndex", project.lastIndex);
    out.key("matrices");
    out.beginArray();
    for (const auto& matrix : project.matrices) {
        writeJson(out, matrix);
    }
    out.endArray();
    out.key("extra");
    writeExtra(out, project.extra);
    out.endObject();
}

std::string toJsonText(const Project& project) {
    JsonWriter out;
    writeJson(out, project);
    return out.take();
}

// ---- page to native ------------------------------------------------------------------------

namespace {

using Failure = JsonFailure;
using Decode = JsonDecode;
using Field = JsonField;

Decode boolean(bool& target) {
    return [&target](const JsonValue& value) -> Failure {
        if (!value.isBool()) {
            return invalidJsonType(value, "a boolean");
        }
        target = value.asBool();
        return std::nullopt;
    };
}

// "expected `a`", "expected `a` or `b`", "expected one of `a`, `b`, `c`".
std::string expectedVariants(std::span<const char* const> names) {
    if (names.size() == 1) {
        return fmt::format("`{}`", names[0]);
    }
    if (names.size() == 2) {
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    }
    std::string list = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
    }
    return list;
}

template <typename Enum, std::size_t N>
Failure readEnum(const JsonValue& value, std::string_view enumName,
                 const std::array<const char*, N>& names, Enum& target) {
    if (!value.isString()) {
        return invalidJsonType(value, fmt::format("enum {}", enumName));
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (value.asString() == names[i]) {
            target = static_cast<Enum>(i);
            return std::nullopt;
        }
    }
    return fmt::format("unknown variant `{}`, expected {}", value.asString(),
                       expectedVariants(names));
}

// These spellings must equal those the name functions give the writer, such as ratingName, or
// written text would not read back. Reordering an array changes which value a name decodes to.
constexpr std::array<const char*, 5> kRatingNames = {"veryUnexpected", "unexpected", "noBearing",
                                                     "expected", "veryExpected"};
constexpr std::array<const char*, 3> kGradeNames = {"low", "medium", "high"};
constexpr std::array<const char*, 3> kFlagNames = {"none", "red", "blue"};
constexpr std::array<const char*, 2> kQuestionNames = {"legacyConsistency", "expectedness"};
constexpr std::array<const char*, 2> kNodeNames = {"text", "element"};

template <typename Enum, std::size_t N>
Decode enumeration(std::string_view enumName, const std::array<const char*, N>& names,
                   Enum& target) {
    // names is held by reference and enumName as a view, so both must outlive the decoder. The
    // constant arrays above and string literals do.
    return [enumName, &names, &target](const JsonValue& value) {
        return readEnum(value, enumName, names, target);
    };
}

Failure readAttribute(const JsonValue& value, Attribute& attribute) {
    constexpr std::string_view expected = "a tuple of size 2";
    if (!value.isArray()) {
        return invalidJsonType(value, expected);
    }
    const auto& items = value.asArray();
    if (items.size() != 2) {
        return fmt::format("invalid length {}, expected {}", items.size(), expected);
    }
    if (auto failure = decodeText(attribute.name)(items[0])) {
        return failure;
    }
    return decodeText(attribute.value)(items[1]);
}

Decode attributes(std::vector<Attribute>& target) {
    return decodeList<Attribute>(target, readAttribute);
}

// Declared ahead because readRawNode needs it for nested elements, and it in turn reads its
// children through readRawNode.
Failure readRawElement(const JsonValue& value, RawElement& element);

Failure readRawNode(const JsonValue& value, RawNode& node) {
    if (value.isString()) {
        const auto& name = value.asString();
        if (name == kNodeNames[0] || name == kNodeNames[1]) {
            return std::string("invalid type: unit variant, expected newtype variant");
        }
        return fmt::format("unknown variant `{}`, expected {}", name, expectedVariants(kNodeNames));
    }
    if (!value.isObject()) {
        return invalidJsonType(value, "enum RawNode");
    }
    const auto& members = value.asObject();
    if (members.size() != 1) {
        return std::string("invalid type: map, expected map with a single key");
    }
    const auto& [key, content] = members.front();
    if (key == "text") {
        std::string textContent;
        if (auto failure = decodeText(textContent)(content)) {
            return failure;
        }
        node.content = std::move(textContent);
        return std::nullopt;
    }
    if (key == "element") {
        RawElement element;
        if (auto failure = readRawElement(content, element)) {
            return failure;
        }
        node.content = std::move(element);
        return std::nullopt;
    }
    return fmt::format("unknown variant `{}`, expected {}", key, expectedVariants(kNodeNames));
}

Failure readRawElement(const JsonValue& value, RawElement& element) {
    const Field fields[] = {
        {"name", decodeText(element.name)},
        {"attributes", attributes(element.attributes)},
        {"children", decodeList<RawNode>(element.children, readRawNode)},
    };
    return readJsonStruct(value, "RawElement", fields);
}

Decode extra(std::vector<RawElement>& target) {
    return decodeList<RawElement>(target, readRawElement);
}

Failure readColumn(const JsonValue& value, Column& column) {
    const Field fields[] = {
        {"attributes", attributes(column.attributes)},
        {"width", decodeText(column.width)},
        {"extra", extra(column.extra)},
    };
    return readJsonStruct(value, "Column", fields);
}

Failure readHypothesis(const JsonValue& value, Hypothesis& hypothesis) {
    const Field fields[] = {
        {"attributes", attributes(hypothesis.attributes)},
        {"name", decodeText(hypothesis.name)},
        {"extra", extra(hypothesis.extra)},
        {"id", decodeText(hypothesis.id), false},
    };
    return readJsonStruct(value, "Hypothesis", fields);
}

// Null is an unrated cell and clears the value; anything else must be a rating name. An unknown
// name is therefore an error, not an empty cell.
Failure readCellValue(const JsonValue& value, CellValue& cell) {
    if (value.isNull()) {
        cell.reset();
        return std::nullopt;
    }
    Rating rating{};
    if (auto failure = readEnum(value, "Rating", kRatingNames, rating)) {
        return failure;
    }
    cell = rating;
    return std::nullopt;
}

Failure readEvidence(const JsonValue& value, Evidence& row) {
    const Field fields[] = {
        {"attributes", attributes(row.attributes)},
        {"number", decodeText(row.number)},
        {"code", decodeText(row.code)},
        {"name", decodeText(row.name)},
        {"date", decodeText(row.date)},
        {"time", decodeText(row.time)},
        {"link", decodeText(row.link)},
        {"notes", decodeText(row.notes)},
        {"type", decodeText(row.type)},
        {"credibility", enumeration("Grade", kGradeNames, row.credibility)},
        {"relevance", enumeration("Grade", kGradeNames, row.relevance)},
        {"flag", enumeration("Flag", kFlagNames, row.flag)},
        // Optional: a row without the key is ordinary evidence.
        {"indicator", boolean(row.indicator), false},
        {"values", decodeList<CellValue>(row.values, readCellValue)},
        {"extra", extra(row.extra)},
        {"id", decodeText(row.id), false},
    };
    return readJsonStruct(value, "Evidence", fields);
}

Failure readMatrix(const JsonValue& value, Matrix& matrix) {
    auto customColors = [&matrix](const JsonValue& member) -> Failure {
        if (member.isNull()) {
            matrix.customColors.reset();
            return std::nullopt;
        }
        RawElement element;
        if (auto failure = readRawElement(member, element)) {
            return failure;
        }
        matrix.customColors = std::move(element);
        return std::nullopt;
    };
    const Field fields[] = {
        {"attributes", attributes(matrix.attributes)},
        {"name", decodeText(matrix.name)},
        {"sort", decodeText(matrix.sort)},
        {"colorScheme", decodeText(matrix.colorScheme)},
        {"customColors", customColors, false},
        {"columns", decodeList<Column>(matrix.columns, readColumn)},
        {"hypotheses", decodeList<Hypothesis>(matrix.hypotheses, readHypothesis)},
        {"evidence", decodeList<Evidence>(matrix.evidence, readEvidence)},
        {"ratingsQuestion", enumeration("RatingsQuestion", kQuestionNames, matrix.ratingsQuestion)},
        {"veradinAttributes", attributes(matrix.veradinAttributes)},
        {"veradinExtra", extra(matrix.veradinExtra)},
        {"extra", extra(matrix.extra)},
    };
    return readJsonStruct(value, "Matrix", fields);
}

Failure readProject(const JsonValue& value, Project& project) {
    const Field fields[] = {
        {"attributes", attributes(project.attributes)},
        {"classification", decodeText(project.classification)},
        {"title", decodeText(project.title)},
        {"lastIndex", decodeText(project.lastIndex)},
        {"matrices", decodeList<Matrix>(project.matrices, readMatrix)},
        {"extra", extra(project.extra)},
    };
    return readJsonStruct(value, "Project", fields);
}

} // namespace

// Decodes into a local project, so a partly filled one is dropped on failure and the caller gets
// only the message.
Result<Project, std::string> projectFromJson(const JsonValue& value) {
    Project project;
    if (auto failure = readProject(value, project)) {
        return std::move(*failure);
    }
    return project;
}

// Uses the same decoder as the matrices inside a project, so both entry points accept the same
// matrix form.
Result<Matrix, std::string> matrixFromJson(const JsonValue& value) {
    Matrix matrix;
    if (auto failure = readMatrix(value, matrix)) {
        return std::move(*failure);
    }
    return matrix;
}

} // namespace veradin
