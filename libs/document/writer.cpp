#include "document/writer.hpp"

#include "document/gzip.hpp"
#include "document/identity.hpp"
#include "document/quote_text.hpp"
#include "document/reader.hpp"
#include "document/text_codec.hpp"
#include "document/xml_tokenizer.hpp"

#include <fmt/format.h>
#include <utility>

namespace veradin {

namespace {

// The declaration has a line of its own (ended by CR LF); everything after it is one line.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";

// The replacement for a character that text must not hold as itself, or nullptr.
// Attribute values also protect tab and line feed, which reading would turn into spaces.
const char* textEscape(char c) {
    // Carriage return is here because reading turns a bare one into a line feed; as a character
    // reference it comes back as itself. Tab and line feed fall to the default, since the
    // tokenizer leaves them alone in text.
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&apos;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

const char* attributeEscape(char c) {
    switch (c) {
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    default:
        return textEscape(c);
    }
}

// Copies text in runs: runStart marks the first character not yet written, and a run goes out only
// when a character with a replacement ends it. For `a&b` the loop writes `a` and the replacement
// at index 1 and sets runStart to 2; the last append adds `b`.
template <const char* (*escape)(char)> void appendEscaped(std::string& out, std::string_view text) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every character that needs escaping is ASCII punctuation or a control character.
        const char c = text[i];
        // Skips characters that neither escape function replaces. Control characters, `!` to `'`,
        // and `<`, `=` and `>` go on to escape; a new escape for a character in the skipped ranges
        // would never be reached unless this test changes too. Where char is signed, bytes from
        // 0x80 up are negative, so they reach escape as well and get nullptr.
        if (c > '>' || (c >= '(' && c <= ';') || c == ' ') {
            continue;
        }
        if (const char* replacement = escape(c)) {
            out.append(text.substr(runStart, i - runStart));
            out.append(replacement);
            runStart = i + 1;
        }
    }
    out.append(text.substr(runStart));
}

// The places of the matrix's indicator rows, "0,3": the older tool keeps its rows and knows
// nothing of the extension, so to it they are ordinary evidence.
std::string indicatorRows(const Matrix& matrix) {
    std::string places;
    for (std::size_t row = 0; row < matrix.evidence.size(); ++row) {
        if (matrix.evidence[row].indicator) {
            places += places.empty() ? "" : ",";
            places += std::to_string(row);
        }
    }
    return places;
}

class Serialiser {
  public:
    explicit Serialiser(std::string& out) : out_(out) {}

    void project(const Project& project, bool emitMarker) {
        out_.append(kDeclaration);
        startTag("ACH-MATRICES", project.attributes);
        leaf("CLASSIFICATION", project.classification);
        leaf("PROJECT-TITLE", project.title);
        leaf("LAST-INDEX", project.lastIndex);
        for (const Matrix& matrix : project.matrices) {
            this->matrix(matrix, emitMarker);
        }
        keptElements(project.extra);
        endTag("ACH-MATRICES");
    }

  private:
    void matrix(const Matrix& matrix, bool emitMarker) {
        startTag("MATRIX", matrix.attributes);
        leaf("NAME", matrix.name);
        leaf("SORT", matrix.sort);
        leaf("COLOR-SCHEME", matrix.colorScheme);
        if (matrix.customColors) {
            keptElement(*matrix.customColors);
        }
        for (const Column& column : matrix.columns) {
            startTag("COLUMN", column.attributes);
            leaf("WIDTH", column.width);
            keptElements(column.extra);
            endTag("COLUMN");
        }
        for (const Hypothesis& hypothesis : matrix.hypotheses) {
            identifiedStartTag("HYPOTHESIS", hypothesis.attributes, hypothesis.id, emitMarker);
            leaf("NAME", hypothesis.name);
            keptElements(hypothesis.extra);
            endTag("HYPOTHESIS");
        }
        for (const Evidence& row : matrix.evidence) {
            evidence(row, emitMarker);
        }
        const bool expectedness = matrix.ratingsQuestion == RatingsQuestion::expectedness;
        const std::string indicators = indicatorRows(matrix);
        if (emitMarker && (expectedness || !indicators.empty() || !matrix.veradinExtra.empty() ||
                           !matrix.veradinAttributes.empty())) {
            startTag("VERADIN", matrix.veradinAttributes);
            if (expectedness) {
                leaf("RATINGS-QUESTION", "expectedness");
            }
            if (!indicators.empty()) {
                leaf("INDICATORS", indicators);
            }
            keptElements(matrix.veradinExtra);
            endTag("VERADIN");
        }
        keptElements(matrix.extra);
        endTag("MATRIX");
    }

    void evidence(const Evidence& row, bool emitMarker) {
        identifiedStartTag("EVIDENCE", row.attributes, row.id, emitMarker);
        leaf("NUMBER", row.number);
        leaf("CODE", row.code);
        leaf("NAME", row.name);
        leaf("DATE", row.date);
        leaf("TIME", row.time);
        leaf("LINK", row.link);
        leaf("NOTES", row.notes);
        leaf("TYPE", row.type);
        leaf("CREDIBILITY", gradeToken(row.credibility));
        leaf("RELEVANCE", gradeToken(row.relevance));
        leaf("FLAG", flagToken(row.flag));
        out_.append("<VALUES>");
        for (std::size_t k = 0; k < row.values.size(); ++k) {
            if (k > 0) {
                out_.push_back(',');
            }
            out_.append(ratingToken(row.values[k]));
        }
        out_.append("</VALUES>");
        keptElements(row.extra);
        endTag("EVIDENCE");
    }

    // Medium shares its way out with a value outside the enumeration, so a token is returned in
    // every case. With no default label, a compiler can still warn when Grade gains a member.
    static std::string_view gradeToken(Grade grade) {
        switch (grade) {
        case Grade::low:
            return "LOW";
        case Grade::high:
            return "HIGH";
        case Grade::medium:
            break;
        }
        return "MEDIUM";
    }

    static std::string_view flagToken(Flag flag) {
        switch (flag) {
        case Flag::red:
            return "1";
        case Flag::blue:
            return "2";
        case Flag::none:
            break;
        }
        return "0";
    }

    // A cell without a rating is written as a token of its own rather than left out, so later
    // values in the row keep their place.
    static std::string_view ratingToken(const CellValue& value) {
        if (!value) {
            return "NA";
        }
        switch (*value) {
        case Rating::veryUnexpected:
            return "I I";
        case Rating::unexpected:
            return "I";
        case Rating::noBearing:
            return "N";
        case Rating::expected:
            return "C";
        case Rating::veryExpected:
            return "C C";
        }
        return "NA";
    }

    void openTag(std::string_view name, const std::vector<Attribute>& attributes) {
        out_.push_back('<');
        out_.append(name);
        for (const Attribute& each : attributes) {
            attribute(each.name, each.value);
        }
    }

    void startTag(std::string_view name, const std::vector<Attribute>& attributes) {
        openTag(name, attributes);
        out_.push_back('>');
    }

    void attribute(std::string_view name, std::string_view value) {
        out_.push_back(' ');
        out_.append(name);
        out_.append("=\"");
        appendEscaped<attributeEscape>(out_, value);
        out_.push_back('"');
    }

    // A hypothesis's or row's start tag: its attributes and, as one of the product's own
    // additions, its identity. An attribute of the identity's name among the others is left
    // out, so that the tag never holds it twice.
    void identifiedStartTag(std::string_view name, const std::vector<Attribute>& attributes,
                            const std::string& id, bool emitMarker) {
        out_.push_back('<');
        out_.append(name);
        for (const Attribute& each : attributes) {
            if (each.name != kIdentityAttribute) {
                attribute(each.name, each.value);
            }
        }
        if (emitMarker && !id.empty()) {
            attribute(kIdentityAttribute, id);
        }
        out_.push_back('>');
    }

    void endTag(std::string_view name) {
        out_.append("</");
        out_.append(name);
        out_.push_back('>');
    }

    // A leaf always has its start and end tag, even when empty.
    void leaf(std::string_view name, std::string_view text) {
        out_.push_back('<');
        out_.append(name);
        out_.push_back('>');
        appendEscaped<textEscape>(out_, text);
        endTag(name);
    }

    void keptElements(const std::vector<RawElement>& elements) {
        for (const RawElement& element : elements) {
            keptElement(element);
        }
    }

    // Recursion depth is bounded: writeDocument refuses deeper trees first.
    void keptElement(const RawElement& element) {
        openTag(element.name, element.attributes);
        // Only an element with no children at all takes the short form; one whose single child is
        // an empty text gets a start and an end tag.
        if (element.children.empty()) {
            out_.append("/>");
            return;
        }
        out_.push_back('>');
        for (const RawNode& child : element.children) {
            if (child.isText()) {
                appendEscaped<textEscape>(out_, child.text());
            } else {
                keptElement(child.element());
            }
        }
        endTag(element.name);
    }

    std::string& out_;
};

// Whether the reader takes `tag` back as one empty-element tag with this element name and,
// when given, exactly this one attribute name. Asking the tokenizer itself keeps the writer
// and the reader agreed on what a name may hold.
bool readsBackAs(const std::string& tag, std::string_view element,
                 std::optional<std::string_view> attribute = std::nullopt) {
    // The first event must carry the whole name that was put in. For the name `a b` the sample is
    // `<a b/>`: the tokenizer takes `a` as the name, then fails on `b` because no `=` follows, so
    // the answer is false.
    XmlTokenizer tokenizer(tag);
    const auto event = tokenizer.next();
    if (!event || event.value().kind != XmlEventKind::emptyTag || event.value().name != element) {
        return false;
    }
    const auto& attributes = event.value().attributes;
    if (!attribute) {
        return attributes.empty();
    }
    return attributes.size() == 1 && attributes[0].name == *attribute;
}

bool isWritableElementName(const std::string& name) {
    return readsBackAs("<" + name + "/>", name);
}

bool isWritableAttributeName(const std::string& name) {
    return readsBackAs("<a " + name + "=\"\"/>", "a", name);
}

std::optional<DocumentError> checkAttributeNames(const std::vector<Attribute>& attributes) {
    for (const Attribute& attribute : attributes) {
        if (!isWritableAttributeName(attribute.name)) {
            return DocumentError::format(
                fmt::format("attribute name {} cannot be written", quoteText(attribute.name)));
        }
    }
    return std::nullopt;
}

// Kept elements and attribute lists that would not read back the same: nested deeper than a
// document may be read, or with a name the reader would not see as that name. Found without
// recursion so that any tree can be checked.
std::optional<DocumentError> checkKeptContent(const Project& project) {
    // Elements still to be checked, each with its depth, the root element counting as 1. The
    // pointers lead into project, which must not change during the walk.
    std::vector<std::pair<const RawElement*, std::size_t>> pending;
    const auto add = [&pending](const std::vector<RawElement>& elements, std::size_t depth) {
        // Added in reverse, so that the elements of one list come off the stack in document order.
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
            pending.emplace_back(&*it, depth);
        }
    };
    const auto firstFault = [&pending]() -> std::optional<DocumentError> {
        while (!pending.empty()) {
            const auto [element, depth] = pending.back();
            pending.pop_back();
            // Depth is tested before the children are added, so the walk never goes further than
            // one level past the limit: an element at kMaxElementDepth passes, its child element
            // is refused.
            if (depth > kMaxElementDepth) {
                return DocumentError::format(
                    fmt::format("element <{}> is nested more than {} levels deep", element->name,
                                kMaxElementDepth));
            }
            if (!isWritableElementName(element->name)) {
                return DocumentError::format(
                    fmt::format("element name {} cannot be written", quoteText(element->name)));
            }
            if (auto error = checkAttributeNames(element->attributes)) {
                return error;
            }
            for (auto it = element->children.rbegin(); it != element->children.rend(); ++it) {
                if (!it->isText()) {
                    pending.emplace_back(&it->element(), depth + 1);
                }
            }
        }
        return std::nullopt;
    };
    std::optional<DocumentError> error = checkAttributeNames(project.attributes);
    for (const Matrix& matrix : project.matrices) {
        if (error) {
            return error;
        }
        error = checkAttributeNames(matrix.attributes);
        error = error ? error : checkAttributeNames(matrix.veradinAttributes);
        if (matrix.customColors) {
            // The depths mirror where the Serialiser puts each list. The root is 1 and MATRIX is
            // 2, so customColors and matrix.extra are at 3; COLUMN, HYPOTHESIS, EVIDENCE and
            // VERADIN are themselves at 3, so what they keep is at 4. A change of nesting there
            // needs the same change here.
            pending.emplace_back(&*matrix.customColors, 3);
        }
        for (const Column& column : matrix.columns) {
            error = error ? error : checkAttributeNames(column.attributes);
            add(column.extra, 4);
        }
        for (const Hypothesis& hypothesis : matrix.hypotheses) {
            error = error ? error : checkAttributeNames(hypothesis.attributes);
            add(hypothesis.extra, 4);
        }
        for (const Evidence& row : matrix.evidence) {
            error = error ? error : checkAttributeNames(row.attributes);
            add(row.extra, 4);
        }
        add(matrix.veradinExtra, 4);
        add(matrix.extra, 3);
        // Empties the stack when it finds nothing, so the next matrix starts with an empty one. If
        // error is already set the stack keeps its pairs, but the function then returns without
        // reading them.
        error = error ? error : firstFault();
    }
    if (error) {
        return error;
    }
    add(project.extra, 2);
    return firstFault();
}

} // namespace

std::optional<DocumentError> checkValueCounts(const Project& project) {
    for (const Matrix& matrix : project.matrices) {
        for (const Evidence& row : matrix.evidence) {
            // The written list names no hypotheses; position alone ties a value to its hypothesis.
            // With three hypotheses, a row of two or four values is refused, and with none the row
            // must be empty.
            if (row.values.size() != matrix.hypotheses.size()) {
                return DocumentError::valueCount(matrix.name, row.name, matrix.hypotheses.size(),
                                                 row.values.size());
            }
        }
    }
    return std::nullopt;
}

// Makes none of writeDocument's checks: it recurses as deep as the kept elements go and writes
// rows of whatever length they have.
std::string serialiseDocument(const Project& project, bool emitMarker) {
    std::string out;
    Serialiser(out).project(project, emitMarker);
    return out;
}

Result<std::vector<std::uint8_t>, DocumentError> writeDocument(const Project& project,
                                                               bool emitMarker, bool compressed) {
    if (auto error = checkValueCounts(project)) {
        return std::move(*error);
    }
    if (auto error = checkKeptContent(project)) {
        return std::move(*error);
    }
    const std::string text = serialiseDocument(project, emitMarker);
    // One test over the whole text covers every name, value and field at once, and it has to
    // precede the conversion, which then gets only valid UTF-8.
    if (auto error = utf8Error(text)) {
        return DocumentError::encoding("writer produced non-UTF-8: " + *error);
    }
    // The byte-order mark U+FEFF, high byte first. It has to be in place before the text is
    // appended, and with compression it lies inside the compressed data.
    std::vector<std::uint8_t> bytes{0xFE, 0xFF};
    appendUtf16BigEndian(text, bytes);
    if (!compressed) {
        return bytes;
    }
    auto member = gzip(bytes);
    if (!member) {
        return DocumentError::io(member.error());
    }
    return std::move(member).value();
}

} // namespace veradin
