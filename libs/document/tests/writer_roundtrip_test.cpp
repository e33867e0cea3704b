/*
 * Checks that a Project survives writeDocument followed by readDocument, both plain and
 * compressed. One test starts from a hand-written document full of content that the reader keeps
 * or normalises, the other from a Project filled in code with text that is hard to escape.
 * Projects are compared rather than the source text, because comments, the prolog and the original
 * layout are not part of a Project.
 */
#include "document/reader.hpp"
#include "document/writer.hpp"
#include "text_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

using test::Bytes;

// A legacy-looking document that uses everything the reader keeps or normalises.
const std::string kRichDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE ACH-MATRICES>\n"
    "<!-- saved by hand -->\n"
    "<ACH-MATRICES version=\"2.0.5\" xmlns:x=\"urn:x\" note=\"tab\there&#9;and&#10;line&#13;\">\n"
    "  <CLASSIFICATION>  UNCLASSIFIED  </CLASSIFICATION>\n"
    "  <x:META when=\"today\"><![CDATA[<raw> & ]]>text&#x1F600;<x:SUB a=\"&lt;&quot;\"/>"
    "\r\n   <?pi inside?>tail\r</x:META>\n"
    "  <PROJECT-TITLE>Title &amp; &apos;quotes&apos; &#13;&#10;end</PROJECT-TITLE>\n"
    "  <MATRIX id=\"1\" hidden=\"\">\n"
    "    <NAME>M\t1</NAME>\n"
    "    <EVIDENCE n=\"e1\">\n"
    "      <NOTES>line one\r\nline two\rline three&#13;<![CDATA[ ]]>\t</NOTES>\n"
    "      <FLAG> 2 </FLAG><VALUES> C C ,NA</VALUES><RELEVANCE>low</RELEVANCE>\n"
    "      <ATTACHMENT kind=\"image\"><FILE>a.png</FILE><FILE>b.png</FILE></ATTACHMENT>\n"
    "    </EVIDENCE>\n"
    "    <CUSTOM-COLORS scheme=\"mine\"><COLOR rating=\"C C\">#00ff00</COLOR>\n</CUSTOM-COLORS>\n"
    "    <HYPOTHESIS tag=\"a\"><NAME>H1</NAME><WHY>because</WHY></HYPOTHESIS>\n"
    "    <COLUMN><EXTRA/><WIDTH> 80 </WIDTH></COLUMN>\n"
    "    <VERADIN build=\"7\"><FUTURE flag=\"on\">x</FUTURE>"
    "<RATINGS-QUESTION>expectedness</RATINGS-QUESTION></VERADIN>\n"
    "    <HYPOTHESIS><NAME/></HYPOTHESIS>\n"
    "    <EVIDENCE/>\n"
    "    <MATRIX><NAME>not a real matrix</NAME></MATRIX>\n"
    "  </MATRIX>\n"
    "  <MATRIX/>\n"
    "  <LAST-INDEX>12</LAST-INDEX>\n"
    "</ACH-MATRICES>\n"
    "<!-- trailing --> junk <";

TEST(RoundTrip, KeptAndNormalisedContentSurvivesWritingAndReading) {
    const auto first = readDocument(kRichDocument);
    ASSERT_TRUE(first.ok()) << first.error().display();
    const Project& project = first.value();

    // Spot checks that the document really exercises what it should.
    EXPECT_EQ(project.attributes.at(2).value, "tab here\tand\nline\r");
    EXPECT_EQ(project.title, "Title & 'quotes' \r\nend");
    const Matrix& matrix = project.matrices.at(0);
    // Written line ends have become LF; only the CR given as a reference remains, followed by the
    // space from the CDATA section and the tab.
    EXPECT_EQ(matrix.evidence.at(0).notes, "line one\nline two\nline three\r \t");
    // The second row is empty, yet has one unset value for each of the two hypotheses, the later
    // of which stands before it but after the first row.
    EXPECT_EQ(matrix.evidence.at(1).values, (std::vector<CellValue>{std::nullopt, std::nullopt}));
    EXPECT_EQ(matrix.columns.at(0).width, " 80 ");
    EXPECT_EQ(matrix.ratingsQuestion, RatingsQuestion::expectedness);
    // The three children are the text up to x:SUB, x:SUB itself and the text after it, joined
    // across the processing instruction.
    EXPECT_EQ(project.extra.at(0).children.size(), 3u);

    for (const bool compressed : {false, true}) {
        const auto bytes = writeDocument(project, true, compressed);
        ASSERT_TRUE(bytes.ok()) << bytes.error().display();
        // The same call reads both forms; it is not told whether the bytes are compressed.
        const auto second = readDocument(bytes.value());
        ASSERT_TRUE(second.ok()) << second.error().display();
        EXPECT_EQ(second.value(), project);
        // Writing what was read back gives the same bytes again.
        EXPECT_EQ(writeDocument(second.value(), true, compressed).value(), bytes.value());
    }
}

TEST(RoundTrip, AwkwardTextInEveryFieldComesBack) {
    // Each part can break a careless writer: outer spaces, a CR that would read back as LF if
    // written raw, "]]>", a control character, and "&amp;", which must come back as those five
    // characters and not as "&".
    const std::string awkward = "  <&>\"' \t\r\n\r \xC3\xA9\xF0\x9F\x98\x80 ]]> &amp; \x01 ";
    const std::vector<Attribute> attributes = {{"a", awkward}, {"p:b", ""}};
    // Has a single text node before L, because the reader merges adjacent text and two in a row
    // would not compare equal.
    const RawElement keptElement{
        "K", attributes, {RawNode{awkward}, RawNode{RawElement{"L", attributes, {}}}}};

    Project project;
    project.attributes = attributes;
    project.classification = awkward;
    project.title = awkward;
    project.lastIndex = awkward;
    project.extra = {keptElement};
    Matrix& matrix = project.matrices.emplace_back();
    matrix.attributes = attributes;
    matrix.name = awkward;
    matrix.sort = awkward;
    matrix.colorScheme = awkward;
    // The name must be CUSTOM-COLORS, since that is the element the reader files under
    // customColors.
    matrix.customColors = RawElement{"CUSTOM-COLORS", attributes, {RawNode{keptElement}}};
    matrix.columns.push_back(Column{attributes, awkward, {keptElement}});
    matrix.hypotheses.push_back(Hypothesis{attributes, awkward, {keptElement}});
    matrix.hypotheses.push_back(Hypothesis{{}, "", {}});
    Evidence& row = matrix.evidence.emplace_back();
    row.attributes = attributes;
    // Type is in this list because it is free text, not a fixed set of values like the grades
    // below.
    for (std::string* field : {&row.number, &row.code, &row.name, &row.date, &row.time, &row.link,
                               &row.notes, &row.type}) {
        *field = awkward;
    }
    // Grades, flag and ratings question are set to values other than the defaults, so an element
    // the writer left out would show up as a difference.
    row.credibility = Grade::high;
    row.relevance = Grade::low;
    row.flag = Flag::red;
    // One value for each of the two hypotheses added above, with a set and an unset one.
    row.values = {Rating::noBearing, std::nullopt};
    row.extra = {keptElement};
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    matrix.veradinAttributes = attributes;
    matrix.veradinExtra = {keptElement};
    matrix.extra = {keptElement};

    for (const bool compressed : {false, true}) {
        const auto bytes = writeDocument(project, true, compressed);
        ASSERT_TRUE(bytes.ok()) << bytes.error().display();
        const auto back = readDocument(bytes.value());
        ASSERT_TRUE(back.ok()) << back.error().display();
        EXPECT_EQ(back.value(), project);
    }
}

} // namespace
} // namespace veradin
