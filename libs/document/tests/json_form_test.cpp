#include "document/json_form.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace veradin {
namespace {

// Passes a syntax error and a wrong shape back through the same string error, so a test can hold
// cases of both kinds without caring which step refused them.
Result<Project, std::string> decodeProject(const std::string& text) {
    auto parsed = parseJson(text);
    if (!parsed) {
        return parsed.error();
    }
    return projectFromJson(parsed.value());
}

// The same for a single matrix, which lets the refusal cases leave out the project around it.
Result<Matrix, std::string> decodeMatrix(const std::string& text) {
    auto parsed = parseJson(text);
    if (!parsed) {
        return parsed.error();
    }
    return matrixFromJson(parsed.value());
}

// Shortens the nested literals below; the arguments are taken by value and moved into place.
RawElement element(std::string name, std::vector<Attribute> attributes,
                   std::vector<RawNode> children) {
    return RawElement{std::move(name), std::move(attributes), std::move(children)};
}

// A project that uses every field, attribute lists with order that matters, and kept
// elements nested with mixed text.
Project richProject() {
    Project project;
    // The names are not in alphabetical order, so a form that sorted attributes would fail the
    // comparison. The last value mixes a non-ASCII letter, a tab, a quote and markup characters,
    // to show that JSON escaping alone applies.
    project.attributes = {{"version", "2"}, {"a", "z"}, {"b", "é\t\"<>&"}};
    project.classification = "UNCLASSIFIED";
    project.title = "Title with \"quotes\" and \\ and \n line";
    project.lastIndex = "12";
    // Text, element, text: the order of mixed content has to survive. The same note is hung on the
    // project, a column, a hypothesis, a row and the matrix, so the `extra` list of each is tried
    // with something in it.
    RawElement note = element("x:note", {{"xmlns:x", "urn:x"}, {"k", "v"}},
                              {RawNode{std::string("lead ")},
                               RawNode{element("b", {}, {RawNode{std::string("bold")}})},
                               RawNode{std::string(" tail")}});
    project.extra = {note, element("EMPTY", {}, {})};

    Matrix matrix;
    matrix.attributes = {{"id", "m1"}};
    matrix.name = "Border build-up";
    matrix.sort = "0";
    matrix.colorScheme = "1";
    matrix.customColors = element("CUSTOM-COLORS", {{"c", "1"}}, {RawNode{std::string("red")}});
    matrix.columns = {Column{{{"w", "1"}}, "120", {note}}, Column{{}, "80", {}}};
    matrix.hypotheses = {Hypothesis{{{"h", "1"}}, "Exercise", {}},
                         Hypothesis{{}, "Invasion", {note}}};
    Evidence row;
    row.attributes = {{"r", "1"}};
    row.number = "1";
    row.code = "HUMINT";
    row.name = "Troops moved to border";
    row.date = "2024-01-02";
    row.time = "10:00";
    row.link = "http://example.invalid/";
    row.notes = "notes\r\nsecond";
    row.type = "OBSERVATION";
    row.credibility = Grade::high;
    row.relevance = Grade::low;
    row.flag = Flag::blue;
    // A rated cell and an empty one, so both a name and null pass through the round trip.
    row.values = {Rating::veryExpected, std::nullopt};
    row.extra = {note};
    matrix.evidence = {row};
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    matrix.veradinAttributes = {{"zoom", "2"}};
    matrix.veradinExtra = {element("FUTURE", {}, {})};
    matrix.extra = {note};
    // The second matrix is all defaults, so an absent customColors and empty lists are carried
    // through next to the filled ones.
    project.matrices = {matrix, Matrix{}};
    return project;
}

TEST(JsonForm, ProjectSurvivesARoundTrip) {
    const Project project = richProject();
    auto decoded = decodeProject(toJsonText(project));
    // Asserted rather than expected, because value() is used on the next line.
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value(), project);
}

TEST(JsonForm, WritesEveryFieldInRecordOrder) {
    Project project;
    project.matrices.push_back(Matrix{});
    project.matrices[0].hypotheses.push_back(Hypothesis{{{"n", "v"}}, "H", {}});
    Evidence row;
    row.values = {std::nullopt};
    project.matrices[0].evidence.push_back(row);
    // The whole text is compared, so this fixes the key order and the defaults: medium grades, no
    // flag and legacyConsistency. An absent customColors is written as null instead of being left
    // out, and an empty cell is null inside `values`.
    EXPECT_EQ(toJsonText(project),
              R"({"attributes":[],"classification":"","title":"","lastIndex":"","matrices":[)"
              R"({"attributes":[],"name":"","sort":"","colorScheme":"","customColors":null,)"
              R"("columns":[],"hypotheses":[{"attributes":[["n","v"]],"name":"H","extra":[]}],)"
              R"("evidence":[{"attributes":[],"number":"","code":"","name":"","date":"",)"
              R"("time":"","link":"","notes":"","type":"","credibility":"medium",)"
              R"("relevance":"medium","flag":"none","values":[null],"extra":[]}],)"
              R"("ratingsQuestion":"legacyConsistency","veradinAttributes":[],)"
              R"("veradinExtra":[],"extra":[]}],"extra":[]})");
}

TEST(JsonForm, ARowWithoutTheIndicatorKeyIsEvidence) {
    const std::string row = R"({"attributes":[],"number":"1","code":"","name":"E","date":"",)"
                            R"("time":"","link":"","notes":"","type":"","credibility":"low",)"
                            R"("relevance":"high","flag":"none","values":[null],"extra":[])";
    const std::string matrix = R"({"attributes":[],"name":"M","sort":"","colorScheme":"",)"
                               R"("columns":[],"hypotheses":[{"attributes":[],"name":"H",)"
                               R"("extra":[]}],"evidence":[)" +
                               row + "}," + row + R"(,"indicator":true}],)" +
                               R"("ratingsQuestion":"expectedness","veradinAttributes":[],)"
                               R"("veradinExtra":[],"extra":[]})";
    auto decoded = decodeMatrix(matrix);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_FALSE(decoded.value().evidence[0].indicator);
    EXPECT_TRUE(decoded.value().evidence[1].indicator);
    // Written back the same way: the key only on the indicator, after the flag.
    Project project;
    project.matrices.push_back(decoded.value());
    const std::string again = toJsonText(project);
    EXPECT_EQ(again.find(R"("indicator")"), again.rfind(R"("indicator")"));
    EXPECT_NE(again.find(R"("flag":"none","indicator":true,"values")"), std::string::npos);
}

// `pageOnly` and `selected` are not part of the records: they are accepted on reading and gone
// when written again. A missing customColors key reads as absent and comes back as an explicit
// null, so the two spellings mean the same.
TEST(JsonForm, ExtraKeysAreDroppedAndCustomColorsMayBeAbsent) {
    const std::string withExtras =
        R"({"attributes":[],"classification":"","title":"","lastIndex":"","pageOnly":1,)"
        R"("matrices":[{"attributes":[],"name":"M","sort":"","colorScheme":"","columns":[],)"
        R"("hypotheses":[],"evidence":[],"ratingsQuestion":"expectedness","selected":[1,2],)"
        R"("veradinAttributes":[],"veradinExtra":[],"extra":[]}],"extra":[]})";
    auto decoded = decodeProject(withExtras);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_FALSE(decoded.value().matrices[0].customColors.has_value());
    const std::string again = toJsonText(decoded.value());
    EXPECT_EQ(again.find("pageOnly"), std::string::npos);
    EXPECT_EQ(again.find("selected"), std::string::npos);
    EXPECT_NE(again.find(R"("customColors":null)"), std::string::npos);
}

// A valid matrix text with one member replaced, to aim each refusal at one place.
std::string matrixWith(const std::string& evidenceMembers, const std::string& matrixTail = "") {
    // The row is left open after `relevance`, so evidenceMembers must supply flag, values and
    // extra itself. matrixTail is put after the matrix's last member and so has to begin with a
    // comma, as in `,"ratingsQuestion":"other"`.
    return R"({"attributes":[],"name":"M","sort":"","colorScheme":"","customColors":null,)"
           R"("columns":[],"hypotheses":[{"attributes":[],"name":"H","extra":[]}],)"
           R"("evidence":[{"attributes":[],"number":"1","code":"","name":"E","date":"",)"
           R"("time":"","link":"","notes":"","type":"","credibility":"low",)"
           R"("relevance":"high",)" +
           evidenceMembers +
           R"(}],"ratingsQuestion":"expectedness","veradinAttributes":[],)"
           R"("veradinExtra":[],"extra":[])" +
           matrixTail + "}";
}

// An empty `message` means different things to the two tests that use this: the first then expects
// decoding to succeed, the second expects a refusal whose wording is not fixed.
struct RefusalCase {
    std::string name;
    std::string json;
    std::string message;
};

TEST(JsonForm, RefusesMalformedRecordsWithOneLine) {
    const std::string okRow = R"("flag":"none","values":["expected"],"extra":[])";
    const RefusalCase cases[] = {
        {"valid", matrixWith(okRow), ""},
        {"null and a rating", matrixWith(R"("flag":"red","values":[null],"extra":[])"), ""},
        {"missing extra", matrixWith(R"("flag":"none","values":[null])"), "missing field `extra`"},
        {"duplicate key", matrixWith(okRow + R"(,"flag":"red")"), "duplicate field `flag`"},
        {"duplicate unknown key is ignored", matrixWith(okRow + R"(,"x":1,"x":2)"), ""},
        {"flag colour", matrixWith(R"("flag":"green","values":[null],"extra":[])"),
         "unknown variant `green`, expected one of `none`, `red`, `blue`"},
        {"NA value", matrixWith(R"("flag":"none","values":["NA"],"extra":[])"),
         "unknown variant `NA`, expected one of `veryUnexpected`, `unexpected`, `noBearing`, "
         "`expected`, `veryExpected`"},
        {"number as value", matrixWith(R"("flag":"none","values":[3],"extra":[])"),
         "invalid type: integer `3`, expected enum Rating"},
        {"values not a list", matrixWith(R"("flag":"none","values":"expected","extra":[])"),
         "invalid type: string \"expected\", expected a sequence"},
        {"duplicate matrix key", matrixWith(okRow, R"(,"ratingsQuestion":"other")"),
         "duplicate field `ratingsQuestion`"},
        {"indicator", matrixWith(okRow + R"(,"indicator":true)"), ""},
        {"indicator not a boolean", matrixWith(okRow + R"(,"indicator":"yes")"),
         "invalid type: string \"yes\", expected a boolean"},
    };
    for (const auto& c : cases) {
        auto decoded = decodeMatrix(c.json);
        if (c.message.empty()) {
            EXPECT_TRUE(decoded) << c.name << ": " << decoded.error();
        } else {
            ASSERT_FALSE(decoded) << c.name;
            EXPECT_EQ(decoded.error(), c.message) << c.name;
        }
    }
}

// Most of these objects hold a single key, although a matrix needs many. They still expect the
// message about that key, so members must be checked as they are met and missing ones only
// afterwards; `{}` then names `attributes`.
TEST(JsonForm, RefusesWrongShapesAtEveryLevel) {
    const RefusalCase cases[] = {
        {"not an object", "[]", "invalid type: sequence, expected struct Matrix"},
        {"empty object", "{}", "missing field `attributes`"},
        {"width as number", R"({"columns":[{"attributes":[],"width":80,"extra":[]}]})",
         "invalid type: integer `80`, expected a string"},
        {"attribute too short", R"({"attributes":[["a"]]})",
         "invalid length 1, expected a tuple of size 2"},
        {"attribute too long", R"({"attributes":[["a","b","c"]]})",
         "invalid length 3, expected a tuple of size 2"},
        {"attribute value number", R"({"attributes":[["a",1.5]]})",
         "invalid type: floating point `1.5`, expected a string"},
        {"question unknown", R"({"ratingsQuestion":"consistency"})",
         "unknown variant `consistency`, expected `legacyConsistency` or `expectedness`"},
        {"question bool", R"({"ratingsQuestion":true})",
         "invalid type: boolean `true`, expected enum RatingsQuestion"},
        {"custom colours not element", R"({"customColors":"red"})",
         "invalid type: string \"red\", expected struct RawElement"},
        {"node with two keys",
         R"({"extra":[{"name":"X","attributes":[],"children":[{"text":"a","element":{}}]}]})",
         "invalid type: map, expected map with a single key"},
        {"node unknown kind",
         R"({"extra":[{"name":"X","attributes":[],"children":[{"comment":"a"}]}]})",
         "unknown variant `comment`, expected `text` or `element`"},
        {"nested element missing name",
         R"({"extra":[{"name":"X","attributes":[],"children":[{"element":{"attributes":[],"children":[]}}]}]})",
         "missing field `name`"},
        {"evidence not a list", R"({"evidence":{}})", "invalid type: map, expected a sequence"},
        {"huge number", R"({"name":1e999})", ""},
        {"syntax", R"({"name":)", ""},
        {"trailing garbage", R"({} x)", ""},
    };
    for (const auto& c : cases) {
        auto decoded = decodeMatrix(c.json);
        ASSERT_FALSE(decoded) << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(decoded.error(), c.message) << c.name;
        }
        // Runs for the cases without a fixed message too: each refusal must be one line and must
        // say something.
        EXPECT_EQ(decoded.error().find('\n'), std::string::npos) << c.name;
        EXPECT_FALSE(decoded.error().empty()) << c.name;
    }
}

// The key left out lies between ones that are present, so the message has to name that key and not
// just the end of the object.
TEST(JsonForm, ProjectMissingKeysAreNamed) {
    auto decoded = decodeProject(R"({"attributes":[],"classification":"","title":"",)"
                                 R"("matrices":[],"extra":[]})");
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), "missing field `lastIndex`");
}

TEST(JsonValue, ReadsEveryForm) {
    auto parsed =
        parseJson(" {\"s\":\"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00 é\", \"i\":-12,"
                  "\"u\":18446744073709551615,\"big\":18446744073709551616,"
                  "\"d\":-1.5e2,\"z\":0,\"t\":true,\"f\":false,\"n\":null,"
                  "\"a\":[[],{}],\"s\":\"again\"}\n");
    ASSERT_TRUE(parsed) << parsed.error();
    const JsonValue& value = parsed.value();
    // Two members are named "s", and find() has to return the first of them.
    EXPECT_EQ(value.find("s")->asString(), "a\"\\/\b\f\n\r\té\U0001F600 é");
    EXPECT_EQ(std::get<std::int64_t>(value.find("i")->storage()), -12);
    EXPECT_EQ(std::get<std::uint64_t>(value.find("u")->storage()), 18446744073709551615u);
    EXPECT_EQ(value.find("big")->asDouble(), 18446744073709551616.0);
    EXPECT_EQ(value.find("d")->asDouble(), -150.0);
    EXPECT_EQ(value.find("z")->describe(), "integer `0`");
    EXPECT_TRUE(value.find("t")->asBool());
    EXPECT_TRUE(value.find("n")->isNull());
    EXPECT_EQ(value.find("a")->asArray().size(), 2u);
    // Both members named "s" are kept, in order.
    EXPECT_EQ(value.asObject().size(), 11u);
    EXPECT_EQ(value.asObject().back().second.asString(), "again");
}

// Lines and columns count from 1, and a newline starts the next line at column 1. Input that ends
// too soon is reported one past its last character, so `[1` gives column 3. A bad escape is
// reported after what was read of it: in `"\x"` the x is at column 3 and the message says 4.
TEST(JsonValue, RefusesMalformedTextWithWhereItWent) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 1"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1\n\"b\":2}", "expected `,` or `}` at line 2 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 3"},
        {"{\"a\":", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 5"},
        {"01", "trailing characters at line 1 column 2"},
        {"-", "invalid number at line 1 column 2"},
        {"1.", "invalid number at line 1 column 3"},
        {"1e", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 6"},
        {"nul", "expected value at line 1 column 1"},
        {"\"\\x\"", "invalid escape at line 1 column 4"},
        {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
        {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 8"},
        {"\"\\u12\"", "invalid escape at line 1 column 6"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                     "column 3"},
        {"\"\xc3\"", "invalid UTF-8 in a string at line 1 column 2"},
        {"\"\xed\xa0\x80\"", "invalid UTF-8 in a string at line 1 column 2"},
        {"{} {}", "trailing characters at line 1 column 4"},
    };
    // The text itself labels a failure, as these cases have no names.
    for (const auto& c : cases) {
        auto parsed = parseJson(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error(), c.message) << c.text;
    }
}

TEST(JsonValue, DeepNestingIsRefusedNotOverflowed) {
    // Without a limit, a parser that calls itself for each bracket could exhaust the stack on
    // 100000 of them. The expected message is compared only up to the column, so the test does not
    // depend on the limit's value.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto parsed = parseJson(deep);
    ASSERT_FALSE(parsed);
    EXPECT_TRUE(parsed.error().starts_with("recursion limit exceeded at line 1 column "));

    // The limit is inclusive: exactly kJsonMaxDepth nested arrays are still accepted.
    const std::string allowed = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    EXPECT_TRUE(parseJson(allowed));
}

TEST(JsonValue, DeepKeptElementsAreRefusedAsAMessage) {
    std::string deep;
    // Each round opens an object, an array and another object, so 2000 rounds open 6000 levels.
    // Nothing is closed again, so the limit has to be noticed before the missing end, or the
    // message would be a different one.
    for (int i = 0; i < 2000; ++i) {
        deep += R"({"name":"X","attributes":[],"children":[{"element":)";
    }
    auto decoded = decodeMatrix(R"({"extra":[)" + deep);
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().starts_with("recursion limit exceeded at line 1 column "));
}

// Whole numbers keep their ".0", so that they stay recognisable as floating point. JSON has no
// infinity or NaN, and both are written as null.
TEST(JsonWriter, DoublesAreShortestAndReadBack) {
    struct {
        double value;
        const char* text;
    } const cases[] = {
        {0.0, "0.0"},
        {1.0, "1.0"},
        {-3.0, "-3.0"},
        {0.1, "0.1"},
        {0.507, "0.507"},
        {1e21, "1e+21"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatJsonDouble(c.value), c.text);
        // The values written as null cannot come back as numbers. For the others the comparison is
        // exact, so the shortest text must still name the very same double.
        if (std::isfinite(c.value)) {
            auto parsed = parseJson(formatJsonDouble(c.value));
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed.value().asDouble(), c.value);
        }
    }
}

TEST(JsonWriter, EscapesControlCharactersInStrings) {
    const std::string input = "q\"b\\n\n\x01\x1f é";
    JsonWriter out;
    out.beginArray();
    out.string(input);
    out.endArray();
    EXPECT_EQ(out.text(), "[\"q\\\"b\\\\n\\n\\u0001\\u001f é\"]");
    auto parsed = parseJson(out.text());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed.value().asArray()[0].asString(), input);
}

// Places an escape first, last, at both ends or as the only character, and has one string without
// any. A writer that copies plain stretches between escapes could lose or repeat text at exactly
// these points.
TEST(JsonWriter, EscapesAtTheEdgesOfAString) {
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"\"", R"("\"")"},
        {"\nab\\", R"("\nab\\")"},
        {"\tsame\t", R"("\tsame\t")"},
        {"plain text", R"("plain text")"},
    };
    for (const auto& [input, written] : cases) {
        JsonWriter out;
        out.string(input);
        EXPECT_EQ(out.text(), written) << input;
    }
}

} // namespace
} // namespace veradin
