/*
 * Builds a small, fully rated project in memory and can serialize it to document bytes. A constant
 * table holds what differs between the evidence rows; makeRow turns each entry into an Evidence
 * record, and exampleProject sets these beside the hypotheses and columns they depend on.
 * exampleDocumentBytes passes the result through the ordinary writer.
 */
#include "document/example.hpp"

#include "document/writer.hpp"

#include <cstdlib>

namespace veradin {

namespace {

// The text pointers initialize std::string fields, so a blank entry must be "" and not null.
struct ExampleRow {
    const char* number;
    const char* code;
    const char* name;
    const char* date;
    const char* notes;
    const char* type;
    Grade credibility;
    Grade relevance;
    Flag flag;
    Rating attack;
    Rating bluff;
    Rating exercise;
};

// Every row gets the same time, and fields not set here, such as link, keep their defaults.
Evidence makeRow(const ExampleRow& row) {
    Evidence evidence;
    evidence.number = row.number;
    evidence.code = row.code;
    evidence.name = row.name;
    evidence.date = row.date;
    evidence.time = "08:00";
    evidence.notes = row.notes;
    evidence.type = row.type;
    evidence.credibility = row.credibility;
    evidence.relevance = row.relevance;
    evidence.flag = row.flag;
    // Ratings are matched to hypotheses by position, so this order must follow H1, H2, H3 below.
    // E4 therefore rates "veryUnexpected" under H1 Attack.
    evidence.values = {row.attack, row.bluff, row.exercise};
    return evidence;
}

} // namespace

Project exampleProject() {
    using enum Grade;
    using enum Rating;
    const ExampleRow rows[] = {
        {"1", "E1", "Troops moved to border", "2024-03-01", "", "OBSERVATION", high, high,
         Flag::none, veryExpected, veryExpected, expected},
        {"2", "E2", "All leave cancelled, one regiment", "2024-03-02", "", "OBSERVATION", medium,
         medium, Flag::none, veryExpected, expected, expected},
        {"3", "E3", "Leader publicly denies intent", "2024-03-03",
         "A denial is expected under every hypothesis, so it carries no weight.", "STATEMENT", low,
         medium, Flag::none, noBearing, expected, expected},
        {"4", "E4", "No forward fuel stockpiles seen", "2024-03-04",
         "An attack would need forward fuel; imagery shows none. Check the imagery date.",
         "OBSERVATION", high, high, Flag::red, veryUnexpected, expected, expected},
        {"5", "E5", "Reservists called up", "2024-03-05", "", "OBSERVATION", medium, low,
         Flag::none, veryExpected, expected, unexpected},
    };

    Matrix matrix;
    matrix.name = "Border build-up";
    matrix.sort = "0";
    matrix.colorScheme = "DEFAULT";
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    // The first column is the evidence label column of the older tool's grid.
    for (const char* width : {"240", "80", "80", "80"}) {
        matrix.columns.emplace_back().width = width;
    }
    for (const char* name : {"H1 Attack", "H2 Bluff", "H3 Exercise"}) {
        matrix.hypotheses.emplace_back().name = name;
    }
    for (const ExampleRow& row : rows) {
        matrix.evidence.push_back(makeRow(row));
    }

    Project project;
    project.classification = "UNCLASSIFIED";
    project.title = "Worked example";
    // Equals the number of the last row, "5", and has to move with it when rows are added.
    project.lastIndex = "5";
    project.matrices.push_back(std::move(matrix));
    return project;
}

std::vector<std::uint8_t> exampleDocumentBytes() {
    // The marker is needed because the matrix uses the expectedness question, a setting that does
    // not survive a write without it.
    auto bytes = writeDocument(exampleProject(), true, true);
    // The example is valid by construction; failing here is a broken build, not bad input.
    if (!bytes) {
        std::abort();
    }
    return std::move(bytes).value();
}

} // namespace veradin
