/*
 * Cuts XML text into events, one for each call of next(), which looks at the character at pos_ and
 * hands over to the method for text, references or markup. A method moves pos_ only when it
 * succeeds, so calling again after an error gives the same error. open_ holds the names of
 * elements not yet closed: startTag adds to it, and endTag checks against it. References in
 * content come out as events of their own, while those in attribute values are resolved on the
 * spot. buffer_ and the attribute lists are reused from one event to a later one.
 */
#include "document/xml_tokenizer.hpp"

#include "document/ascii.hpp"
#include "document/text_codec.hpp"

#include <fmt/format.h>

namespace veradin {

namespace {

// Only these four characters count as white space; a form feed or vertical tab, which std::isspace
// would accept, stays part of a name.
bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string syntaxError(std::string_view what) {
    return fmt::format("syntax error: {}", what);
}

std::string illFormed(std::string_view what) {
    return fmt::format("ill-formed document: {}", what);
}

std::string attributeError(std::string_view what) {
    return fmt::format("error while parsing attribute: {}", what);
}

// `at` must not lie past the end of text: the subtraction is unsigned and would wrap to a huge
// length.
bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// Copies `raw` with CR LF and lone CR turned into LF; gives `raw` itself when it holds no CR.
std::string_view normaliseLineEnds(std::string_view raw, std::string& buffer) {
    const std::size_t firstCr = raw.find('\r');
    if (firstCr == std::string_view::npos) {
        return raw;
    }
    // Text before the first CR is copied as one piece, and the loop begins on the CR itself:
    // `a\r\nb\rc` becomes `a\nb\nc`. The result is a view of buffer, so the next call that finds a
    // CR overwrites it.
    buffer.assign(raw.substr(0, firstCr));
    for (std::size_t i = firstCr; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            buffer.push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n') {
                ++i;
            }
        } else {
            buffer.push_back(raw[i]);
        }
    }
    return buffer;
}

// The status starts as invalid, so returning `{}` means failure. codePoint has a meaning only with
// ok; zero is kept apart because it gets its own error message.
struct CharacterReference {
    enum class Status { ok, zero, invalid } status = Status::invalid;
    std::uint32_t codePoint = 0;
    // The number, when the digits made one that is in range but not a scalar value.
    std::optional<std::uint32_t> number{};
};

// Takes what follows the `#`: `65` and `x41` (4 * 16 + 1) both give 65. Only a small `x` selects
// hexadecimal, so `X41` fails at its first character, and a lone `x` fails for want of digits.
CharacterReference readCharacterReference(std::string_view digits) {
    unsigned base = 10;
    if (!digits.empty() && digits.front() == 'x') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return {};
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return {};
        }
        value = value * base + digit;
        // Tested after each digit, so value is below 2^32 before the next step and value * 16 + 15
        // cannot overflow 64 bits, however many digits come. A number refused here is not passed
        // on in `number`, which could not hold it.
        if (value > 0xFFFFFFFFull) {
            return {};
        }
    }
    if (value == 0) {
        return {.status = CharacterReference::Status::zero};
    }
    // Past the last Unicode code point, or a UTF-16 surrogate. The status stays invalid, but the
    // number is kept for the message: `xD800` gives 55296.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {.number = static_cast<std::uint32_t>(value)};
    }
    return {.status = CharacterReference::Status::ok,
            .codePoint = static_cast<std::uint32_t>(value)};
}

} // namespace

// Folds zero and invalid into one empty result; normaliseAttributeValue calls
// readCharacterReference itself because it reports the two differently.
std::optional<std::uint32_t> parseCharacterReference(std::string_view digits) {
    const CharacterReference reference = readCharacterReference(digits);
    if (reference.status != CharacterReference::Status::ok) {
        return std::nullopt;
    }
    return reference.codePoint;
}

std::optional<char> predefinedEntity(std::string_view name) {
    if (name == "lt") {
        return '<';
    }
    if (name == "gt") {
        return '>';
    }
    if (name == "amp") {
        return '&';
    }
    if (name == "apos") {
        return '\'';
    }
    if (name == "quot") {
        return '"';
    }
    return std::nullopt;
}

XmlTokenizer::XmlTokenizer(std::string_view text) : text_(text) {
    // Steps over a UTF-8 byte-order mark. Positions in error messages still count from the start
    // of the text, so they include these three bytes.
    if (startsWith(text_, 0, "\xEF\xBB\xBF")) {
        pos_ = 3;
    }
}

Result<XmlEvent, std::string> XmlTokenizer::next() {
    // The end of the input gives a default event, and so does each further call. open_ is not
    // consulted here, so elements still open cause no error at this point.
    if (pos_ >= text_.size()) {
        return XmlEvent{};
    }
    switch (text_[pos_]) {
    case '<':
        return markup();
    case '&':
        return contentReference();
    default:
        return textRun();
    }
}

// next() comes here only when the character at pos_ is neither `<` nor `&`, so a run holds at
// least one character and pos_ always advances. One stretch of content can take several events:
// `a&amp;b` gives the text `a`, a reference named `amp` and the text `b`.
XmlEvent XmlTokenizer::textRun() {
    const std::size_t start = pos_;
    const char* data = text_.data();
    std::size_t end = start;
    while (end < text_.size() && data[end] != '<' && data[end] != '&') {
        ++end;
    }
    pos_ = end;
    return XmlEvent{.kind = XmlEventKind::text,
                    .text = normaliseLineEnds(text_.substr(start, end - start), buffer_)};
}

// Gives the name between `&` and `;` without resolving it, so `&#65;` yields `#65` and an unknown
// entity is no error here. The search stops at the next `<` or `&`; otherwise a stray ampersand
// would swallow markup up to some later semicolon.
Result<XmlEvent, std::string> XmlTokenizer::contentReference() {
    const std::size_t start = pos_ + 1;
    for (std::size_t i = start; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == ';') {
            pos_ = i + 1;
            return XmlEvent{.kind = XmlEventKind::reference,
                            .name = text_.substr(start, i - start)};
        }
        if (c == '<' || c == '&') {
            return illFormed(fmt::format(
                "entity or character reference not closed: `;` not found before `{}`", c));
        }
    }
    return syntaxError(
        "entity or character reference not closed: `;` not found before end of input");
}

Result<XmlEvent, std::string> XmlTokenizer::markup() {
    if (pos_ + 1 >= text_.size()) {
        return syntaxError("tag not closed: `>` not found before end of input");
    }
    switch (text_[pos_ + 1]) {
    case '?': {
        const std::size_t start = pos_ + 2;
        const std::size_t close = text_.find("?>", start);
        const std::string_view content = text_.substr(
            start, close == std::string_view::npos ? std::string_view::npos : close - start);
        // When nothing closes the markup, content runs to the end of the input, so the error can
        // still tell a declaration from a processing instruction. The target must be exactly
        // `xml`: `xml-stylesheet` makes a processing instruction.
        const bool declaration =
            startsWith(content, 0, "xml") && (content.size() == 3 || isXmlSpace(content[3]));
        if (close == std::string_view::npos) {
            return syntaxError(
                declaration
                    ? "XML declaration not closed: `?>` not found before end of input"
                    : "processing instruction not closed: `?>` not found before end of input");
        }
        pos_ = close + 2;
        return XmlEvent{.kind = declaration ? XmlEventKind::declaration
                                            : XmlEventKind::processingInstruction,
                        .text = content};
    }
    case '!':
        return bangMarkup();
    case '/':
        return endTag();
    default:
        return startTag();
    }
}

Result<XmlEvent, std::string> XmlTokenizer::bangMarkup() {
    if (startsWith(text_, pos_, "<!--")) {
        // Searching behind the four opening characters keeps `<!-->` from being closed by its own
        // dashes.
        const std::size_t start = pos_ + 4;
        const std::size_t close = text_.find("-->", start);
        if (close == std::string_view::npos) {
            return syntaxError("comment not closed: `-->` not found before end of input");
        }
        pos_ = close + 3;
        return XmlEvent{.kind = XmlEventKind::comment, .text = text_.substr(start, close - start)};
    }
    if (startsWith(text_, pos_, "<![CDATA[")) {
        const std::size_t start = pos_ + 9;
        const std::size_t close = text_.find("]]>", start);
        if (close == std::string_view::npos) {
            return syntaxError("CDATA not closed: `]]>` not found before end of input");
        }
        pos_ = close + 3;
        // Line ends are treated as in ordinary text, but an `&` in CDATA starts no reference and
        // stays as it is.
        return XmlEvent{.kind = XmlEventKind::cdata,
                        .text = normaliseLineEnds(text_.substr(start, close - start), buffer_)};
    }
    if (text_.size() - pos_ >= 9 && equalsIgnoringAsciiCase(text_.substr(pos_ + 2, 7), "DOCTYPE")) {
        // Find the closing ">" outside quoted literals, the internal subset's brackets, and
        // the comments and processing instructions inside the subset.
        const std::size_t start = pos_ + 9;
        // In `<!DOCTYPE a [<!ENTITY b ">">]>` the first `>` is skipped with its literal, the
        // second is passed over because brackets is 1, and the last one closes the declaration
        // after `]` has brought brackets back to 0.
        std::size_t i = start;
        std::size_t brackets = 0;
        std::size_t close = std::string_view::npos;
        while (i < text_.size()) {
            const char c = text_[i];
            if (c == '"' || c == '\'') {
                const std::size_t quote = text_.find(c, i + 1);
                if (quote == std::string_view::npos) {
                    break;
                }
                i = quote + 1;
                continue;
            }
            // Comments are skipped whole, so an apostrophe in one, as in `it's`, does not open a
            // literal, and a bracket in one does not change the count.
            if (brackets > 0 && startsWith(text_, i, "<!--")) {
                const std::size_t end = text_.find("-->", i + 4);
                if (end == std::string_view::npos) {
                    break;
                }
                i = end + 3;
                continue;
            }
            if (brackets > 0 && startsWith(text_, i, "<?")) {
                const std::size_t end = text_.find("?>", i + 2);
                if (end == std::string_view::npos) {
                    break;
                }
                i = end + 2;
                continue;
            }
            if (c == '[') {
                ++brackets;
            } else if (c == ']' && brackets > 0) {
                --brackets;
            } else if (c == '>' && brackets == 0) {
                close = i;
                break;
            }
            ++i;
        }
        // Also reached when a literal, comment or processing instruction inside the declaration
        // never ends: the loop breaks off with close unset.
        if (close == std::string_view::npos) {
            return syntaxError("DOCTYPE not closed: `>` not found before end of input");
        }
        const std::string_view content = text_.substr(start, close - start);
        std::size_t nameStart = 0;
        while (nameStart < content.size() && isXmlSpace(content[nameStart])) {
            ++nameStart;
        }
        std::size_t nameEnd = nameStart;
        while (nameEnd < content.size() && !isXmlSpace(content[nameEnd]) &&
               content[nameEnd] != '[') {
            ++nameEnd;
        }
        if (nameEnd == nameStart) {
            return illFormed("`<!DOCTYPE>` declaration does not contain a name of a document type");
        }
        pos_ = close + 1;
        return XmlEvent{.kind = XmlEventKind::doctype,
                        .name = content.substr(nameStart, nameEnd - nameStart),
                        .text = content};
    }
    return syntaxError("unknown or missed symbol in markup");
}

Result<XmlEvent, std::string> XmlTokenizer::endTag() {
    const std::size_t start = pos_ + 2;
    const std::size_t close = text_.find('>', start);
    if (close == std::string_view::npos) {
        return syntaxError("tag not closed: `>` not found before end of input");
    }
    std::string_view name = text_.substr(start, close - start);
    // White space is allowed before the `>` but not after the slash: `</a >` closes `a`, while `</
    // a>` keeps its space and matches no open element.
    while (!name.empty() && isXmlSpace(name.back())) {
        name.remove_suffix(1);
    }
    if (open_.empty()) {
        return illFormed(fmt::format("close tag `</{}>` does not match any open tag", name));
    }
    // Only the innermost open element may be closed, and names compare byte for byte. In
    // `<a><b></a>` the last name in open_ is `b`, so the tag is refused and open_ stays as it was.
    if (open_.back() != name) {
        return illFormed(
            fmt::format("expected `</{}>`, but `</{}>` was found", open_.back(), name));
    }
    open_.pop_back();
    pos_ = close + 1;
    return XmlEvent{.kind = XmlEventKind::endTag, .name = name};
}

Result<XmlEvent, std::string> XmlTokenizer::startTag() {
    // The tag ends at the first ">" outside a quoted attribute value.
    std::size_t i = pos_ + 1;
    const char* data = text_.data();
    while (i < text_.size() && data[i] != '>') {
        const char c = data[i];
        if (c == '"' || c == '\'') {
            const std::size_t quote = text_.find(c, i + 1);
            if (quote == std::string_view::npos) {
                return syntaxError(fmt::format(
                    "attribute value not closed: `{}` not found before end of input", c));
            }
            i = quote + 1;
            continue;
        }
        ++i;
    }
    if (i >= text_.size()) {
        return syntaxError("tag not closed: `>` not found before end of input");
    }
    const std::size_t contentStart = pos_ + 1;
    std::string_view content = text_.substr(contentStart, i - contentStart);
    // The slash counts only as the last character before the closing `>`. In `<a b="/">` the
    // content ends in a quote, so the tag is an ordinary start tag.
    const bool empty = !content.empty() && content.back() == '/';
    if (empty) {
        content.remove_suffix(1);
    }
    std::size_t nameEnd = 0;
    while (nameEnd < content.size() && !isXmlSpace(content[nameEnd])) {
        ++nameEnd;
    }
    if (nameEnd == 0) {
        return syntaxError("unknown or missed symbol in markup");
    }
    const std::string_view name = content.substr(0, nameEnd);
    // "<a/ >" is no element named "a/": a slash may only close an empty-element tag.
    if (name.find('/') != std::string_view::npos) {
        return syntaxError("unknown or missed symbol in markup");
    }
    // A quote in a name pairs with whatever quote follows it in the tag, so no writer could
    // put such a name back on its own; it never occurs in well-formed XML.
    if (const std::size_t quote = name.find_first_of("\"'"); quote != std::string_view::npos) {
        return syntaxError(
            fmt::format("position {}: an element name cannot hold a quote", contentStart + quote));
    }
    if (auto error = parseAttributes(content.substr(nameEnd), contentStart + nameEnd)) {
        return std::move(*error);
    }
    pos_ = i + 1;
    // An empty element is complete in one event: it never enters open_, and no end tag event
    // follows it. Names are added only after the attributes have parsed, so a refused tag leaves
    // open_ untouched.
    if (!empty) {
        open_.push_back(name);
    }
    return XmlEvent{.kind = empty ? XmlEventKind::emptyTag : XmlEventKind::startTag,
                    .name = name,
                    .attributes = attributes_};
}

std::optional<std::string> XmlTokenizer::parseAttributes(std::string_view source,
                                                         std::size_t offset) {
    // Cleared before anything else, so a tag without attributes does not show those of the tag
    // before it. attributes_ and attributeOffsets_ grow in step, and an empty attributeIndex_
    // tells checkDuplicate that no index exists yet for this tag.
    attributes_.clear();
    attributeOffsets_.clear();
    attributeIndex_.clear();
    const std::size_t size = source.size();
    std::size_t i = 0;
    for (;;) {
        while (i < size && isXmlSpace(source[i])) {
            ++i;
        }
        if (i == size) {
            return std::nullopt;
        }
        const std::size_t keyStart = i;
        while (i < size && source[i] != '=' && !isXmlSpace(source[i])) {
            ++i;
        }
        const std::string_view key = source.substr(keyStart, i - keyStart);
        // Kept for the error, which points just behind the key and not at the character that came
        // instead of `=`. In `<a b c="d">` offset is 2 and afterKey is 2, so the message gives
        // position 4.
        const std::size_t afterKey = i;
        while (i < size && isXmlSpace(source[i])) {
            ++i;
        }
        if (i == size || source[i] != '=') {
            return attributeError(
                fmt::format("position {}: attribute key must be directly followed by `=` or space",
                            offset + afterKey));
        }
        ++i;
        while (i < size && isXmlSpace(source[i])) {
            ++i;
        }
        if (i == size) {
            return attributeError(
                fmt::format("position {}: `=` must be followed by an attribute value", offset + i));
        }
        const char quote = source[i];
        if (quote != '"' && quote != '\'') {
            return attributeError(fmt::format(
                "position {}: attribute value must be enclosed in `\"` or `'`", offset + i));
        }
        const std::size_t close = source.find(quote, i + 1);
        // Possible although startTag has already paired the quotes, since a quote in a key shifts
        // that pairing. In `<a b"='c">` the two double quotes pair up there, and the single quote
        // is found here without a partner.
        if (close == std::string_view::npos) {
            return attributeError(fmt::format(
                "position {}: missing closing quote `{}` in attribute value", offset + i, quote));
        }
        const std::string_view raw = source.substr(i + 1, close - i - 1);
        i = close + 1;

        // Like a quote in an element name: it would pair with another quote once written.
        if (const std::size_t inKey = key.find_first_of("\"'"); inKey != std::string_view::npos) {
            return attributeError(fmt::format("position {}: an attribute name cannot hold a quote",
                                              offset + keyStart + inKey));
        }
        // Must run before the attribute is stored, as it would otherwise find the key itself, and
        // because it records attributes_.size() as the key's coming index.
        if (auto error = checkDuplicate(key, offset + keyStart)) {
            return error;
        }
        std::string value;
        if (auto error = normaliseAttributeValue(raw, value)) {
            return error;
        }
        attributes_.push_back(Attribute{std::string(key), std::move(value)});
        attributeOffsets_.push_back(offset + keyStart);
    }
}

std::optional<std::string> XmlTokenizer::checkDuplicate(std::string_view key, std::size_t offset) {
    // Linear for the usual handful of attributes; an index for tags with many.
    constexpr std::size_t kLinearLimit = 16;
    std::optional<std::size_t> previous;
    if (attributes_.size() < kLinearLimit) {
        for (std::size_t k = 0; k < attributes_.size(); ++k) {
            if (attributes_[k].name == key) {
                previous = k;
                break;
            }
        }
    } else {
        // First reached with 16 attributes stored, when the 17th key is checked. All 16 are
        // entered then, so the index is no longer empty and is not built again for this tag; each
        // later new key is added below.
        if (attributeIndex_.empty()) {
            for (std::size_t k = 0; k < attributes_.size(); ++k) {
                const std::size_t keyOffset = attributeOffsets_[k];
                // The key is cut from text_ and not taken from attributes_, whose strings can move
                // as the vector grows.
                attributeIndex_.emplace(text_.substr(keyOffset, attributes_[k].name.size()), k);
            }
        }
        if (const auto found = attributeIndex_.find(key); found != attributeIndex_.end()) {
            previous = found->second;
        } else {
            attributeIndex_.emplace(key, attributes_.size());
        }
    }
    if (previous) {
        return attributeError(
            fmt::format("position {}: duplicated attribute, previous declaration at position {}",
                        offset, attributeOffsets_[*previous]));
    }
    return std::nullopt;
}

std::optional<std::string> XmlTokenizer::normaliseAttributeValue(std::string_view raw,
                                                                 std::string& out) {
    // The length of raw is enough, since no reference is shorter than the UTF-8 it stands for.
    out.reserve(raw.size());
    std::size_t j = 0;
    while (j < raw.size()) {
        const char c = raw[j];
        // Raw white space becomes a space, and CR LF becomes a single one. Characters from
        // references are appended directly and escape this, which is why the writer puts tab and
        // line feed in values as references: a raw line feed reads as a space, `&#10;` as a line
        // feed.
        if (c == '\t' || c == '\n') {
            out.push_back(' ');
            ++j;
        } else if (c == '\r') {
            out.push_back(' ');
            ++j;
            if (j < raw.size() && raw[j] == '\n') {
                ++j;
            }
        } else if (c == '&') {
            const std::size_t semicolon = raw.find(';', j + 1);
            // The ranges in the messages from here on count from the start of the raw value, not
            // of the text: `x&foo;` reports `foo` at 2..5.
            if (semicolon == std::string_view::npos) {
                return fmt::format(
                    "Error while escaping character at range {}..{}: Cannot find ';' after '&'", j,
                    raw.size());
            }
            const std::string_view name = raw.substr(j + 1, semicolon - j - 1);
            if (!name.empty() && name.front() == '#') {
                const CharacterReference reference = readCharacterReference(name.substr(1));
                switch (reference.status) {
                case CharacterReference::Status::ok:
                    appendUtf8(reference.codePoint, out);
                    break;
                case CharacterReference::Status::zero:
                    return std::string(
                        "invalid character reference: 0x0 character is not permitted in XML");
                case CharacterReference::Status::invalid:
                    // A parsed number is shown in decimal, so `&#xD800;` is reported as `55296`;
                    // with no number to show, the digits appear as written, including the `x`.
                    if (reference.number) {
                        return fmt::format(
                            "invalid character reference: `{}` is not a valid codepoint",
                            *reference.number);
                    }
                    return fmt::format("invalid character reference: `{}` is not a valid codepoint",
                                       name.substr(1));
                }
            } else if (const auto entity = predefinedEntity(name)) {
                out.push_back(*entity);
            } else {
                return fmt::format("at {}..{}: unrecognized entity `{}`", j + 1, semicolon, name);
            }
            j = semicolon + 1;
        } else {
            const std::size_t start = j;
            while (j < raw.size() && raw[j] != '\t' && raw[j] != '\n' && raw[j] != '\r' &&
                   raw[j] != '&') {
                ++j;
            }
            out.append(raw.substr(start, j - start));
        }
    }
    return std::nullopt;
}

} // namespace veradin
