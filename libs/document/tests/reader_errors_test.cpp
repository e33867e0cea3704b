#include "document/reader.hpp"
#include "text_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

using test::Bytes;
using test::bytesOf;

std::string failure(const Bytes& bytes) {
    auto result = readDocument(bytes);
    // A successful read becomes a marker string that no expected message equals. An input accepted
    // by mistake then shows up as an ordinary text mismatch, and `error()` is called solely on a
    // failed result.
    return result.ok() ? "(read succeeded)" : result.error().display();
}

// Takes string literals and the strings built by `inMatrix` and `inRow`, and passes them on as
// bytes so that text and binary inputs share one path through the reader.
std::string failure(std::string_view xml) {
    return failure(bytesOf(xml));
}

// The matrix already has its NAME before `content` begins, so a fragment of just `<NAME/>` is
// enough to make a duplicate. The content is pasted in unescaped, which lets a case inject broken
// markup, references or CDATA.
std::string inMatrix(std::string_view content) {
    return "<ACH-MATRICES><MATRIX><NAME>M</NAME>" + std::string(content) +
           "</MATRIX></ACH-MATRICES>";
}

// A matrix "M" with three hypotheses and a row "R" holding `rowContent`.
std::string inRow(std::string_view rowContent) {
    // The three hypotheses set the number of values a row must have: `C,C,C` fits, `C,C` is
    // reported as expected 3, found 2. They stand before the row, and the row's own NAME is
    // already written, so messages about its values read matrix "M", evidence "R".
    return inMatrix("<HYPOTHESIS/><HYPOTHESIS/><HYPOTHESIS/><EVIDENCE><NAME>R</NAME>" +
                    std::string(rowContent) + "</EVIDENCE>");
}

// One row of the error table. The input is held as bytes because some cases are UTF-16 or gzip
// data, or are deliberately not valid UTF-8.
struct Case {
    // Printed when the comparison fails; it is the quickest way to find the failing row in the
    // table.
    const char* what;
    Bytes input;
    // The whole message including its prefix, compared for equality and not as a substring.
    const char* display;
};

Bytes xml(std::string_view text) {
    return bytesOf(text);
}

TEST(ReadDocumentErrors, EveryMessageFamilyHasItsExactText) {
    const Bytes goodGzip = test::gzipped(xml("<ACH-MATRICES/>"));
    Bytes badChecksum = goodGzip;
    badChecksum[badChecksum.size() - 5] ^= 0x10;

    const Case cases[] = {
        // encoding
        {"odd UTF-16", bytesOf({0xFE, 0xFF, 0x00}),
         "encoding error: UTF-16 data has an odd byte length (1)"},
        {"lone surrogate", bytesOf({0xFF, 0xFE, 0x3C, 0x00, 0x00, 0xDC}),
         "encoding error: invalid UTF-16 (unpaired surrogate?): invalid utf-16: lone surrogate "
         "found"},
        {"bad UTF-8", xml("<ACH-MATRICES>\xE9t\xE9</ACH-MATRICES>"),
         "encoding error: invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 14"},
        {"cut UTF-8", xml("<ACH-MATRICES/>\xF0\x9F\x98"),
         "encoding error: invalid UTF-8: incomplete utf-8 byte sequence from index 15"},
        {"gzip header", bytesOf({0x1F, 0x8B, 0x09, 0x00, 0, 0, 0, 0, 0, 0xFF, 0x03, 0x00}),
         "encoding error: gzip decode failed: invalid gzip header"},
        {"gzip checksum", badChecksum,
         "encoding error: gzip decode failed: corrupt gzip stream does not have a matching "
         "checksum"},
        {"gzip truncated", Bytes(goodGzip.begin(), goodGzip.begin() + 12),
         "encoding error: gzip decode failed: unexpected end of file"},
        // xml, one of each class
        {"syntax", xml("<ACH-MATRICES><!x></ACH-MATRICES>"),
         "xml error: syntax error: unknown or missed symbol in markup"},
        {"ill-formed", xml("<ACH-MATRICES><MATRIX></ACH-MATRICES>"),
         "xml error: ill-formed document: expected `</MATRIX>`, but `</ACH-MATRICES>` was found"},
        {"attribute", xml("<ACH-MATRICES a=1/>"),
         "xml error: error while parsing attribute: position 16: attribute value must be "
         "enclosed in `\"` or `'`"},
        {"attribute reference", xml("<ACH-MATRICES a='&copy;'/>"),
         "xml error: at 1..5: unrecognized entity `copy`"},
        {"reference not closed", xml("<ACH-MATRICES><X>a &amp b"),
         "xml error: syntax error: entity or character reference not closed: `;` not found "
         "before end of input"},
        // format: around the root
        {"text before root", xml(" x <ACH-MATRICES/>"),
         "format error: non-whitespace text outside the root element"},
        {"empty file", xml(""), "format error: document contains no root element"},
        {"only white space", xml(" \r\n\t"), "format error: document contains no root element"},
        {"only a prolog", xml("<?xml version=\"1.0\"?><!-- x -->"),
         "format error: document contains no root element"},
        {"wrong root", xml("<ach-matrices/>"),
         "format error: root element is \"ach-matrices\", expected \"ACH-MATRICES\""},
        {"prefixed root", xml("<a:ACH-MATRICES xmlns:a='u'/>"),
         "format error: root element is \"a:ACH-MATRICES\", expected \"ACH-MATRICES\""},
        // format: structure
        {"bare word in matrix", xml(inMatrix("word")),
         "format error: unexpected text directly inside <MATRIX>"},
        {"entity in matrix", xml(inMatrix("&amp;")),
         "format error: unexpected character data directly inside <MATRIX>"},
        {"white-space reference in root", xml("<ACH-MATRICES>&#32;</ACH-MATRICES>"),
         "format error: unexpected character data directly inside <ACH-MATRICES>"},
        {"CDATA in row", xml(inRow("<![CDATA[ ]]>")),
         "format error: unexpected character data directly inside <EVIDENCE>"},
        {"end inside root", xml("<ACH-MATRICES>"),
         "format error: unexpected end of file in <ACH-MATRICES>"},
        {"end inside matrix", xml("<ACH-MATRICES><MATRIX><NAME>M</NAME>"),
         "format error: unexpected end of file in <MATRIX>"},
        {"end inside leaf", xml("<ACH-MATRICES><MATRIX><NAME>M"),
         "format error: unexpected end of file in <NAME>"},
        {"end inside kept element", xml("<ACH-MATRICES><X><Y>text"),
         "format error: unexpected end of file in <Y>"},
        {"leaf attribute", xml(inMatrix("<SORT a=\"1\">0</SORT>")),
         "format error: attributes on leaf element <SORT> are not part of the format"},
        {"empty leaf attribute", xml(inRow("<NOTES a=\"1\"/>")),
         "format error: attributes on leaf element <NOTES> are not part of the format"},
        {"element in leaf", xml(inRow("<NOTES>a<b>c</b></NOTES>")),
         "format error: element <b> inside leaf element <NOTES>"},
        {"empty element in leaf", xml("<ACH-MATRICES><PROJECT-TITLE><br/></PROJECT-TITLE>"),
         "format error: element <br> inside leaf element <PROJECT-TITLE>"},
        // format: once-only children
        {"two classifications",
         xml("<ACH-MATRICES><CLASSIFICATION/><CLASSIFICATION/></ACH-MATRICES>"),
         "format error: <ACH-MATRICES> has more than one <CLASSIFICATION> child"},
        {"two titles", xml("<ACH-MATRICES><PROJECT-TITLE/><PROJECT-TITLE a='1'/>"),
         "format error: <ACH-MATRICES> has more than one <PROJECT-TITLE> child"},
        {"two last indexes", xml("<ACH-MATRICES><LAST-INDEX>1</LAST-INDEX><LAST-INDEX>"),
         "format error: <ACH-MATRICES> has more than one <LAST-INDEX> child"},
        {"two names", xml(inMatrix("<NAME/>")),
         "format error: <MATRIX> has more than one <NAME> child"},
        {"two sorts", xml(inMatrix("<SORT/><SORT/>")),
         "format error: <MATRIX> has more than one <SORT> child"},
        {"two colour schemes", xml(inMatrix("<COLOR-SCHEME/><COLOR-SCHEME/>")),
         "format error: <MATRIX> has more than one <COLOR-SCHEME> child"},
        {"two custom colours", xml(inMatrix("<CUSTOM-COLORS/><CUSTOM-COLORS><C/></CUSTOM-COLORS>")),
         "format error: <MATRIX> has more than one <CUSTOM-COLORS> child"},
        {"two extension elements", xml(inMatrix("<VERADIN/><HYPOTHESIS/><VERADIN/>")),
         "format error: <MATRIX> has more than one <VERADIN> child"},
        {"two widths", xml(inMatrix("<COLUMN><WIDTH>1</WIDTH><WIDTH>2</WIDTH></COLUMN>")),
         "format error: <COLUMN> has more than one <WIDTH> child"},
        {"two hypothesis names", xml(inMatrix("<HYPOTHESIS><NAME/><NAME/></HYPOTHESIS>")),
         "format error: <HYPOTHESIS> has more than one <NAME> child"},
        {"two row notes", xml(inRow("<NOTES/><X/><NOTES/>")),
         "format error: <EVIDENCE> has more than one <NOTES> child"},
        {"two row values", xml(inRow("<VALUES>C,C,C</VALUES><VALUES>C,C,C</VALUES>")),
         "format error: <EVIDENCE> has more than one <VALUES> child"},
        {"two ratings questions",
         xml(inMatrix("<VERADIN><RATINGS-QUESTION/><RATINGS-QUESTION/></VERADIN>")),
         "format error: <VERADIN> has more than one <RATINGS-QUESTION> child"},
        // format: interpreted leaves
        {"credibility", xml(inRow("<CREDIBILITY> very high </CREDIBILITY>")),
         "format error: <EVIDENCE>: <CREDIBILITY> has unknown value \"very high\""},
        {"relevance", xml(inRow("<RELEVANCE>3</RELEVANCE>")),
         "format error: <EVIDENCE>: <RELEVANCE> has unknown value \"3\""},
        {"flag", xml(inRow("<FLAG>3</FLAG>")),
         "format error: <EVIDENCE>: <FLAG> has unknown value \"3\""},
        {"flag quoted untrimmed", xml(inRow("<FLAG>\t11 </FLAG>")),
         "format error: <EVIDENCE>: <FLAG> has unknown value \"\\t11 \""},
        {"two indicator lists", xml(inMatrix("<VERADIN><INDICATORS/><INDICATORS/></VERADIN>")),
         "format error: <VERADIN> has more than one <INDICATORS> child"},
        {"indicator past the last row",
         xml(inMatrix("<EVIDENCE/><VERADIN><INDICATORS>0,1</INDICATORS></VERADIN>")),
         "format error: <INDICATORS> has unknown value \"1\""},
        {"indicator not a number",
         xml(inMatrix("<EVIDENCE/><VERADIN><INDICATORS> 0 , first </INDICATORS></VERADIN>")),
         "format error: <INDICATORS> has unknown value \"first\""},
        {"indicator signed",
         xml(inMatrix("<EVIDENCE/><VERADIN><INDICATORS>+0</INDICATORS></VERADIN>")),
         "format error: <INDICATORS> has unknown value \"+0\""},
        {"indicator list with a gap",
         xml(inMatrix("<EVIDENCE/><EVIDENCE/><VERADIN><INDICATORS>0,,1</INDICATORS></VERADIN>")),
         "format error: <INDICATORS> has unknown value \"\""},
        {"ratings question case",
         xml(inMatrix("<VERADIN><RATINGS-QUESTION> Expectedness </RATINGS-QUESTION></VERADIN>")),
         "format error: <RATINGS-QUESTION> has unknown value \"Expectedness\""},
        // format: references in content
        {"unknown entity", xml(inRow("<NOTES>&nbsp;</NOTES>")),
         "format error: unknown entity &nbsp;"},
        {"character zero", xml(inRow("<NOTES>&#0;</NOTES>")),
         "format error: unresolvable character reference &#0;"},
        {"upper-case X", xml(inRow("<NOTES>&#X41;</NOTES>")),
         "format error: unresolvable character reference &#X41;"},
        {"surrogate", xml("<ACH-MATRICES><K>&#xDC00;</K></ACH-MATRICES>"),
         "format error: unresolvable character reference &#xDC00;"},
        {"signed", xml(inRow("<NOTES>&#+65;</NOTES>")),
         "format error: unresolvable character reference &#+65;"},
        // rating tokens and value counts
        {"trailing comma", xml(inRow("<VALUES>C,C,</VALUES>")),
         "matrix \"M\", evidence \"R\": unknown rating token \"\""},
        {"lower case", xml(inRow("<VALUES>C,c,C</VALUES>")),
         "matrix \"M\", evidence \"R\": unknown rating token \"c\""},
        {"two spaces", xml(inRow("<VALUES>C  C,C,C</VALUES>")),
         "matrix \"M\", evidence \"R\": unknown rating token \"C  C\""},
        {"no space", xml(inRow("<VALUES>CC,C,C</VALUES>")),
         "matrix \"M\", evidence \"R\": unknown rating token \"CC\""},
        {"semicolons", xml(inRow("<VALUES>C;C;C</VALUES>")),
         "matrix \"M\", evidence \"R\": unknown rating token \"C;C;C\""},
        {"too few", xml(inRow("<VALUES>C,C</VALUES>")),
         "matrix \"M\", evidence \"R\": expected 3 value(s), found 2"},
        {"too many", xml(inRow("<VALUES>C,C,NA,I</VALUES>")),
         "matrix \"M\", evidence \"R\": expected 3 value(s), found 4"},
        {"blank", xml(inRow("<VALUES> </VALUES>")),
         "matrix \"M\", evidence \"R\": expected 3 value(s), found 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(c.input), c.display) << c.what;
    }
}

// Names go into the message with quotes, backslashes and control characters escaped, so they
// cannot be confused with the quotes around them.
TEST(ReadDocumentErrors, NamesInRowMessagesAreQuoted) {
    // The reference `&#9;` is resolved to a tab first and then shown as `\t`. There is one
    // hypothesis and one token, so the count fits and the unknown token `X` is the fault left to
    // report.
    EXPECT_EQ(failure("<ACH-MATRICES><MATRIX><NAME>Say \"hi\"</NAME><HYPOTHESIS/><EVIDENCE>"
                      "<NAME>back\\slash&#9;tab</NAME><VALUES>X</VALUES></EVIDENCE></MATRIX>"
                      "</ACH-MATRICES>"),
              "matrix \"Say \\\"hi\\\"\", evidence \"back\\\\slash\\ttab\": unknown rating "
              "token \"X\"");
    // The row is named by its NAME, not its NUMBER; an unnamed row has an empty name.
    EXPECT_EQ(failure(inMatrix("<EVIDENCE><NUMBER>4</NUMBER><VALUES>C</VALUES></EVIDENCE>")),
              "matrix \"M\", evidence \"\": expected 0 value(s), found 1");
}

// Each input here holds two or more faults, and the expected text shows which check runs first.
// Changing when the reader checks a leaf, a row's values or the ratings question changes these
// results, even if each single message stays the same.
TEST(ReadDocumentErrors, TheFirstFailureInDocumentOrderIsReported) {
    // Interpreted leaves are checked when the row ends, in the order they were written...
    EXPECT_EQ(failure(inRow("<RELEVANCE>x</RELEVANCE><FLAG>9</FLAG><CREDIBILITY>y</CREDIBILITY>")),
              "format error: <EVIDENCE>: <RELEVANCE> has unknown value \"x\"");
    // The same two leaves as above in the opposite order now give the other error, so neither has
    // a fixed priority over the other.
    EXPECT_EQ(failure(inRow("<FLAG>9</FLAG><RELEVANCE>x</RELEVANCE>")),
              "format error: <EVIDENCE>: <FLAG> has unknown value \"9\"");
    // ...so a structural fault later in the same row comes first.
    EXPECT_EQ(failure(inRow("<CREDIBILITY>bad</CREDIBILITY><NOTES/><NOTES/>")),
              "format error: <EVIDENCE> has more than one <NOTES> child");
    // Values wait for the end of the matrix: a later structural fault is reported first.
    EXPECT_EQ(failure(inMatrix("<EVIDENCE><VALUES>bad</VALUES></EVIDENCE><SORT/><SORT/>")),
              "format error: <MATRIX> has more than one <SORT> child");
    // Both rows of the first matrix are wrong: `a` has two values for one hypothesis and `b` has
    // an unknown token. Row `a` is reported because rows are checked in order; an unknown token
    // takes precedence within its own row but not over an earlier row. The duplicate SORT in the
    // second matrix is not reached, since the first matrix is judged at its own end.
    EXPECT_EQ(failure("<ACH-MATRICES><MATRIX><HYPOTHESIS/><EVIDENCE><NAME>a</NAME><VALUES>C,C"
                      "</VALUES></EVIDENCE><EVIDENCE><NAME>b</NAME><VALUES>zz</VALUES>"
                      "</EVIDENCE></MATRIX><MATRIX><SORT/><SORT/></MATRIX></ACH-MATRICES>"),
              "matrix \"\", evidence \"a\": expected 1 value(s), found 2");
    // Within a row, an unknown token wins over the count.
    EXPECT_EQ(failure(inRow("<VALUES>C,zz</VALUES>")),
              "matrix \"M\", evidence \"R\": unknown rating token \"zz\"");
    // The ratings question is judged at the extension's end tag.
    EXPECT_EQ(failure(inMatrix("<VERADIN><RATINGS-QUESTION>x</RATINGS-QUESTION></VERADIN>"
                               "<SORT/><SORT/>")),
              "format error: <RATINGS-QUESTION> has unknown value \"x\"");
}

// The sample mixes a prolog, an attribute with a reference, a character reference, CDATA, a
// comment and kept elements, so that the cuts fall inside many different constructs.
TEST(ReadDocumentErrors, DamagedInputAlwaysEndsInOneError) {
    // Every truncation of a real document, plain and compressed, fails cleanly or, for
    // cuts after the root's end, succeeds.
    const std::string document =
        "<?xml version=\"1.0\"?><ACH-MATRICES a=\"&amp;\"><MATRIX><NAME>M</NAME><HYPOTHESIS>"
        "<NAME>H</NAME></HYPOTHESIS><EVIDENCE><NAME>R</NAME><NOTES>x&#65;<![CDATA[y]]></NOTES>"
        "<VALUES>C</VALUES></EVIDENCE><K><!-- c --><L/></K></MATRIX></ACH-MATRICES>";
    // The same text as UTF-16 behind the byte-order mark FE FF, then gzipped, so a full read has
    // to decompress and convert before it parses.
    const Bytes compressed =
        test::gzipped(test::concat(bytesOf({0xFE, 0xFF}), test::utf16(document, true)));
    // The sample ends with the last byte of the root's end tag, so each length tried here leaves
    // the root unfinished, from the empty input to the one that lacks just the final `>`.
    for (std::size_t cut = 0; cut < document.size(); ++cut) {
        EXPECT_FALSE(readDocument(std::string_view(document).substr(0, cut)).ok()) << cut;
    }
    // Two bytes are needed to recognise gzip at all.
    for (std::size_t cut = 2; cut < compressed.size(); ++cut) {
        const auto result = readDocument(std::span(compressed).first(cut));
        // Stops the test on an unexpected success, because the next line calls `error()`, which
        // needs a failed result.
        ASSERT_FALSE(result.ok()) << cut;
        // A cut stream must be refused while decompressing. Any other kind would mean that partly
        // decompressed text had been passed on to the parser.
        EXPECT_EQ(result.error().kind, DocumentError::Kind::Encoding) << cut;
    }
    // The control for both loops: the uncut stream reads successfully, so the failures above come
    // from the cuts and not from a mistake in the sample.
    EXPECT_TRUE(readDocument(compressed).ok());
}

} // namespace
} // namespace veradin
