/*
 * Ties four things together: the example project, its literal XML text, the bytes the writer makes
 * and the stored compressed bytes. Reading any of these forms has to give back the same project,
 * and writing the project has to give the literal text. A change to the example, the writer or the
 * reader that breaks this agreement fails here.
 */
#include "document/example.hpp"
#include "document/reader.hpp"
#include "document/writer.hpp"
#include "text_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

using test::Bytes;

// The worked example's text, exactly as the writer gives it.
const std::string kExampleText =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
    "<ACH-MATRICES><CLASSIFICATION>UNCLASSIFIED</CLASSIFICATION><PROJECT-TITLE>Worked example"
    "</PROJECT-TITLE><LAST-INDEX>5</LAST-INDEX><MATRIX><NAME>Border build-up</NAME><SORT>0"
    "</SORT><COLOR-SCHEME>DEFAULT</COLOR-SCHEME><COLUMN><WIDTH>240</WIDTH></COLUMN><COLUMN>"
    "<WIDTH>80</WIDTH></COLUMN><COLUMN><WIDTH>80</WIDTH></COLUMN><COLUMN><WIDTH>80</WIDTH>"
    "</COLUMN><HYPOTHESIS><NAME>H1 Attack</NAME></HYPOTHESIS><HYPOTHESIS><NAME>H2 Bluff</NAME>"
    "</HYPOTHESIS><HYPOTHESIS><NAME>H3 Exercise</NAME></HYPOTHESIS>"
    "<EVIDENCE><NUMBER>1</NUMBER><CODE>E1</CODE><NAME>Troops moved to border</NAME><DATE>"
    "2024-03-01</DATE><TIME>08:00</TIME><LINK></LINK><NOTES></NOTES><TYPE>OBSERVATION</TYPE>"
    "<CREDIBILITY>HIGH</CREDIBILITY><RELEVANCE>HIGH</RELEVANCE><FLAG>0</FLAG><VALUES>C C,C C,C"
    "</VALUES></EVIDENCE>"
    "<EVIDENCE><NUMBER>2</NUMBER><CODE>E2</CODE><NAME>All leave cancelled, one regiment</NAME>"
    "<DATE>2024-03-02</DATE><TIME>08:00</TIME><LINK></LINK><NOTES></NOTES><TYPE>OBSERVATION"
    "</TYPE><CREDIBILITY>MEDIUM</CREDIBILITY><RELEVANCE>MEDIUM</RELEVANCE><FLAG>0</FLAG>"
    "<VALUES>C C,C,C</VALUES></EVIDENCE>"
    "<EVIDENCE><NUMBER>3</NUMBER><CODE>E3</CODE><NAME>Leader publicly denies intent</NAME>"
    "<DATE>2024-03-03</DATE><TIME>08:00</TIME><LINK></LINK><NOTES>A denial is expected under "
    "every hypothesis, so it carries no weight.</NOTES><TYPE>STATEMENT</TYPE><CREDIBILITY>LOW"
    "</CREDIBILITY><RELEVANCE>MEDIUM</RELEVANCE><FLAG>0</FLAG><VALUES>N,C,C</VALUES></EVIDENCE>"
    "<EVIDENCE><NUMBER>4</NUMBER><CODE>E4</CODE><NAME>No forward fuel stockpiles seen</NAME>"
    "<DATE>2024-03-04</DATE><TIME>08:00</TIME><LINK></LINK><NOTES>An attack would need forward "
    "fuel; imagery shows none. Check the imagery date.</NOTES><TYPE>OBSERVATION</TYPE>"
    "<CREDIBILITY>HIGH</CREDIBILITY><RELEVANCE>HIGH</RELEVANCE><FLAG>1</FLAG><VALUES>I I,C,C"
    "</VALUES></EVIDENCE>"
    "<EVIDENCE><NUMBER>5</NUMBER><CODE>E5</CODE><NAME>Reservists called up</NAME><DATE>"
    "2024-03-05</DATE><TIME>08:00</TIME><LINK></LINK><NOTES></NOTES><TYPE>OBSERVATION</TYPE>"
    "<CREDIBILITY>MEDIUM</CREDIBILITY><RELEVANCE>LOW</RELEVANCE><FLAG>0</FLAG><VALUES>C C,C,I"
    "</VALUES></EVIDENCE>"
    "<VERADIN><RATINGS-QUESTION>expectedness</RATINGS-QUESTION></VERADIN></MATRIX>"
    "</ACH-MATRICES>";

const Bytes kBom16be = test::bytesOf({0xFE, 0xFF});
const Bytes kBom16le = test::bytesOf({0xFF, 0xFE});

// The size follows from the text: a two-byte mark plus two bytes for each of 2194 characters makes
// 4390. Since the text is compared as well, a change of element order or line ending shows up
// here.
TEST(WorkedExample, WrittenUncompressedIsThe4390BytesOfTheStoredDocument) {
    const Bytes plain = writeDocument(exampleProject(), true, false).value();
    EXPECT_EQ(plain.size(), 4390u);
    EXPECT_EQ(plain, test::concat(kBom16be, test::utf16(kExampleText, true)));
    EXPECT_EQ(readDocument(plain).value(), exampleProject());
}

TEST(WorkedExample, TheStoredBytesAreAGzipMemberThatReadsBackTheProject) {
    const Bytes stored = exampleDocumentBytes();
    // Only the ten-byte gzip header is compared literally. The compressed data is checked through
    // what it unpacks to, so it may differ as long as the document inside is the same.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 10),
              test::bytesOf({0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(gunzip(stored).value(), writeDocument(exampleProject(), true, false).value());

    const Project project = readDocument(stored).value();
    EXPECT_EQ(project, exampleProject());
    ASSERT_EQ(project.matrices.size(), 1u);
    const Matrix& matrix = project.matrices[0];
    EXPECT_EQ(matrix.hypotheses.size(), 3u);
    // Four columns stand beside three hypotheses; the reader does not tie the two counts together.
    EXPECT_EQ(matrix.columns.size(), 4u);
    EXPECT_EQ(matrix.evidence.size(), 5u);
    EXPECT_EQ(matrix.ratingsQuestion, RatingsQuestion::expectedness);
    // Index 3 is the fourth row, whose FLAG is 1. The fifth row's "C C,C,I" gives the three
    // ratings checked next.
    EXPECT_EQ(matrix.evidence[3].flag, Flag::red);
    EXPECT_EQ(matrix.evidence[4].values,
              (std::vector<CellValue>{Rating::veryExpected, Rating::expected, Rating::unexpected}));
}

// Runs one text through UTF-8 and both UTF-16 byte orders, with and without marks, and through
// gzip. The XML declaration says UTF-16 in the UTF-8 variants too, so the bytes and not the
// declaration must decide the encoding.
TEST(WorkedExample, EveryEncodingReadsTheSameProject) {
    const Bytes utf8 = test::bytesOf(kExampleText);
    const Bytes variants[] = {
        utf8,
        test::concat(test::bytesOf("\xEF\xBB\xBF"), utf8),
        test::utf16(kExampleText, false),
        test::concat(kBom16le, test::utf16(kExampleText, false)),
        test::utf16(kExampleText, true),
        test::gzipped(test::concat(kBom16le, test::utf16(kExampleText, false))),
    };
    for (const Bytes& bytes : variants) {
        auto project = readDocument(bytes);
        ASSERT_TRUE(project.ok()) << project.error().display();
        EXPECT_EQ(project.value(), exampleProject());
    }
}

TEST(WorkedExample, RowMessagesNameTheMatrixAndTheRow) {
    std::string text = kExampleText;
    // The first match is the first row's VALUES. Nine characters replace nine and there are still
    // three tokens, so only the unknown X can be at fault, not the count.
    text.replace(text.find("C C,C C,C"), 9, "C C,C C,X");
    EXPECT_EQ(readDocument(text).error().display(),
              "matrix \"Border build-up\", evidence \"Troops moved to border\": unknown rating "
              "token \"X\"");
}

} // namespace
} // namespace veradin
