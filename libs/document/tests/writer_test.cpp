#include "document/reader.hpp"
#include "document/writer.hpp"
#include "text_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

using test::Bytes;

// The line names UTF-16 although serialiseDocument returns UTF-8 text; writeDocument does the
// encoding afterwards. With its line break it is 41 bytes long, which counts in the offsets that
// errors report.
constexpr std::string_view kDeclarationLine = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";

// A RawNode holds either a string or another element, so children can mix text and nested
// elements. With both defaults the element has just a name.
RawElement kept(std::string name, std::vector<Attribute> attributes = {},
                std::vector<RawNode> children = {}) {
    return RawElement{std::move(name), std::move(attributes), std::move(children)};
}

// Row sizes are independent of the hypothesis count, so a caller can build rows that do not fit.
// matrixWith(2, {2, 3, 1}) gives two hypotheses and rows R1 to R3, of which only R1 has one value
// per hypothesis. The names matter because error messages quote them.
Matrix matrixWith(std::size_t hypotheses, std::vector<std::size_t> rowValueCounts) {
    Matrix matrix;
    matrix.name = "M";
    matrix.hypotheses.resize(hypotheses);
    for (std::size_t k = 0; k < rowValueCounts.size(); ++k) {
        // This reference holds only until the next emplace_back, which may move the rows.
        Evidence& row = matrix.evidence.emplace_back();
        row.name = "R" + std::to_string(k + 1);
        row.values.assign(rowValueCounts[k], Rating::expected);
    }
    return matrix;
}

Project projectWith(Matrix matrix) {
    Project project;
    project.matrices.push_back(std::move(matrix));
    return project;
}

// The document's text between the declaration line and the end, as written.
std::string body(const Project& project, bool emitMarker = true) {
    const std::string text = serialiseDocument(project, emitMarker);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(text.substr(0, kDeclarationLine.size()), kDeclarationLine);
    return text.substr(kDeclarationLine.size());
}

// A failed read is recorded as a test failure and gives a default Project, so the caller's
// comparison still runs. The error texts after `<<` are evaluated only when the expectation fails,
// so error() is not asked of a good result.
Project readBack(const Project& project, bool emitMarker = true) {
    auto bytes = writeDocument(project, emitMarker, false);
    EXPECT_TRUE(bytes.ok()) << bytes.error().display();
    auto back = readDocument(bytes.value());
    EXPECT_TRUE(back.ok()) << back.error().display();
    return back.ok() ? back.value() : Project{};
}

// Fields left unset still appear as an empty pair of tags, so the expected string shows the fixed
// order of the leaves.
TEST(WriteDocument, WritesEveryLeafInOrderOnOneLine) {
    Matrix matrix = matrixWith(2, {});
    Evidence& row = matrix.evidence.emplace_back();
    row.number = "1";
    row.credibility = Grade::low;
    row.relevance = Grade::high;
    row.flag = Flag::blue;
    // A missing rating is written as "NA" and the values are joined by commas, so these two become
    // "I I,NA".
    row.values = {Rating::veryUnexpected, std::nullopt};
    matrix.columns.emplace_back().width = "80";
    matrix.hypotheses[0].name = "H";
    Project project = projectWith(std::move(matrix));
    project.title = "T";
    EXPECT_EQ(body(project),
              "<ACH-MATRICES><CLASSIFICATION></CLASSIFICATION><PROJECT-TITLE>T</PROJECT-TITLE>"
              "<LAST-INDEX></LAST-INDEX><MATRIX><NAME>M</NAME><SORT></SORT><COLOR-SCHEME>"
              "</COLOR-SCHEME><COLUMN><WIDTH>80</WIDTH></COLUMN><HYPOTHESIS><NAME>H</NAME>"
              "</HYPOTHESIS><HYPOTHESIS><NAME></NAME></HYPOTHESIS><EVIDENCE><NUMBER>1</NUMBER>"
              "<CODE></CODE><NAME></NAME><DATE></DATE><TIME></TIME><LINK></LINK><NOTES></NOTES>"
              "<TYPE></TYPE><CREDIBILITY>LOW</CREDIBILITY><RELEVANCE>HIGH</RELEVANCE>"
              "<FLAG>2</FLAG><VALUES>I I,NA</VALUES></EVIDENCE></MATRIX></ACH-MATRICES>");
}

// The same characters go in as an attribute value and as text because the rules differ. Tab and
// line feed become references only in the attribute, where a literal one would be read as a space.
// A carriage return becomes a reference in both, since in text a literal one would come back as a
// line feed.
TEST(WriteDocument, EscapesTextAndAttributeValuesSoTheyReadBack) {
    Project project;
    project.attributes = {{"a", "<&>\"'\t\n\r x"}};
    project.title = "<&>\"'\t\n\r x";
    project.extra = {kept("K", {}, {RawNode{std::string("it's \r\n")}})};
    const std::string text = body(project);
    EXPECT_NE(text.find("<ACH-MATRICES a=\"&lt;&amp;&gt;&quot;&apos;&#9;&#10;&#13; x\">"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<PROJECT-TITLE>&lt;&amp;&gt;&quot;&apos;\t\n&#13; x</PROJECT-TITLE>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<K>it&apos;s &#13;\n</K>"), std::string::npos) << text;
    EXPECT_EQ(readBack(project), project);
}

// Known leaves keep separate start and end tags even when empty, while a kept element without
// child nodes is closed within its one tag, with or without attributes. Text or a nested element
// brings the pair back.
TEST(WriteDocument, KeptElementsWithoutChildrenAreEmptyElementTags) {
    Project project;
    project.extra = {kept("K", {{"a", "1"}}), kept("L", {}, {RawNode{std::string("x")}}),
                     kept("p:M", {}, {RawNode{kept("N")}})};
    EXPECT_EQ(body(project), "<ACH-MATRICES><CLASSIFICATION></CLASSIFICATION><PROJECT-TITLE>"
                             "</PROJECT-TITLE><LAST-INDEX></LAST-INDEX><K a=\"1\"/><L>x</L>"
                             "<p:M><N/></p:M></ACH-MATRICES>");
}

// Each level gets an extra element with its own name, so the expected strings show where each one
// lands.
TEST(WriteDocument, KeptElementsComeAfterTheKnownChildren) {
    Matrix matrix = matrixWith(1, {1});
    matrix.customColors = kept("CUSTOM-COLORS", {}, {RawNode{kept("C")}});
    matrix.extra = {kept("MX")};
    matrix.columns.emplace_back().extra = {kept("CX")};
    matrix.hypotheses[0].extra = {kept("HX")};
    matrix.evidence[0].extra = {kept("EX")};
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    matrix.veradinExtra = {kept("VX")};
    const std::string text = body(projectWith(matrix));
    // CUSTOM-COLORS has a fixed place, between COLOR-SCHEME and the first column, although its
    // content is a kept element.
    EXPECT_NE(text.find("<COLOR-SCHEME></COLOR-SCHEME><CUSTOM-COLORS><C/></CUSTOM-COLORS>"
                        "<COLUMN><WIDTH></WIDTH><CX/></COLUMN><HYPOTHESIS><NAME></NAME><HX/>"),
              std::string::npos)
        << text;
    // The extension element follows the last row and comes before the matrix's own extras; inside
    // it, extras follow the question.
    EXPECT_NE(text.find("<VALUES>C</VALUES><EX/></EVIDENCE><VERADIN><RATINGS-QUESTION>"
                        "expectedness</RATINGS-QUESTION><VX/></VERADIN><MX/></MATRIX>"),
              std::string::npos)
        << text;
    // projectWith takes its argument by value, so passing `matrix` without a move leaves it whole
    // for the second use.
    EXPECT_EQ(readBack(projectWith(matrix)), projectWith(matrix));
}

TEST(WriteDocument, TheExtensionElementIsWrittenOnlyWhenItHoldsSomething) {
    // Nothing of the extension is set here, so the marker flag makes no difference.
    const Matrix legacy = matrixWith(0, {});
    for (const bool marker : {true, false}) {
        EXPECT_EQ(body(projectWith(legacy), marker).find("VERADIN"), std::string::npos);
    }

    Matrix reviewed = legacy;
    reviewed.ratingsQuestion = RatingsQuestion::expectedness;
    EXPECT_NE(
        body(projectWith(reviewed))
            .find("<VERADIN><RATINGS-QUESTION>expectedness</RATINGS-QUESTION></VERADIN></MATRIX>"),
        std::string::npos);
    EXPECT_EQ(readBack(projectWith(reviewed)), projectWith(reviewed));

    // Without the marker nothing of the extension is saved.
    Matrix everything = reviewed;
    // Attributes and extras join the question already set, so that equality with `legacy` below
    // shows that none of the three survives when the marker is off.
    everything.veradinAttributes = {{"v", "1"}};
    everything.veradinExtra = {kept("X")};
    EXPECT_EQ(body(projectWith(everything), false).find("VERADIN"), std::string::npos);
    EXPECT_EQ(readBack(projectWith(everything), false), projectWith(legacy));

    // Attributes alone are enough to have the element written. Unlike a kept element it then has a
    // start and an end tag, although it has no children.
    Matrix attributesOnly = legacy;
    attributesOnly.veradinAttributes = {{"v", "1"}};
    EXPECT_NE(body(projectWith(attributesOnly)).find("<VERADIN v=\"1\"></VERADIN></MATRIX>"),
              std::string::npos);
    EXPECT_EQ(readBack(projectWith(attributesOnly)), projectWith(attributesOnly));
}

TEST(WriteDocument, IndicatorsAreListedByRowInTheExtensionElement) {
    // Unreviewed ratings and no other setting: the indicators alone call for the element.
    Matrix matrix = matrixWith(2, {2, 2, 2, 2});
    matrix.evidence[1].indicator = true;
    matrix.evidence[3].indicator = true;
    const std::string text = body(projectWith(matrix));
    EXPECT_NE(text.find("<VERADIN><INDICATORS>1,3</INDICATORS></VERADIN></MATRIX>"),
              std::string::npos)
        << text;
    // The rows themselves are written as ordinary evidence, for readers without the extension.
    const std::string plain = body(projectWith(matrixWith(2, {2, 2, 2, 2})));
    EXPECT_EQ(text.substr(0, text.find("<VERADIN>")), plain.substr(0, plain.find("</MATRIX>")));
    EXPECT_EQ(readBack(projectWith(matrix)), projectWith(matrix));

    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    matrix.veradinExtra = {kept("X")};
    EXPECT_NE(body(projectWith(matrix))
                  .find("<VERADIN><RATINGS-QUESTION>expectedness</RATINGS-QUESTION>"
                        "<INDICATORS>1,3</INDICATORS><X/></VERADIN>"),
              std::string::npos);
    EXPECT_EQ(readBack(projectWith(matrix)), projectWith(matrix));

    // Without the marker the rows read back as evidence.
    Matrix seen = matrixWith(2, {2, 2, 2, 2});
    EXPECT_EQ(readBack(projectWith(matrix), false), projectWith(seen));
}

TEST(WriteDocument, RefusesTheFirstRowWithTheWrongNumberOfValues) {
    // R2 and R3 are wrong, and so is the row of the second matrix, yet the error names R2 alone:
    // the first mismatch in document order is reported. The expected count is the number of
    // hypotheses, 2 here.
    Project project = projectWith(matrixWith(2, {2, 3, 1}));
    project.matrices.push_back(matrixWith(1, {0}));
    auto result = writeDocument(project, true, true);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().display(),
              "matrix \"M\", evidence \"R2\": expected 2 value(s), found 3");
    EXPECT_EQ(checkValueCounts(project), result.error());

    // With the first matrix in order the check reaches the second, whose R1 has no value for its
    // one hypothesis.
    project.matrices[0] = matrixWith(2, {2});
    EXPECT_EQ(writeDocument(project, true, false).error().display(),
              "matrix \"M\", evidence \"R1\": expected 1 value(s), found 0");
    project.matrices.pop_back();
    EXPECT_FALSE(checkValueCounts(project).has_value());
}

TEST(WriteDocument, RefusesTextThatIsNotUtf8) {
    Project project;
    project.title = "ok\xC3";
    // 0xC3 opens a two-byte sequence, but the next byte written is the `<` of the end tag, so one
    // byte is invalid. The index counts from the start of the serialised text: 41 for the
    // declaration line, 14 + 16 + 17 + 15 for the tags up to the title and 2 for "ok" make 105.
    EXPECT_EQ(writeDocument(project, true, false).error().display(),
              "encoding error: writer produced non-UTF-8: invalid utf-8 sequence of 1 bytes from "
              "index 105");
}

TEST(WriteDocument, RefusesKeptElementsTooDeepToReadBack) {
    // Builds from the innermost element outwards, each pass wrapping what exists in a new parent,
    // so chain(3) is three elements deep.
    const auto chain = [](std::size_t levels) {
        RawElement element = kept("k");
        for (std::size_t k = 1; k < levels; ++k) {
            element = kept("k", {}, {RawNode{std::move(element)}});
        }
        return element;
    };
    // Kept children of the root start at the second level.
    Project project;
    // The root is level 1, so this chain ends exactly on the limit of 256 and still reads back.
    // One element more, as below, ends on 257.
    project.extra = {chain(kMaxElementDepth - 1)};
    EXPECT_EQ(readBack(project), project);
    project.extra = {chain(kMaxElementDepth)};
    EXPECT_EQ(writeDocument(project, true, false).error().display(),
              "format error: element <k> is nested more than 256 levels deep");
    // Rows' kept children start at the fourth.
    Project rows = projectWith(matrixWith(0, {0}));
    // Root, matrix and row take levels 1 to 3, so 254 elements starting at level 4 end on 257. The
    // same chain would fit under the root.
    rows.matrices[0].evidence[0].extra = {chain(kMaxElementDepth - 2)};
    EXPECT_FALSE(writeDocument(rows, true, false).ok());
}

TEST(WriteDocument, RefusesNamesThatWouldNotReadBack) {
    // Asks for the error without testing ok(), so it is only for projects that the write refuses.
    const auto refusal = [](const Project& project) {
        return writeDocument(project, true, false).error().display();
    };
    Project project;
    project.extra = {kept("")};
    EXPECT_EQ(refusal(project), "format error: element name \"\" cannot be written");
    // The bad name sits one level down: the check has to go into nested children.
    project.extra = {kept("ok", {}, {RawNode{kept("two words")}})};
    EXPECT_EQ(refusal(project), "format error: element name \"two words\" cannot be written");
    // `=` ends an attribute's key, so such a name could not come back whole. As an element name
    // "a=b" is accepted, as the end of this test shows.
    project.extra = {kept("ok", {{"a=b", "v"}})};
    EXPECT_EQ(refusal(project), "format error: attribute name \"a=b\" cannot be written");
    project.extra = {kept("q\"x\"")};
    EXPECT_EQ(refusal(project), R"(format error: element name "q\"x\"" cannot be written)");

    Project structural = projectWith(matrixWith(1, {1}));
    // Attributes of known elements go through the same name check as those of kept ones.
    structural.matrices[0].evidence[0].attributes = {{"x y", "v"}};
    EXPECT_EQ(refusal(structural), "format error: attribute name \"x y\" cannot be written");
    // Whatever the reader accepts as a name is written back, well-formed or not.
    structural.matrices[0].evidence[0].attributes = {
        {"xml:lang", "en"}, {"größe", "1"}, {"x<y", "2"}, {"x/y", "3"}, {"x&y", "4"}};
    structural.matrices[0].extra = {kept("ns:élément"), kept("a=b")};
    EXPECT_EQ(readBack(structural), structural);
}

TEST(WriteDocument, EncodesUtf16BigEndianWithAMark) {
    Project project;
    project.title = "\xC3\xA9\xF0\x9F\x98\x80";
    const Bytes bytes = writeDocument(project, true, false).value();
    // ASSERT, because the two index accesses below need these bytes to exist.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes, test::concat(test::bytesOf({0xFE, 0xFF}),
                                  test::utf16(serialiseDocument(project, true), true)));
    const std::string_view units(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The length is given because the bytes include zeros, at which a plain C string would end.
    // U+00E9 is the single unit 00E9, and U+1F600 is the pair D83D DE00. Spelling the bytes out
    // checks the order without the utf16 helper.
    EXPECT_NE(units.find(std::string_view("\x00\xE9\xD8\x3D\xDE\x00", 6)), std::string::npos);
    EXPECT_EQ(readBack(project), project);
}

TEST(WriteDocument, CompressesIntoOneGzipMemberWithAFixedHeader) {
    Project project = projectWith(matrixWith(3, {3, 3}));
    const Bytes plain = writeDocument(project, true, false).value();
    const Bytes compressed = writeDocument(project, true, true).value();
    // The four time bytes are zero, so the output does not depend on when it was made; the
    // equality checks below need that.
    EXPECT_EQ(Bytes(compressed.begin(), compressed.begin() + 10),
              test::bytesOf({0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(gunzip(compressed).value(), plain);
    // Equal projects give equal bytes, compressed or not.
    const Project copy = project;
    EXPECT_EQ(writeDocument(copy, true, true).value(), compressed);
    EXPECT_EQ(writeDocument(copy, true, false).value(), plain);
    // readDocument gets the compressed bytes as they are and has to unpack them itself.
    EXPECT_EQ(readDocument(compressed).value(), project);
}

} // namespace
} // namespace veradin
