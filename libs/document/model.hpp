#pragma once

// The project record: one plain tree of values mirroring the document element by element.
// Texts are kept exactly as read; numbers the document holds as text stay text.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veradin {

enum class Rating : std::uint8_t { veryUnexpected, unexpected, noBearing, expected, veryExpected };
enum class Grade : std::uint8_t { low, medium, high };
enum class Flag : std::uint8_t { none, red, blue };
enum class RatingsQuestion : std::uint8_t { legacyConsistency, expectedness };

// A cell's rating; std::nullopt is "not applicable".
using CellValue = std::optional<Rating>;

struct Attribute {
    std::string name;
    std::string value;
    bool operator==(const Attribute&) const = default;
};

struct RawNode;

// An element the format does not define, kept verbatim so it can be written back.
struct RawElement {
    std::string name;
    std::vector<Attribute> attributes;
    std::vector<RawNode> children;
    bool operator==(const RawElement&) const = default;
};

// One child of a kept element: a run of text or an element.
struct RawNode {
    std::variant<std::string, RawElement> content;

    bool isText() const { return content.index() == 0; }
    const std::string& text() const { return std::get<0>(content); }
    const RawElement& element() const { return std::get<1>(content); }
    bool operator==(const RawNode&) const = default;
};

struct Column {
    std::vector<Attribute> attributes;
    std::string width;
    std::vector<RawElement> extra;
    bool operator==(const Column&) const = default;
};

struct Hypothesis {
    std::vector<Attribute> attributes;
    std::string name;
    std::vector<RawElement> extra;
    // The identity that tells this column apart from every other, also in another analyst's
    // copy of the matrix; empty when it has none (a document of the older tool).
    std::string id;
    bool operator==(const Hypothesis&) const = default;
};

struct Evidence {
    std::vector<Attribute> attributes;
    std::string number;
    std::string code;
    std::string name;
    std::string date;
    std::string time;
    std::string link;
    std::string notes;
    std::string type;
    Grade credibility = Grade::medium;
    Grade relevance = Grade::medium;
    Flag flag = Flag::none;
    // An item not seen yet, rated as it would be if it were: no analysis counts it until it
    // is marked seen. Kept in the matrix's extension element.
    bool indicator = false;
    std::vector<CellValue> values;
    std::vector<RawElement> extra;
    // As Hypothesis::id, for the row.
    std::string id;
    bool operator==(const Evidence&) const = default;
};

struct Matrix {
    std::vector<Attribute> attributes;
    std::string name;
    std::string sort;
    std::string colorScheme;
    std::optional<RawElement> customColors;
    std::vector<Column> columns;
    std::vector<Hypothesis> hypotheses;
    std::vector<Evidence> evidence;
    RatingsQuestion ratingsQuestion = RatingsQuestion::legacyConsistency;
    std::vector<Attribute> veradinAttributes;
    std::vector<RawElement> veradinExtra;
    std::vector<RawElement> extra;
    bool operator==(const Matrix&) const = default;
};

struct Project {
    std::vector<Attribute> attributes;
    std::string classification;
    std::string title;
    std::string lastIndex;
    std::vector<Matrix> matrices;
    std::vector<RawElement> extra;
    bool operator==(const Project&) const = default;
};

// The names the JSON form and messages use for each enumeration value.
const char* ratingName(Rating);
const char* gradeName(Grade);
const char* flagName(Flag);
const char* ratingsQuestionName(RatingsQuestion);

} // namespace veradin
