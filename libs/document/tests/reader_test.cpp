#include "document/json_form.hpp"
#include "document/reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

// A failed parse is recorded and an empty Project returned, so the calling test runs on and
// reports its own mismatches too. EXPECT is needed here because the ASSERT macros work only in
// functions that return void.
Project read(std::string_view xml) {
    auto result = readDocument(xml);
    // The streamed message is evaluated only when the check fails, so error() is not called on a
    // good result.
    EXPECT_TRUE(result.ok()) << result.error().display() << "\nfor: " << xml;
    return result.ok() ? std::move(result).value() : Project{};
}

std::string inMatrix(std::string_view content) {
    return "<ACH-MATRICES><MATRIX>" + std::string(content) + "</MATRIX></ACH-MATRICES>";
}

// Expects the content to leave exactly one matrix in the project. The fallback keeps front() from
// being called on an empty vector after a failed parse.
Matrix readMatrix(std::string_view content) {
    Project project = read(inMatrix(content));
    EXPECT_EQ(project.matrices.size(), 1u);
    return project.matrices.empty() ? Matrix{} : project.matrices.front();
}

// The matrix built here has no hypotheses, so this suits every field but a filled VALUES, which
// needs hypotheses to match.
Evidence readRow(std::string_view rowContent) {
    Matrix matrix = readMatrix("<EVIDENCE>" + std::string(rowContent) + "</EVIDENCE>");
    EXPECT_EQ(matrix.evidence.size(), 1u);
    return matrix.evidence.empty() ? Evidence{} : matrix.evidence.front();
}

// Together with element and bare, keeps the expected trees short: a RawNode holds either text or
// an element, and these wrap each kind.
RawNode text(std::string value) {
    return RawNode{std::move(value)};
}
RawNode element(RawElement value) {
    return RawNode{std::move(value)};
}
RawElement bare(std::string name) {
    return RawElement{std::move(name), {}, {}};
}

// The two spellings of an empty root differ: the self-closing tag yields a last index of "0", the
// start and end pair yields "", which is also what a default Project holds.
TEST(ReadDocument, EmptyRootForms) {
    const Project emptyTag = read("<ACH-MATRICES a=\"1\"/>");
    EXPECT_EQ(emptyTag.lastIndex, "0");
    EXPECT_EQ(emptyTag.attributes, (std::vector<Attribute>{{"a", "1"}}));
    EXPECT_TRUE(emptyTag.matrices.empty());
    EXPECT_EQ(emptyTag.classification, "");

    const Project startAndEnd = read("<ACH-MATRICES></ACH-MATRICES>");
    EXPECT_EQ(startAndEnd.lastIndex, "");
    EXPECT_EQ(startAndEnd, Project{});
}

TEST(ReadDocument, SkipsThePrologAndIgnoresEverythingAfterTheRoot) {
    // The declaration claims UTF-16 although the string is UTF-8, so the claim must have no effect
    // on parsing. The tail holds stray markup and an unclosed CDATA section, which can pass only
    // if reading stops at the root's end tag.
    const Project project =
        read("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<!-- c --><?pi x?>"
             "<!DOCTYPE ACH-MATRICES [<!ENTITY e 'x'>]><![CDATA[ignored]]>&nbsp;\n\t"
             "<ACH-MATRICES><PROJECT-TITLE>T</PROJECT-TITLE></ACH-MATRICES>"
             "trailing << & </nothing> <![CDATA[");
    EXPECT_EQ(project.title, "T");
}

TEST(ReadDocument, ReadsEveryField) {
    const Project project =
        read("<ACH-MATRICES v=\"2\">\n  <CLASSIFICATION>SECRET</CLASSIFICATION>"
             "<PROJECT-TITLE> T </PROJECT-TITLE><LAST-INDEX>9</LAST-INDEX>"
             "<MATRIX id=\"m\"><NAME>M</NAME><SORT>2</SORT><COLOR-SCHEME>DEFAULT</COLOR-SCHEME>"
             "<CUSTOM-COLORS n=\"1\"><C>red</C></CUSTOM-COLORS>"
             "<EVIDENCE id=\"e\"><NUMBER>7</NUMBER><CODE>E7</CODE><NAME>Row</NAME><DATE>d</DATE>"
             "<TIME>t</TIME><LINK>l</LINK><NOTES>n</NOTES><TYPE>OBSERVATION</TYPE>"
             "<CREDIBILITY>LOW</CREDIBILITY><RELEVANCE>HIGH</RELEVANCE><FLAG>2</FLAG>"
             "<VALUES>I I,I,N,C,C C,NA</VALUES></EVIDENCE>"
             "<COLUMN w=\"1\"><WIDTH>80</WIDTH></COLUMN>"
             "<HYPOTHESIS>\n<NAME>H1</NAME></HYPOTHESIS><HYPOTHESIS><NAME>H2</NAME></HYPOTHESIS>"
             "<HYPOTHESIS/><HYPOTHESIS/><HYPOTHESIS/><HYPOTHESIS/>"
             "</MATRIX><MATRIX/></ACH-MATRICES>");
    EXPECT_EQ(project.attributes, (std::vector<Attribute>{{"v", "2"}}));
    EXPECT_EQ(project.classification, "SECRET");
    // Free text keeps its outer spaces, unlike grades, flags and ratings, which are trimmed before
    // they are matched.
    EXPECT_EQ(project.title, " T ");
    EXPECT_EQ(project.lastIndex, "9");
    ASSERT_EQ(project.matrices.size(), 2u);
    // A self-closing matrix equals a default one, so it adds an entry to the list but no content.
    EXPECT_EQ(project.matrices[1], Matrix{});

    const Matrix& matrix = project.matrices[0];
    EXPECT_EQ(matrix.attributes, (std::vector<Attribute>{{"id", "m"}}));
    EXPECT_EQ(matrix.name, "M");
    EXPECT_EQ(matrix.sort, "2");
    EXPECT_EQ(matrix.colorScheme, "DEFAULT");
    ASSERT_TRUE(matrix.customColors.has_value());
    // Custom colours are not interpreted: the whole element is kept as a raw tree, with its own
    // name and attributes.
    EXPECT_EQ(*matrix.customColors,
              (RawElement{"CUSTOM-COLORS", {{"n", "1"}}, {element({"C", {}, {text("red")}})}}));
    ASSERT_EQ(matrix.columns.size(), 1u);
    EXPECT_EQ(matrix.columns[0].width, "80");
    EXPECT_EQ(matrix.columns[0].attributes, (std::vector<Attribute>{{"w", "1"}}));
    // Six hypotheses, four of them empty, match the six entries in VALUES one for one.
    ASSERT_EQ(matrix.hypotheses.size(), 6u);
    EXPECT_EQ(matrix.hypotheses[0].name, "H1");
    EXPECT_EQ(matrix.hypotheses[5], Hypothesis{});
    // The input has no VERADIN element, so the ratings question falls back to the legacy one.
    EXPECT_EQ(matrix.ratingsQuestion, RatingsQuestion::legacyConsistency);

    ASSERT_EQ(matrix.evidence.size(), 1u);
    const Evidence& row = matrix.evidence[0];
    EXPECT_EQ(row.attributes, (std::vector<Attribute>{{"id", "e"}}));
    EXPECT_EQ(row.number, "7");
    EXPECT_EQ(row.code, "E7");
    EXPECT_EQ(row.name, "Row");
    EXPECT_EQ(row.date, "d");
    EXPECT_EQ(row.time, "t");
    EXPECT_EQ(row.link, "l");
    EXPECT_EQ(row.notes, "n");
    EXPECT_EQ(row.type, "OBSERVATION");
    EXPECT_EQ(row.credibility, Grade::low);
    EXPECT_EQ(row.relevance, Grade::high);
    EXPECT_EQ(row.flag, Flag::blue);
    // The hypotheses after the row still count for its values.
    EXPECT_EQ(row.values,
              (std::vector<CellValue>{Rating::veryUnexpected, Rating::unexpected, Rating::noBearing,
                                      Rating::expected, Rating::veryExpected, std::nullopt}));
}

// Both spellings of an empty row must give the same defaults. The two hypotheses give each row two
// unset values even though VALUES is absent.
TEST(ReadDocument, MissingElementsGetTheirDefaults) {
    const Matrix matrix = readMatrix("<HYPOTHESIS/><HYPOTHESIS/><EVIDENCE/><EVIDENCE></EVIDENCE>"
                                     "<COLUMN></COLUMN>");
    ASSERT_EQ(matrix.evidence.size(), 2u);
    for (const Evidence& row : matrix.evidence) {
        EXPECT_EQ(row.credibility, Grade::medium);
        EXPECT_EQ(row.relevance, Grade::medium);
        EXPECT_EQ(row.flag, Flag::none);
        EXPECT_EQ(row.values, (std::vector<CellValue>{std::nullopt, std::nullopt}));
        EXPECT_EQ(row.name, "");
    }
    EXPECT_EQ(matrix.columns, std::vector<Column>{Column{}});
    EXPECT_EQ(matrix.name, "");
}

TEST(ReadDocument, LeafTextKeepsWhatIsWrittenAndResolvesReferences) {
    // A comment leaves no gap: the text on both sides of it is joined into one string.
    EXPECT_EQ(readRow("<NOTES>a<!-- c -->b</NOTES>").notes, "ab");
    EXPECT_EQ(readRow("<NOTES><![CDATA[<]]></NOTES>").notes, "<");
    EXPECT_EQ(readRow("<NOTES>&#65;&amp;</NOTES>").notes, "A&");
    // Numeric references become UTF-8: U+1F600 takes four bytes and U+00E9 two, whether or not the
    // hex digits are upper case.
    EXPECT_EQ(readRow("<NOTES>&lt;&gt;&apos;&quot;&#x1F600;&#xe9;</NOTES>").notes,
              "<>'\"\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(readRow("<NOTES>\t two  spaces \n</NOTES>").notes, "\t two  spaces \n");
    // Written line ends are normalised but referenced ones are not: CR LF and a lone CR each
    // become LF, while &#13; stays a CR.
    EXPECT_EQ(readRow("<NOTES>a\r\nb\rc&#13;d</NOTES>").notes, "a\nb\nc\rd");
    EXPECT_EQ(readRow("<NOTES/>").notes, "");
    EXPECT_EQ(readRow("<NOTES><?pi?>x<!DOCTYPE d>y</NOTES>").notes, "xy");
}

TEST(ReadDocument, GradesAndFlagsAreTrimmedAndCaseInsensitive) {
    struct Case {
        const char* text;
        Grade grade;
    };
    // Blank text counts as no answer and gives medium, the same grade as a missing element.
    for (const Case& c :
         {Case{" high\n", Grade::high}, Case{"High", Grade::high}, Case{"low", Grade::low},
          Case{"mEdIuM", Grade::medium}, Case{"", Grade::medium}, Case{" \t", Grade::medium}}) {
        // The same text goes into both elements, so credibility and relevance must follow the same
        // rules.
        const Evidence row = readRow(std::string("<CREDIBILITY>") + c.text +
                                     "</CREDIBILITY><RELEVANCE>" + c.text + "</RELEVANCE>");
        EXPECT_EQ(row.credibility, c.grade) << c.text;
        EXPECT_EQ(row.relevance, c.grade) << c.text;
    }
    struct FlagCase {
        const char* text;
        Flag flag;
    };
    // Blank text and "0" both mean no flag.
    for (const FlagCase& c :
         {FlagCase{" 1 ", Flag::red}, FlagCase{"2", Flag::blue}, FlagCase{"0", Flag::none},
          FlagCase{"", Flag::none}, FlagCase{"\n", Flag::none}}) {
        EXPECT_EQ(readRow(std::string("<FLAG>") + c.text + "</FLAG>").flag, c.flag) << c.text;
    }
}

TEST(ReadDocument, ValuesFollowTheHypotheses) {
    // The list is split at commas and each part is trimmed at its ends only. " C C , I I,NA "
    // gives "C C", "I I" and "NA"; the space inside a rating is part of it and must stay.
    const Matrix matrix = readMatrix("<HYPOTHESIS/><HYPOTHESIS/><HYPOTHESIS/>"
                                     "<EVIDENCE><VALUES> C C , I I,NA </VALUES></EVIDENCE>");
    EXPECT_EQ(matrix.evidence[0].values,
              (std::vector<CellValue>{Rating::veryExpected, Rating::veryUnexpected, std::nullopt}));
    // Blank values are no values, which fits a matrix without hypotheses.
    EXPECT_TRUE(
        readMatrix("<EVIDENCE><VALUES> \n </VALUES></EVIDENCE>").evidence[0].values.empty());
    EXPECT_TRUE(readMatrix("<EVIDENCE><VALUES/></EVIDENCE>").evidence[0].values.empty());
}

TEST(ReadDocument, TheExtensionElementSetsTheRatingsQuestion) {
    EXPECT_EQ(readMatrix("").ratingsQuestion, RatingsQuestion::legacyConsistency);
    EXPECT_EQ(readMatrix("<VERADIN><RATINGS-QUESTION> expectedness\n</RATINGS-QUESTION></VERADIN>")
                  .ratingsQuestion,
              RatingsQuestion::expectedness);
    // A blank question counts as an absent one, so the legacy default applies.
    EXPECT_EQ(
        readMatrix("<VERADIN><RATINGS-QUESTION> </RATINGS-QUESTION></VERADIN>").ratingsQuestion,
        RatingsQuestion::legacyConsistency);

    // The question is taken out of VERADIN, while the attributes and the other children are kept
    // in order, here X before it and Y after it.
    const Matrix kept = readMatrix("<VERADIN v=\"2\"><X a=\"b\"/><RATINGS-QUESTION>expectedness"
                                   "</RATINGS-QUESTION><Y>t</Y></VERADIN>");
    EXPECT_EQ(kept.ratingsQuestion, RatingsQuestion::expectedness);
    EXPECT_EQ(kept.veradinAttributes, (std::vector<Attribute>{{"v", "2"}}));
    EXPECT_EQ(kept.veradinExtra,
              (std::vector<RawElement>{{"X", {{"a", "b"}}, {}}, {"Y", {}, {text("t")}}}));
}

TEST(ReadDocument, TheExtensionElementMarksTheIndicatorRows) {
    auto marks = [](const Matrix& matrix) {
        std::vector<bool> indicators;
        for (const Evidence& row : matrix.evidence) {
            indicators.push_back(row.indicator);
        }
        return indicators;
    };
    const std::string rows = "<EVIDENCE/><EVIDENCE/><EVIDENCE/>";
    EXPECT_EQ(marks(readMatrix(rows)), (std::vector<bool>{false, false, false}));
    // The list may come before the rows it names; blanks are trimmed, repeats harmless.
    EXPECT_EQ(marks(readMatrix("<VERADIN><INDICATORS> 2,0 , 2\n</INDICATORS></VERADIN>" + rows)),
              (std::vector<bool>{true, false, true}));
    EXPECT_EQ(marks(readMatrix(rows + "<VERADIN><INDICATORS> </INDICATORS></VERADIN>")),
              (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(
        readMatrix(rows + "<VERADIN><INDICATORS>1</INDICATORS></VERADIN>").veradinExtra.empty());
}

// A known name counts only at its own level. The MATRIX inside a MATRIX is kept raw, so its NAME
// does not become the outer matrix's name, and the VALUES inside ns:E is never parsed as ratings,
// or "junk" would have to be dealt with as one.
TEST(ReadDocument, KeepsUnknownElementsAtEveryLevelUninterpreted) {
    const Project project =
        read("<ACH-MATRICES><NOTE kind=\"x\">top<B/></NOTE>"
             "<MATRIX><MATRIX><NAME>inner</NAME></MATRIX>"
             "<COLUMN><WIDTH>1</WIDTH><W/></COLUMN><HYPOTHESIS><H/><NAME>h</NAME></HYPOTHESIS>"
             "<EVIDENCE><ns:E xmlns:ns=\"u\"><VALUES>junk</VALUES></ns:E></EVIDENCE>"
             "</MATRIX><CLASSIFICATION>c</CLASSIFICATION></ACH-MATRICES>");
    // The classification stands after the matrix here, so child order does not decide whether a
    // field is found.
    EXPECT_EQ(project.classification, "c");
    EXPECT_EQ(project.extra, (std::vector<RawElement>{
                                 {"NOTE", {{"kind", "x"}}, {text("top"), element(bare("B"))}}}));
    const Matrix& matrix = project.matrices.at(0);
    EXPECT_EQ(matrix.name, "");
    EXPECT_EQ(matrix.extra,
              (std::vector<RawElement>{{"MATRIX", {}, {element({"NAME", {}, {text("inner")}})}}}));
    EXPECT_EQ(matrix.columns.at(0).extra, (std::vector<RawElement>{bare("W")}));
    EXPECT_EQ(matrix.hypotheses.at(0).extra, (std::vector<RawElement>{bare("H")}));
    EXPECT_EQ(matrix.hypotheses.at(0).name, "h");
    EXPECT_EQ(matrix.evidence.at(0).extra,
              (std::vector<RawElement>{
                  {"ns:E", {{"xmlns:ns", "u"}}, {element({"VALUES", {}, {text("junk")}})}}}));
}

TEST(ReadDocument, KeptElementsMergeAdjacentTextAndKeepWhiteSpace) {
    const Project project =
        read("<ACH-MATRICES><K a=\"x&#9;y\tz\">\n a<!--c-->b<![CDATA[<c>]]>&amp;&#13;<?p?>"
             "<L>  </L><![CDATA[]]><M></M>\r\n</K></ACH-MATRICES>");
    ASSERT_EQ(project.extra.size(), 1u);
    // Text, CDATA and references in a row form one node, across comments and processing
    // instructions: "\n a", "b", "<c>", "&" and "\r" become "\n ab<c>&\r". The empty CDATA between
    // L and M adds no node, and white space alone is still kept as text. In the attribute the
    // written tab turns into a space, while &#9; stays a tab.
    EXPECT_EQ(project.extra[0], (RawElement{"K",
                                            {{"a", "x\ty z"}},
                                            {text("\n ab<c>&\r"), element({"L", {}, {text("  ")}}),
                                             element(bare("M")), text("\n")}}));
}

// Builds a document exactly depth levels deep; nested(3), for instance, is the root with two k
// elements inside each other.
std::string nested(std::size_t depth) {
    // The root is the first level; every further level is a kept element.
    std::string open = "<ACH-MATRICES>";
    std::string close = "</ACH-MATRICES>";
    for (std::size_t level = 2; level <= depth; ++level) {
        open += "<k>";
        close.insert(0, "</k>");
    }
    return open + close;
}

// The limit itself must be readable and one level more refused. The expected message spells out
// 256, so a change to kMaxElementDepth needs a change here as well.
TEST(ReadDocument, BoundsTheNestingOfKeptElements) {
    const auto deepest = readDocument(nested(kMaxElementDepth));
    ASSERT_TRUE(deepest.ok()) << deepest.error().display();
    EXPECT_EQ(readDocument(nested(kMaxElementDepth + 1)).error().display(),
              "format error: element <k> is nested more than 256 levels deep");
    // Far deeper input is refused the same way, without exhausting the stack.
    std::string huge = "<ACH-MATRICES>";
    // None of these elements is closed, so the depth error must come up before the end of the
    // input is reached.
    for (int k = 0; k < 1'000'000; ++k) {
        huge += "<k>";
    }
    EXPECT_EQ(readDocument(huge).error().display(),
              "format error: element <k> is nested more than 256 levels deep");
}

// JSON nesting need not grow at the same rate as XML nesting, so this guards that a project at the
// reader's limit can still be written as JSON, parsed and turned back into an equal project.
TEST(ReadDocument, TheDeepestReadableDocumentFitsTheJsonForm) {
    // The deepest kept elements hang under a row, inside a matrix.
    std::string open = "<ACH-MATRICES><MATRIX><EVIDENCE>";
    std::string close = "</EVIDENCE></MATRIX></ACH-MATRICES>";
    // Starts at 4 because the root, the matrix and the row take the first three levels. Each k
    // carries an attribute and the innermost one text, so both kinds of content are present at
    // depth.
    for (std::size_t level = 4; level <= kMaxElementDepth; ++level) {
        open += "<k a=\"1\">";
        close.insert(0, "</k>");
    }
    const Project project = read(open + "text" + close);
    const auto json = parseJson(toJsonText(project));
    ASSERT_TRUE(json.ok()) << json.error();
    const auto back = projectFromJson(json.value());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), project);
}

} // namespace
} // namespace veradin
