#include "document/reader.hpp"

#include "document/ascii.hpp"
#include "document/identity.hpp"
#include "document/quote_text.hpp"
#include "document/text_codec.hpp"
#include "document/xml_tokenizer.hpp"

#include <array>
#include <charconv>
#include <fmt/format.h>
#include <optional>

namespace veradin {

namespace {

constexpr std::string_view kRoot = "ACH-MATRICES";
constexpr std::string_view kMatrix = "MATRIX";
constexpr std::string_view kColumn = "COLUMN";
constexpr std::string_view kHypothesis = "HYPOTHESIS";
constexpr std::string_view kEvidence = "EVIDENCE";
constexpr std::string_view kExtension = "VERADIN";
constexpr std::string_view kRatingsQuestion = "RATINGS-QUESTION";
constexpr std::string_view kIndicators = "INDICATORS";

// Document depths of the levels whose unknown children are kept.
constexpr std::size_t kRootChildDepth = 2;
// The root is level 1, so a MATRIX is at 2, its children at 3 and the children of a row or of
// VERADIN at 4. readRawElement counts on from these numbers, so a wrong one would shift the
// nesting limit for kept elements.
constexpr std::size_t kMatrixChildDepth = 3;
constexpr std::size_t kRowChildDepth = 4;

// The leaves of a row, in the order the writer puts them; the first eight are plain texts.
constexpr std::array<std::string_view, 12> kRowLeafNames = {
    "NUMBER", "CODE", "NAME",        "DATE",      "TIME", "LINK",
    "NOTES",  "TYPE", "CREDIBILITY", "RELEVANCE", "FLAG", "VALUES"};
// Positions in kRowLeafNames. readEvidence sends 0 to 7 straight to a text field, 11 to the
// waiting ratings text and 8 to 10 to applyInterpretedLeaf, so reordering the names means changing
// these numbers and the pointer table in readEvidence too.
constexpr std::size_t kPlainRowLeaves = 8;
constexpr std::size_t kCredibilityLeaf = 8;
constexpr std::size_t kFlagLeaf = 10;
constexpr std::size_t kValuesLeaf = 11;

// Gives the name's position in kRowLeafNames, or nothing for an element that is to be kept raw.
// Case counts: "FLAG" gives 10, "flag" gives nothing.
std::optional<std::size_t> rowLeaf(std::string_view name) {
    for (std::size_t k = 0; k < kRowLeafNames.size(); ++k) {
        if (kRowLeafNames[k] == name) {
            return k;
        }
    }
    return std::nullopt;
}

// The outer optional says whether the token is known, the inner value whether the cell is rated.
// "NA" therefore gives a present result that holds an empty cell, while "c", "CC" or an empty
// token give nothing. Outer white space must already be trimmed, and the single space inside "C C"
// and "I I" has to match exactly.
std::optional<CellValue> ratingToken(std::string_view token) {
    if (token == "C C") {
        return Rating::veryExpected;
    }
    if (token == "C") {
        return Rating::expected;
    }
    if (token == "N") {
        return Rating::noBearing;
    }
    if (token == "I") {
        return Rating::unexpected;
    }
    if (token == "I I") {
        return Rating::veryUnexpected;
    }
    if (token == "NA") {
        return CellValue{};
    }
    return std::nullopt;
}

// Keeps the document's order; a repeated name is not looked for here.
std::vector<Attribute> copyAttributes(const XmlEvent& tag) {
    return {tag.attributes.begin(), tag.attributes.end()};
}

// Moves a hypothesis's or row's identity out of its attributes into `id`.
void takeIdentity(std::vector<Attribute>& attributes, std::string& id) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it->name == kIdentityAttribute) {
            id = std::move(it->value);
            attributes.erase(it);
            return;
        }
    }
}

bool isTag(const XmlEvent& event) {
    return event.kind == XmlEventKind::startTag || event.kind == XmlEventKind::emptyTag;
}

// Builds the project from the tokenizer's events. Every reading step returns false once
// something is wrong; the first failure is kept in error_ and ends the read.
class DocumentParser {
  public:
    explicit DocumentParser(std::string_view text) : tokens_(text) {}

    // Consumes the tokenizer, so one parser serves one document. On failure the half-filled
    // project is dropped and error_ is moved out; dereferencing it relies on every false result
    // having come from fail.
    Result<Project, DocumentError> parse() {
        Project project;
        if (!readRoot(project)) {
            return std::move(*error_);
        }
        return project;
    }

  private:
    // Returns false so that a caller can write `return fail(...)`. It overwrites error_, so the
    // first failure is kept only because callers stop at the first false.
    bool fail(DocumentError error) {
        error_ = std::move(error);
        return false;
    }

    bool failFormat(std::string message) { return fail(DocumentError::format(std::move(message))); }

    bool failRepeated(std::string_view parent, std::string_view child) {
        return failFormat(fmt::format("<{}> has more than one <{}> child", parent, child));
    }

    // The one place that pulls from the tokenizer, so its errors are turned into Xml errors here.
    // On failure `event` keeps its former content.
    bool next(XmlEvent& event) {
        auto result = tokens_.next();
        if (!result) {
            return fail(DocumentError::xml(result.error()));
        }
        event = result.value();
        return true;
    }

    // The next start, empty-element or end tag inside `parent`; white space, comments,
    // declarations and processing instructions are passed over.
    bool readChildEvent(std::string_view parent, XmlEvent& event) {
        for (;;) {
            if (!next(event)) {
                return false;
            }
            switch (event.kind) {
            case XmlEventKind::startTag:
            case XmlEventKind::emptyTag:
            case XmlEventKind::endTag:
                return true;
            case XmlEventKind::text:
                if (isBlank(event.text)) {
                    continue;
                }
                return failFormat(fmt::format("unexpected text directly inside <{}>", parent));
            // Refused even when it stands for a blank: `&#32;` directly inside <MATRIX> fails,
            // while a plain space there is passed over.
            case XmlEventKind::cdata:
            case XmlEventKind::reference:
                return failFormat(
                    fmt::format("unexpected character data directly inside <{}>", parent));
            case XmlEventKind::endOfInput:
                return failFormat(fmt::format("unexpected end of file in <{}>", parent));
            default:
                continue;
            }
        }
    }

    // Appends what a reference stands for; `name` comes without the ampersand and the semicolon.
    // "amp" appends "&", and "#x41" loses its "#" before it is parsed as a code point and appended
    // as UTF-8.
    bool resolveReference(std::string_view name, std::string& out) {
        if (const auto entity = predefinedEntity(name)) {
            out.push_back(*entity);
            return true;
        }
        if (!name.empty() && name.front() == '#') {
            const auto codePoint = parseCharacterReference(name.substr(1));
            if (!codePoint) {
                return failFormat(fmt::format("unresolvable character reference &{};", name));
            }
            appendUtf8(*codePoint, out);
            return true;
        }
        return failFormat(fmt::format("unknown entity &{};", name));
    }

    // The text of an element the format defines as a leaf: text only, no attributes.
    bool readLeafText(const XmlEvent& leaf, std::string& out) {
        // A leaf ends up as a single string with no place for attributes, so they are refused
        // rather than silently lost.
        if (!leaf.attributes.empty()) {
            return failFormat(fmt::format(
                "attributes on leaf element <{}> are not part of the format", leaf.name));
        }
        // Cleared before the early return, so `<NAME/>` gives the same empty text as
        // `<NAME></NAME>`.
        out.clear();
        if (leaf.kind == XmlEventKind::emptyTag) {
            return true;
        }
        const std::string_view leafName = leaf.name;
        XmlEvent event;
        for (;;) {
            if (!next(event)) {
                return false;
            }
            switch (event.kind) {
            // Text, CDATA and resolved references run together with their white space: `a &lt;
            // <![CDATA[b]]>` gives "a < b". Callers that want trimmed text do that themselves.
            case XmlEventKind::text:
            case XmlEventKind::cdata:
                out.append(event.text);
                break;
            case XmlEventKind::reference:
                if (!resolveReference(event.name, out)) {
                    return false;
                }
                break;
            case XmlEventKind::startTag:
            case XmlEventKind::emptyTag:
                return failFormat(
                    fmt::format("element <{}> inside leaf element <{}>", event.name, leafName));
            // A nested tag has already failed above, so the first end tag met closes this leaf.
            case XmlEventKind::endTag:
                return true;
            case XmlEventKind::endOfInput:
                return failFormat(fmt::format("unexpected end of file in <{}>", leafName));
            default:
                break;
            }
        }
    }

    // An element the format does not define, kept whole. `depth` is its document depth.
    bool readRawElement(const XmlEvent& start, std::size_t depth, RawElement& out) {
        // Checked before the recursion goes on, which bounds the call stack as well: with a limit
        // of 256 an element at depth 256 is kept, and a child of it fails.
        if (depth > kMaxElementDepth) {
            return failFormat(fmt::format("element <{}> is nested more than {} levels deep",
                                          start.name, kMaxElementDepth));
        }
        out.name = std::string(start.name);
        out.attributes = copyAttributes(start);
        if (start.kind == XmlEventKind::emptyTag) {
            return true;
        }
        // Character data gathers here until a tag interrupts it, so `a&amp;b` makes one text node
        // "a&b", and `a<x/>b` makes a text, an element and a text. Comments do not flush it and so
        // do not split a text. White space is kept, unlike between structural elements.
        std::string pending;
        // Empty text makes no node. The clear() is needed after the move, because a moved-from
        // string has an unspecified value and the next text is appended to it.
        const auto flushText = [&] {
            if (!pending.empty()) {
                out.children.push_back(RawNode{std::move(pending)});
                pending.clear();
            }
        };
        XmlEvent event;
        for (;;) {
            if (!next(event)) {
                return false;
            }
            switch (event.kind) {
            case XmlEventKind::text:
            case XmlEventKind::cdata:
                pending.append(event.text);
                break;
            case XmlEventKind::reference:
                if (!resolveReference(event.name, pending)) {
                    return false;
                }
                break;
            case XmlEventKind::startTag:
            case XmlEventKind::emptyTag: {
                // The text before a child has to be stored before the child, or the order of mixed
                // content would be lost.
                flushText();
                RawElement child;
                if (!readRawElement(event, depth + 1, child)) {
                    return false;
                }
                out.children.push_back(RawNode{std::move(child)});
                break;
            }
            case XmlEventKind::endTag:
                // Text after the last child has no later start tag to flush it.
                flushText();
                return true;
            case XmlEventKind::endOfInput:
                return failFormat(fmt::format("unexpected end of file in <{}>", out.name));
            default:
                break;
            }
        }
    }

    // A once-only leaf of a structural element.
    bool readOnceLeaf(std::string_view parent, const XmlEvent& leaf, bool& seen, std::string& out) {
        // A separate flag is needed because the text cannot tell: after `<NAME/>` the field is as
        // empty as if no NAME had been met, yet a second one must fail.
        if (seen) {
            return failRepeated(parent, leaf.name);
        }
        seen = true;
        return readLeafText(leaf, out);
    }

    // Passes over what stands before the root, checks the root's name, then files its children.
    // They may come in any order and none is required.
    bool readRoot(Project& project) {
        XmlEvent event;
        for (;;) {
            if (!next(event)) {
                return false;
            }
            if (isTag(event)) {
                break;
            }
            if (event.kind == XmlEventKind::endOfInput) {
                return failFormat("document contains no root element");
            }
            if (event.kind == XmlEventKind::text && !isBlank(event.text)) {
                return failFormat("non-whitespace text outside the root element");
            }
        }
        if (event.name != kRoot) {
            return failFormat(fmt::format("root element is {}, expected \"ACH-MATRICES\"",
                                          quoteText(event.name)));
        }
        project.attributes = copyAttributes(event);
        // Only `<ACH-MATRICES/>` gets the index "0". `<ACH-MATRICES></ACH-MATRICES>` goes through
        // the loop below and leaves lastIndex as the new Project had it.
        if (event.kind == XmlEventKind::emptyTag) {
            // Built rather than assigned from a literal: GCC 12 at -O3 warns falsely about
            // the literal assignment (-Wrestrict).
            project.lastIndex = std::string(1, '0');
            return true;
        }
        bool seenClassification = false;
        bool seenTitle = false;
        bool seenLastIndex = false;
        for (;;) {
            if (!readChildEvent(kRoot, event)) {
                return false;
            }
            if (event.kind == XmlEventKind::endTag) {
                // Whatever follows the root is not read.
                return true;
            }
            bool ok = true;
            if (event.name == "CLASSIFICATION") {
                ok = readOnceLeaf(kRoot, event, seenClassification, project.classification);
            } else if (event.name == "PROJECT-TITLE") {
                ok = readOnceLeaf(kRoot, event, seenTitle, project.title);
            } else if (event.name == "LAST-INDEX") {
                ok = readOnceLeaf(kRoot, event, seenLastIndex, project.lastIndex);
            } else if (event.name == kMatrix) {
                // The reference from emplace_back stays valid while readMatrix runs, since nothing
                // is added to project.matrices until it returns.
                ok = readMatrix(event, project.matrices.emplace_back());
            } else {
                ok = readRawElement(event, kRootChildDepth, project.extra.emplace_back());
            }
            if (!ok) {
                return false;
            }
        }
    }

    bool readMatrix(const XmlEvent& start, Matrix& matrix) {
        matrix.attributes = copyAttributes(start);
        if (start.kind == XmlEventKind::emptyTag) {
            return true;
        }
        // Each row's VALUES text waits for the end of the matrix, when the number of
        // hypotheses is known.
        std::vector<std::optional<std::string>> valuesTexts;
        // Likewise the extension's list of indicator rows, which may come before the rows.
        std::string indicatorsText;
        bool seenName = false;
        bool seenSort = false;
        bool seenColorScheme = false;
        bool seenExtension = false;
        XmlEvent event;
        for (;;) {
            if (!readChildEvent(kMatrix, event)) {
                return false;
            }
            if (event.kind == XmlEventKind::endTag) {
                break;
            }
            bool ok = true;
            if (event.name == "NAME") {
                ok = readOnceLeaf(kMatrix, event, seenName, matrix.name);
            } else if (event.name == "SORT") {
                ok = readOnceLeaf(kMatrix, event, seenSort, matrix.sort);
            } else if (event.name == "COLOR-SCHEME") {
                ok = readOnceLeaf(kMatrix, event, seenColorScheme, matrix.colorScheme);
            } else if (event.name == "CUSTOM-COLORS") {
                if (matrix.customColors) {
                    return failRepeated(kMatrix, event.name);
                }
                ok = readRawElement(event, kMatrixChildDepth, matrix.customColors.emplace());
            } else if (event.name == kColumn) {
                ok = readColumn(event, matrix.columns.emplace_back());
            } else if (event.name == kHypothesis) {
                ok = readHypothesis(event, matrix.hypotheses.emplace_back());
            } else if (event.name == kEvidence) {
                ok =
                    readEvidence(event, matrix.evidence.emplace_back(), valuesTexts.emplace_back());
            } else if (event.name == kExtension) {
                if (seenExtension) {
                    return failRepeated(kMatrix, event.name);
                }
                seenExtension = true;
                ok = readExtension(event, matrix, indicatorsText);
            } else {
                ok = readRawElement(event, kMatrixChildDepth, matrix.extra.emplace_back());
            }
            if (!ok) {
                return false;
            }
        }
        return applyValues(matrix, valuesTexts) && applyIndicators(matrix, indicatorsText);
    }

    bool readColumn(const XmlEvent& start, Column& column) {
        return readSingleLeafRecord(start, kColumn, "WIDTH", column.attributes, column.width,
                                    column.extra);
    }

    bool readHypothesis(const XmlEvent& start, Hypothesis& hypothesis) {
        if (!readSingleLeafRecord(start, kHypothesis, "NAME", hypothesis.attributes,
                                  hypothesis.name, hypothesis.extra)) {
            return false;
        }
        takeIdentity(hypothesis.attributes, hypothesis.id);
        return true;
    }

    // COLUMN and HYPOTHESIS: their attributes, one leaf given at most once, and every other
    // child kept as it is.
    bool readSingleLeafRecord(const XmlEvent& start, std::string_view element,
                              std::string_view leafName, std::vector<Attribute>& attributes,
                              std::string& leafText, std::vector<RawElement>& extra) {
        attributes = copyAttributes(start);
        if (start.kind == XmlEventKind::emptyTag) {
            return true;
        }
        bool seenLeaf = false;
        XmlEvent event;
        for (;;) {
            if (!readChildEvent(element, event)) {
                return false;
            }
            if (event.kind == XmlEventKind::endTag) {
                return true;
            }
            // Only the named leaf is limited to one. Other children may repeat, and each adds an
            // entry to `extra` in document order.
            const bool ok = event.name == leafName
                                ? readOnceLeaf(element, event, seenLeaf, leafText)
                                : readRawElement(event, kRowChildDepth, extra.emplace_back());
            if (!ok) {
                return false;
            }
        }
    }

    bool readEvidence(const XmlEvent& start, Evidence& row,
                      std::optional<std::string>& valuesText) {
        row.attributes = copyAttributes(start);
        takeIdentity(row.attributes, row.id);
        if (start.kind == XmlEventKind::emptyTag) {
            return true;
        }
        std::array<bool, kRowLeafNames.size()> seen{};
        // The interpreted leaves, in the order met: the first bad one is reported once the
        // row is complete.
        std::vector<std::pair<std::size_t, std::string>> interpreted;
        std::string* const texts[] = {&row.number, &row.code, &row.name,  &row.date,
                                      &row.time,   &row.link, &row.notes, &row.type};
        XmlEvent event;
        for (;;) {
            if (!readChildEvent(kEvidence, event)) {
                return false;
            }
            if (event.kind == XmlEventKind::endTag) {
                break;
            }
            const auto leaf = rowLeaf(event.name);
            if (!leaf) {
                if (!readRawElement(event, kRowChildDepth, row.extra.emplace_back())) {
                    return false;
                }
                continue;
            }
            if (seen[*leaf]) {
                return failRepeated(kEvidence, event.name);
            }
            seen[*leaf] = true;
            std::string text;
            if (!readLeafText(event, text)) {
                return false;
            }
            if (*leaf < kPlainRowLeaves) {
                *texts[*leaf] = std::move(text);
            } else if (*leaf == kValuesLeaf) {
                valuesText = std::move(text);
            } else {
                interpreted.emplace_back(*leaf, std::move(text));
            }
        }
        for (const auto& [leaf, text] : interpreted) {
            if (!applyInterpretedLeaf(leaf, text, row)) {
                return false;
            }
        }
        return true;
    }

    bool applyInterpretedLeaf(std::size_t leaf, const std::string& text, Evidence& row) {
        const std::string_view trimmed = trimUnicodeWhitespace(text);
        if (leaf == kFlagLeaf) {
            // Compared as text, not as a number, so "01" is refused.
            if (trimmed.empty() || trimmed == "0") {
                row.flag = Flag::none;
            } else if (trimmed == "1") {
                row.flag = Flag::red;
            } else if (trimmed == "2") {
                row.flag = Flag::blue;
            } else {
                return failFormat(
                    fmt::format("<EVIDENCE>: <FLAG> has unknown value {}", quoteText(text)));
            }
            return true;
        }
        // With the flag dealt with, only CREDIBILITY (8) and RELEVANCE (9) can arrive here. Blank
        // text counts as medium, and " high " gives Grade::high, since outer space is trimmed and
        // ASCII case ignored.
        Grade& grade = leaf == kCredibilityLeaf ? row.credibility : row.relevance;
        if (trimmed.empty() || equalsIgnoringAsciiCase(trimmed, "MEDIUM")) {
            grade = Grade::medium;
        } else if (equalsIgnoringAsciiCase(trimmed, "LOW")) {
            grade = Grade::low;
        } else if (equalsIgnoringAsciiCase(trimmed, "HIGH")) {
            grade = Grade::high;
        } else {
            return failFormat(fmt::format("<EVIDENCE>: <{}> has unknown value {}",
                                          kRowLeafNames[leaf], quoteText(trimmed)));
        }
        return true;
    }

    bool readExtension(const XmlEvent& start, Matrix& matrix, std::string& indicatorsText) {
        matrix.veradinAttributes = copyAttributes(start);
        if (start.kind == XmlEventKind::emptyTag) {
            return true;
        }
        bool seenQuestion = false;
        bool seenIndicators = false;
        std::string question;
        XmlEvent event;
        for (;;) {
            if (!readChildEvent(kExtension, event)) {
                return false;
            }
            if (event.kind == XmlEventKind::endTag) {
                break;
            }
            bool ok = true;
            if (event.name == kRatingsQuestion) {
                ok = readOnceLeaf(kExtension, event, seenQuestion, question);
            } else if (event.name == kIndicators) {
                ok = readOnceLeaf(kExtension, event, seenIndicators, indicatorsText);
            } else {
                ok = readRawElement(event, kRowChildDepth, matrix.veradinExtra.emplace_back());
            }
            if (!ok) {
                return false;
            }
        }
        const std::string_view trimmed = trimUnicodeWhitespace(question);
        if (trimmed.empty()) {
            matrix.ratingsQuestion = RatingsQuestion::legacyConsistency;
        } else if (trimmed == "expectedness") {
            matrix.ratingsQuestion = RatingsQuestion::expectedness;
        } else {
            return failFormat(
                fmt::format("<RATINGS-QUESTION> has unknown value {}", quoteText(trimmed)));
        }
        return true;
    }

    // Leaves each row with exactly one cell per hypothesis or fails at the first row, in document
    // order, that cannot have them.
    bool applyValues(Matrix& matrix, std::vector<std::optional<std::string>>& valuesTexts) {
        const std::size_t expected = matrix.hypotheses.size();
        for (std::size_t r = 0; r < matrix.evidence.size(); ++r) {
            Evidence& row = matrix.evidence[r];
            const std::optional<std::string>& text = valuesTexts[r];
            // No VALUES at all means nothing was rated: with three hypotheses the row gets three
            // empty cells.
            if (!text) {
                row.values.assign(expected, CellValue{});
                continue;
            }
            const std::string_view trimmed = trimUnicodeWhitespace(*text);
            // Blank text counts as no cells rather than as one unknown token. An empty VALUES
            // therefore passes only when the matrix has no hypotheses; with three, the check below
            // reports 0 where 3 were expected.
            if (!trimmed.empty()) {
                row.values.reserve(expected);
                std::string_view rest = *text;
                for (;;) {
                    // Without a comma, substr(0, npos) takes all that is left, so the last token
                    // needs no case of its own. "N, C,I" gives N, C and I, while "N,C," ends in an
                    // empty third token, which is refused as unknown.
                    const std::size_t comma = rest.find(',');
                    const std::string_view token = trimUnicodeWhitespace(rest.substr(0, comma));
                    const auto value = ratingToken(token);
                    if (!value) {
                        return fail(DocumentError::unknownRatingToken(matrix.name, row.name,
                                                                      std::string(token)));
                    }
                    row.values.push_back(*value);
                    if (comma == std::string_view::npos) {
                        break;
                    }
                    rest.remove_prefix(comma + 1);
                }
            }
            // Comes after the tokens, so "N,X" with three hypotheses is reported for its unknown X
            // and not for its count.
            if (row.values.size() != expected) {
                return fail(
                    DocumentError::valueCount(matrix.name, row.name, expected, row.values.size()));
            }
        }
        return true;
    }

    // The rows not seen yet, by their 0-based places among the matrix's rows, separated by
    // ","; an empty text names none.
    bool applyIndicators(Matrix& matrix, std::string_view text) {
        if (trimUnicodeWhitespace(text).empty()) {
            return true;
        }
        for (;;) {
            const std::size_t comma = text.find(',');
            const std::string_view piece = trimUnicodeWhitespace(text.substr(0, comma));
            std::size_t row = 0;
            const auto [end, error] =
                std::from_chars(piece.data(), piece.data() + piece.size(), row);
            if (piece.empty() || error != std::errc{} || end != piece.data() + piece.size() ||
                row >= matrix.evidence.size()) {
                return failFormat(
                    fmt::format("<INDICATORS> has unknown value {}", quoteText(piece)));
            }
            matrix.evidence[row].indicator = true;
            if (comma == std::string_view::npos) {
                return true;
            }
            text.remove_prefix(comma + 1);
        }
    }

    XmlTokenizer tokens_;
    // Empty until fail() runs; parse() moves the value out.
    std::optional<DocumentError> error_;
};

} // namespace

// Each call has a parser of its own, so calls share no state. The text must stay alive until the
// call returns, since the parser is given only a view.
Result<Project, DocumentError> parseDocument(std::string_view text) {
    return DocumentParser(text).parse();
}

Result<Project, DocumentError> readDocument(std::span<const std::uint8_t> bytes) {
    // `text` owns the decoded string and outlives the parse, which works on a view of it. A
    // decoding failure returns before any XML is read.
    auto text = decodeDocumentText(bytes);
    if (!text) {
        return std::move(text).takeError();
    }
    return parseDocument(text.value());
}

// Views the same memory as unsigned bytes without copying. The length comes from size(), so the
// zero bytes common in UTF-16 do not cut the input short.
Result<Project, DocumentError> readDocument(std::string_view bytes) {
    return readDocument(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace veradin
