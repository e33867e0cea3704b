// Identities of hypotheses and rows: where the document keeps them, and that they come back
// through JSON and through both kinds of document unchanged.

#include "document/identity.hpp"
#include "document/json_form.hpp"
#include "document/reader.hpp"
#include "document/writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veradin {
namespace {

Project identified() {
    Matrix matrix;
    matrix.name = "M";
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    Hypothesis first;
    first.attributes = {{"tag", "a"}};
    first.name = "Attack";
    first.id = "0123456789abcdef0123456789abcdef";
    Hypothesis second;
    second.name = "Bluff"; // none: read from the older tool's document
    matrix.hypotheses = {first, second};
    Evidence row;
    row.name = "Troops";
    row.values = {Rating::expected, std::nullopt};
    row.id = "a\"b<c\td"; // whatever the page sends comes back
    matrix.evidence = {row};
    Project project;
    project.matrices = {matrix};
    return project;
}

TEST(Identity, KeptInTheJsonFormOnlyWhenThereIsOne) {
    const Project project = identified();
    const std::string text = toJsonText(project);
    EXPECT_NE(text.find(R"("name":"Attack","extra":[],"id":"0123456789abcdef0123456789abcdef"})"),
              std::string::npos);
    EXPECT_NE(text.find(R"({"attributes":[],"name":"Bluff","extra":[]})"), std::string::npos);
    auto parsed = parseJson(text);
    ASSERT_TRUE(parsed);
    auto decoded = projectFromJson(parsed.value());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value(), project);

    auto refused = matrixFromJson(parseJson(R"({"attributes":[],"name":"","sort":"",)"
                                            R"("colorScheme":"","columns":[],"hypotheses":[)" +
                                            std::string(R"({"attributes":[],"name":"H",)") +
                                            R"("extra":[],"id":7}],"evidence":[],)"
                                            R"("ratingsQuestion":"expectedness",)"
                                            R"("veradinAttributes":[],"veradinExtra":[],)"
                                            R"("extra":[]})")
                                      .value());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid type: integer `7`, expected a string");
}

TEST(Identity, StoredAsAnAttributeOfTheElementAndReadBackIntoTheRecord) {
    const Project project = identified();
    const std::string text = serialiseDocument(project, true);
    EXPECT_NE(text.find("<HYPOTHESIS tag=\"a\" VERADIN-ID=\"0123456789abcdef0123456789abcdef\">"
                        "<NAME>Attack</NAME></HYPOTHESIS><HYPOTHESIS><NAME>Bluff</NAME>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<EVIDENCE VERADIN-ID=\"a&quot;b&lt;c&#9;d\"><NUMBER>"), std::string::npos)
        << text;

    for (const bool compressed : {false, true}) {
        auto bytes = writeDocument(project, true, compressed);
        ASSERT_TRUE(bytes);
        auto read = readDocument(std::span<const std::uint8_t>(bytes.value()));
        ASSERT_TRUE(read) << read.error().display();
        EXPECT_EQ(read.value(), project) << (compressed ? ".achz" : ".ach");
    }

    // Without the product's marker the document is the older tool's own: no identities.
    const std::string plain = serialiseDocument(project, false);
    EXPECT_EQ(plain.find("VERADIN"), std::string::npos) << plain;
}

TEST(Identity, NeverWrittenTwiceAndAbsentFromOlderDocuments) {
    Project project = identified();
    // An attribute of the identity's own name can only come from a page; the record's
    // identity is the one written.
    project.matrices[0].hypotheses[0].attributes.push_back({"VERADIN-ID", "stale"});
    auto read = parseDocument(serialiseDocument(project, true));
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(read.value().matrices[0].hypotheses[0].id, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(read.value().matrices[0].hypotheses[0].attributes,
              (std::vector<Attribute>{{"tag", "a"}}));

    auto older = parseDocument("<ACH-MATRICES><MATRIX><HYPOTHESIS version=\"2\"><NAME>H</NAME>"
                               "</HYPOTHESIS><EVIDENCE><NAME>E</NAME><VALUES>C</VALUES>"
                               "</EVIDENCE></MATRIX></ACH-MATRICES>");
    ASSERT_TRUE(older) << older.error().display();
    EXPECT_EQ(older.value().matrices[0].hypotheses[0].id, "");
    EXPECT_EQ(older.value().matrices[0].hypotheses[0].attributes,
              (std::vector<Attribute>{{"version", "2"}}));
    EXPECT_EQ(older.value().matrices[0].evidence[0].id, "");
    EXPECT_EQ(kIdentityAttribute, "VERADIN-ID");
}

} // namespace
} // namespace veradin
