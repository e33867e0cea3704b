// Every element or attribute name the reader takes must come back from writing unchanged, so
// that a document that opens can always be saved; names that could not are refused at open.

#include "document/reader.hpp"
#include "document/writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

struct NameCase {
    const char* what;
    std::string document;
    // Empty: the document opens and saves; otherwise the display text of its refusal.
    std::string refusal;
};

std::string inRoot(const std::string& content) {
    return "<ACH-MATRICES>" + content + "</ACH-MATRICES>";
}

std::string inRow(const std::string& content) {
    return inRoot("<MATRIX><EVIDENCE>" + content + "</EVIDENCE></MATRIX>");
}

TEST(NameShapes, EveryNameTheReaderTakesIsWrittenBackOrRefusedAtOpen) {
    const std::vector<NameCase> cases = {
        // Quotes in names pair with other quotes in the tag: never writable on their own.
        {"quote attribute names paired across attributes", "<ACH-MATRICES \"=\"\" 3\"=\"\"/>",
         "xml error: error while parsing attribute: position 14: an attribute name cannot hold "
         "a quote"},
        {"the same without the space", "<ACH-MATRICES \"=\"\"3\"=\"\"/>",
         "xml error: error while parsing attribute: position 14: an attribute name cannot hold "
         "a quote"},
        {"apostrophes around an attribute name", "<ACH-MATRICES 'a'=\"1\"/>",
         "xml error: error while parsing attribute: position 14: an attribute name cannot hold "
         "a quote"},
        {"quote inside a structural element's attribute name", inRoot("<MATRIX a\"b\"=\"1\"/>"),
         "xml error: error while parsing attribute: position 23: an attribute name cannot hold "
         "a quote"},
        {"quote in a kept element's name", inRoot("<q\"x\"/>"),
         "xml error: syntax error: position 16: an element name cannot hold a quote"},
        {"apostrophes in a kept element's name", inRow("<n'a'>t</n'a'>"),
         "xml error: syntax error: position 34: an element name cannot hold a quote"},
        // Well-formed names and the odd ones the reader has always taken.
        {"prefixed names", inRoot("<x:META xmlns:x=\"urn:x\" xml:lang=\"en\"/>"), ""},
        {"non-ASCII names", "<ACH-MATRICES größe=\"1\"><élément/></ACH-MATRICES>", ""},
        {"names starting with digits or dashes", inRoot("<3x -y=\"1\"><-z/></3x>"), ""},
        {"markup characters in attribute names",
         "<ACH-MATRICES x<y=\"1\" x/y=\"2\" x&y=\"3\" /=\"4\" />", ""},
        {"an empty attribute name", "<ACH-MATRICES =\"1\"/>", ""},
        {"markup characters in element names", inRoot("<a=b/><a<b>t</a<b><a&b/><<c/>"), ""},
        {"no-break space and control character in names",
         inRoot("<a\xC2\xA0"
                "b c\x01=\"1\"/>"),
         ""},
        {"names of structural elements at other levels",
         inRow("<MATRIX/><ACH-MATRICES a=\"1\"/><VERADIN><RATINGS-QUESTION/></VERADIN>"), ""},
        {"attributes on every structural element",
         inRoot("<MATRIX m=\"1\"><COLUMN c=\"2\"/><HYPOTHESIS h=\"3\"/><EVIDENCE e=\"4\"/>"
                "<VERADIN v=\"5\"/></MATRIX>"),
         ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = readDocument(c.document);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().display(), c.refusal);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error().display();
        for (const bool compressed : {false, true}) {
            const auto bytes = writeDocument(read.value(), true, compressed);
            ASSERT_TRUE(bytes.ok()) << bytes.error().display();
            const auto again = readDocument(bytes.value());
            ASSERT_TRUE(again.ok()) << again.error().display();
            EXPECT_EQ(again.value(), read.value());
        }
    }
}

} // namespace
} // namespace veradin
