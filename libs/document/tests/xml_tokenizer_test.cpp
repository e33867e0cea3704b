/*
 * Feeds short pieces of markup to XmlTokenizer and compares the events it hands out, or the error
 * that ends them. events() calls next() until the end of input or the first error and turns each
 * result into a line of text, so a test can compare a whole run with plain strings. firstEvent()
 * and lastEvent() pick one line from such a run; an error is the last line, which is what the
 * error table relies on. Expected errors are whole messages, positions included.
 */
#include "document/xml_tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veradin {
namespace {

// Every event up to the end of input (or the error) in a compact form.
std::vector<std::string> events(std::string_view text) {
    // The tokenizer works on a view, so the caller's text has to stay alive during the loop. The
    // lines are strings of their own and do not depend on it afterwards.
    XmlTokenizer tokens(text);
    std::vector<std::string> out;
    for (;;) {
        auto next = tokens.next();
        // An error ends the run, and its line joins those of the events before it, so a test can
        // also see what was handed out first.
        if (!next) {
            out.push_back("error: " + next.error());
            return out;
        }
        const XmlEvent& event = next.value();
        std::string line;
        // There is no default label, so a compiler that warns about unhandled enumerators points
        // here when a kind is added. Without a case of its own the new kind would give an empty
        // line.
        switch (event.kind) {
        case XmlEventKind::startTag:
            line = "start " + std::string(event.name);
            break;
        case XmlEventKind::emptyTag:
            line = "empty " + std::string(event.name);
            break;
        case XmlEventKind::endTag:
            line = "end " + std::string(event.name);
            break;
        case XmlEventKind::text:
            line = "text [" + std::string(event.text) + "]";
            break;
        case XmlEventKind::cdata:
            line = "cdata [" + std::string(event.text) + "]";
            break;
        case XmlEventKind::comment:
            line = "comment [" + std::string(event.text) + "]";
            break;
        case XmlEventKind::declaration:
            line = "decl [" + std::string(event.text) + "]";
            break;
        case XmlEventKind::processingInstruction:
            line = "pi [" + std::string(event.text) + "]";
            break;
        case XmlEventKind::doctype:
            line = "doctype " + std::string(event.name);
            break;
        case XmlEventKind::reference:
            line = "ref " + std::string(event.name);
            break;
        case XmlEventKind::endOfInput:
            out.push_back("eof");
            return out;
        }
        // Runs for each kind that reaches it and adds nothing when the event has no attributes.
        // The brackets make spaces and empty values visible.
        for (const Attribute& attribute : event.attributes) {
            line += " " + attribute.name + "=[" + attribute.value + "]";
        }
        out.push_back(line);
    }
}

// Tokenises the whole text, not just its beginning. front() has something to return because
// events() adds "eof" or an error before it returns, and returning by value copies the line out of
// the temporary vector.
std::string firstEvent(std::string_view text) {
    return events(text).front();
}
std::string lastEvent(std::string_view text) {
    return events(text).back();
}

using Lines = std::vector<std::string>;

TEST(XmlTokenizer, HandsOutEveryKindOfEvent) {
    // The byte order mark in front gives no event. The quoted "]>" inside the DOCTYPE must not end
    // it, and text is split at references, so "t&amp;&#65;" comes out as three events. The space
    // in "<p:f >" is not part of the name, and text after the root's end tag is handed out, not
    // refused.
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"]>\">]>"
                             "<?style a?><r a='1' x:b=\"2\"><!--c-->t&amp;&#65;<![CDATA[<c>]]>"
                             "<e/><p:f ></p:f ></r>after";
    EXPECT_EQ(events(text), (Lines{
                                "decl [xml version=\"1.0\"]",
                                "doctype r",
                                "pi [style a]",
                                "start r a=[1] x:b=[2]",
                                "comment [c]",
                                "text [t]",
                                "ref amp",
                                "ref #65",
                                "cdata [<c>]",
                                "empty e",
                                "start p:f",
                                "end p:f",
                                "end r",
                                "text [after]",
                                "eof",
                            }));
}

TEST(XmlTokenizer, NormalisesLineEndsInTextButNotElsewhere) {
    // A \r\n pair counts as one line end and a lone \r as one too, so the text ends up with four
    // \n.
    EXPECT_EQ(events("<a>x\r\ny\rz\n\r\n</a>"),
              (Lines{"start a", "text [x\ny\nz\n\n]", "end a", "eof"}));
    // CDATA is normalised just like text; the comment below keeps its \r\n.
    EXPECT_EQ(events("<a><![CDATA[1\r\n2]]>\r</a>"),
              (Lines{"start a", "cdata [1\n2]", "text [\n]", "end a", "eof"}));
    EXPECT_EQ(events("<!--\r\n-->"), (Lines{"comment [\r\n]", "eof"}));
}

TEST(XmlTokenizer, NormalisesAttributeValuesAndResolvesTheirReferences) {
    // Literal white space in a value becomes a space, and the \r\n pair gives one space, not two.
    EXPECT_EQ(firstEvent("<a v='x\ty\nz\r\nw\rq'/>"), "empty a v=[x y z w q]");
    // Characters given by reference escape that rule: &#9; stays a tab, &#10; a line feed and
    // &#13; a carriage return. This is why a writer has to use references to keep them in an
    // attribute.
    EXPECT_EQ(firstEvent("<a v=\"&lt;&gt;&amp;&apos;&quot;&#9;&#x41;&#xa;&#10;&#13;\"/>"),
              "empty a v=[<>&'\"\tA\n\n\r]");
    // Neither `>` nor the other kind of quote ends a quoted value, and the spaces around `=` are
    // dropped.
    EXPECT_EQ(firstEvent("<a v = \"1>2\" w='\"' />"), "empty a v=[1>2] w=[\"]");
    // Attributes need no space between them; names are taken as written.
    EXPECT_EQ(firstEvent("<a b='1'c='2'/>"), "empty a b=[1] c=[2]");
}

TEST(XmlTokenizer, AfterTheEndEveryCallGivesEndOfInput) {
    XmlTokenizer tokens("<a/>");
    EXPECT_EQ(tokens.next().value().kind, XmlEventKind::emptyTag);
    // Asked twice on purpose: reaching the end is a lasting state, not an event given once.
    EXPECT_EQ(tokens.next().value().kind, XmlEventKind::endOfInput);
    EXPECT_EQ(tokens.next().value().kind, XmlEventKind::endOfInput);
}

TEST(XmlTokenizer, ManyAttributesAreCheckedForDuplicates) {
    std::string tag = "<a";
    for (int k = 0; k < 40; ++k) {
        tag += " k" + std::to_string(k) + "='v'";
    }
    const std::string unique = tag + "/>";
    // Two lines, the tag and "eof", mean that forty different names raised no error.
    EXPECT_EQ(events(unique).size(), 2u);
    const std::string repeated = tag + " k7='again'/>";
    // Positions count from the `<` at 0. "<a" takes 2 bytes, k0 to k9 take 7 each and k10 to k39
    // take 8 each, which makes 312; after the space the second k7 stands at 313. The first one
    // stands at 2 + 7 * 7 + 1 = 52.
    EXPECT_EQ(lastEvent(repeated),
              "error: error while parsing attribute: position 313: duplicated attribute, "
              "previous declaration at position 52");
}

// `description` leaves out the "error: " that events() puts in front; the loop below adds it
// again.
struct ErrorCase {
    const char* text;
    const char* description;
};

// Offsets have two origins. Attribute errors count from the `<`: in `<a b/>` the key ends at 4.
// Reference errors count from the start of the value: in `x&nbsp;` the name takes 2..6, the end
// excluded. A number that parses but is no valid code point is shown in decimal, so &#xD800;
// appears as 55296, while one that does not parse is shown as written, like X41.
TEST(XmlTokenizer, DescribesEveryError) {
    // What is missing depends on where the input stops: in `<a b='1>` the `>` lies inside the
    // quotes, so the value is reported as unclosed, not the tag.
    const ErrorCase cases[] = {
        // syntax
        {"<a><!-x</a>", "syntax error: unknown or missed symbol in markup"},
        {"<a><![CDAT[x]]></a>", "syntax error: unknown or missed symbol in markup"},
        {"< a/>", "syntax error: unknown or missed symbol in markup"},
        {"<a/ >x</a/>", "syntax error: unknown or missed symbol in markup"},
        {"<?pi x", "syntax error: processing instruction not closed: `?>` not found before end "
                   "of input"},
        {"<?xml version='1.0'",
         "syntax error: XML declaration not closed: `?>` not found before end of input"},
        {"<!-- x -- >", "syntax error: comment not closed: `-->` not found before end of input"},
        {"<!DOCTYPE a [ <!ENTITY b '>'> ",
         "syntax error: DOCTYPE not closed: `>` not found before end of input"},
        {"<a><![CDATA[x]>", "syntax error: CDATA not closed: `]]>` not found before end of input"},
        {"<a b='1'", "syntax error: tag not closed: `>` not found before end of input"},
        {"<a></a", "syntax error: tag not closed: `>` not found before end of input"},
        {"<", "syntax error: tag not closed: `>` not found before end of input"},
        {"<a b='1>", "syntax error: attribute value not closed: `'` not found before end of input"},
        {"<a b=\"1>",
         "syntax error: attribute value not closed: `\"` not found before end of input"},
        {"<a>x &amp", "syntax error: entity or character reference not closed: `;` not found "
                      "before end of input"},
        // ill-formed
        {"<a></b>", "ill-formed document: expected `</a>`, but `</b>` was found"},
        {"</a>", "ill-formed document: close tag `</a>` does not match any open tag"},
        {"<a/></a>", "ill-formed document: close tag `</a>` does not match any open tag"},
        {"<!DOCTYPE >",
         "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document "
         "type"},
        {"<a>Tom & Jerry</a>", "ill-formed document: entity or character reference not closed: "
                               "`;` not found before `<`"},
        {"<a>&a&b;</a>", "ill-formed document: entity or character reference not closed: `;` "
                         "not found before `&`"},
        // attribute
        {"<a b/>", "error while parsing attribute: position 4: attribute key must be directly "
                   "followed by `=` or space"},
        {"<a b c='1'/>", "error while parsing attribute: position 4: attribute key must be "
                         "directly followed by `=` or space"},
        {"<a b= />", "error while parsing attribute: position 6: `=` must be followed by an "
                     "attribute value"},
        {"<a b=1/>", "error while parsing attribute: position 5: attribute value must be "
                     "enclosed in `\"` or `'`"},
        {"<a b\"x=\" c='1'>", "error while parsing attribute: position 7: missing closing quote "
                              "`\"` in attribute value"},
        {"<a b='1' b='2'/>", "error while parsing attribute: position 9: duplicated attribute, "
                             "previous declaration at position 3"},
        // references in attribute values
        {"<a b='x&amp'/>",
         "Error while escaping character at range 1..5: Cannot find ';' after '&'"},
        {"<a b='x&nbsp;'/>", "at 2..6: unrecognized entity `nbsp`"},
        {"<a b='&#0;'/>", "invalid character reference: 0x0 character is not permitted in XML"},
        {"<a b='&#xD800;'/>", "invalid character reference: `55296` is not a valid codepoint"},
        {"<a b='&#x110000;'/>", "invalid character reference: `1114112` is not a valid codepoint"},
        {"<a b='&#X41;'/>", "invalid character reference: `X41` is not a valid codepoint"},
        {"<a b='&#-1;'/>", "invalid character reference: `-1` is not a valid codepoint"},
        {"<a b='&#99999999999;'/>",
         "invalid character reference: `99999999999` is not a valid codepoint"},
        {"<a b='&#;'/>", "invalid character reference: `` is not a valid codepoint"},
    };
    for (const ErrorCase& c : cases) {
        // Many inputs hand out a start tag before they fail, so the last line is compared. The
        // input is printed on failure because all cases share this one expectation.
        EXPECT_EQ(lastEvent(c.text), std::string("error: ") + c.description) << c.text;
    }
}

TEST(XmlTokenizer, ReferenceHelpers) {
    // The argument is what stands between `&#` and `;`. Hex digits may be of either case and
    // leading zeros are ignored, and 0x10FFFF is the highest value accepted.
    EXPECT_EQ(parseCharacterReference("65"), 65u);
    EXPECT_EQ(parseCharacterReference("x1F600"), 0x1F600u);
    EXPECT_EQ(parseCharacterReference("x1f600"), 0x1F600u);
    EXPECT_EQ(parseCharacterReference("0065"), 65u);
    EXPECT_EQ(parseCharacterReference("x10FFFF"), 0x10FFFFu);
    // The marker for hex is a lower-case x only, signs are refused, and so are zero and
    // surrogates. 4294967296 is 2^32, which would wrap to 0 in 32 bits, and the last number does
    // not fit 64 bits either, so overflow has to be noticed while parsing.
    for (const char* bad : {"0", "x0", "", "x", "X41", "+65", "-1", "6a", "xDFFF", "x110000",
                            "4294967296", "99999999999999999999"}) {
        EXPECT_FALSE(parseCharacterReference(bad).has_value()) << bad;
    }
    EXPECT_EQ(predefinedEntity("quot"), '"');
    EXPECT_FALSE(predefinedEntity("nbsp").has_value());
    // Entity names are case-sensitive: "amp" is predefined, "AMP" is not.
    EXPECT_FALSE(predefinedEntity("AMP").has_value());
}

} // namespace
} // namespace veradin
