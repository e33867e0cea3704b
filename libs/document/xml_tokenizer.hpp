#pragma once

// A pull tokenizer for the XML that project documents use. It works on decoded UTF-8 text
// held in memory and hands out one event at a time. It processes no document type
// declaration: the only entities are the five predefined ones and character references,
// so nothing outside the text is ever read and nothing expands.
//
// Text comes untrimmed with line ends normalised (CR LF and a lone CR become LF). Attribute
// values come normalised (tab, LF, CR and CR LF become one space) with references resolved.
// End tags must match their start tags; empty-element tags are reported as such. A reference
// in content is handed out by name for the caller to resolve.

#include "document/model.hpp"
#include "document/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veradin {

enum class XmlEventKind {
    startTag,
    endTag,
    emptyTag,
    text,
    cdata,
    comment,
    declaration,
    processingInstruction,
    doctype,
    reference,
    endOfInput,
};

// One event. Views and the attribute span stay valid until the next call to next().
struct XmlEvent {
    XmlEventKind kind = XmlEventKind::endOfInput;
    // Tags: the element's full name, prefix included. Reference: the text between "&" and ";".
    // Doctype: the document type's name.
    std::string_view name{};
    // Start and empty-element tags: the attributes in written order.
    std::span<const Attribute> attributes{};
    // Text and CDATA: the content. Comments, declarations, processing instructions and
    // document type declarations: the raw text between the delimiters.
    std::string_view text{};
};

class XmlTokenizer {
  public:
    // A UTF-8 byte-order mark at the very start of `text` is skipped. `text` must outlive
    // the tokenizer.
    explicit XmlTokenizer(std::string_view text);

    // The next event, or the description of what is wrong ("syntax error: ...",
    // "ill-formed document: ...", "error while parsing attribute: ...", or the description of
    // a bad reference in an attribute value). After end of input, every call gives end of
    // input again; after an error the tokenizer must not be used further.
    Result<XmlEvent, std::string> next();

  private:
    Result<XmlEvent, std::string> markup();
    Result<XmlEvent, std::string> bangMarkup();
    Result<XmlEvent, std::string> endTag();
    Result<XmlEvent, std::string> startTag();
    Result<XmlEvent, std::string> contentReference();
    XmlEvent textRun();
    std::optional<std::string> parseAttributes(std::string_view source, std::size_t offset);
    std::optional<std::string> normaliseAttributeValue(std::string_view raw, std::string& out);
    std::optional<std::string> checkDuplicate(std::string_view key, std::size_t offset);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> open_;
    std::vector<Attribute> attributes_;
    std::vector<std::size_t> attributeOffsets_;
    std::unordered_map<std::string_view, std::size_t> attributeIndex_;
    std::string buffer_;
};

// A character reference's text after "#": decimal digits, or "x" and hexadecimal digits,
// naming a Unicode scalar value other than 0. Gives the code point or nothing.
std::optional<std::uint32_t> parseCharacterReference(std::string_view digits);

// The text of one of the five predefined entities (lt, gt, amp, apos, quot), or nothing.
std::optional<char> predefinedEntity(std::string_view name);

} // namespace veradin
