#pragma once

// A spreadsheet export as the page lays it out: one sheet per matrix, in display order, the
// ratings as their symbols and the scores as numbers. Plain values; the writer turns them
// into an .xlsx workbook.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veradin {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

struct CellColours {
    Rgb fill = 0xFFFFFF;
    Rgb text = 0x000000;
};

// The colours of a rating's cells, in the order of kRatingColourKeys; the last is
// not applicable.
inline constexpr std::array<const char*, 6> kRatingColourKeys = {
    "veryUnexpected", "unexpected", "noBearing", "expected", "veryExpected", "na"};
using RatingColours = std::array<CellColours, kRatingColourKeys.size()>;

struct SheetRow {
    std::string label;
    std::vector<std::string> cells; // the rating symbols, one per hypothesis column
    std::string credibility;
    std::string relevance;
    std::string flag;
};

// A score that is missing or not finite is nullopt: an empty cell.
using ScoreList = std::vector<std::optional<double>>;

struct SheetScores {
    ScoreList db;                      // per hypothesis column, in decibans
    ScoreList legacy;                  // per hypothesis column
    std::optional<ScoreList> weighted; // per hypothesis column, when the window shows it
    ScoreList diagnosticity;           // per row, in decibans
};

struct Sheet {
    std::string matrixName;
    std::vector<std::string> hypotheses;
    // Per hypothesis column, its width in pixels in the window, or nullopt for the default.
    std::vector<std::optional<double>> widths;
    std::vector<SheetRow> rows;
    std::optional<SheetScores> scores; // present when the window shows current scores
};

struct Workbook {
    std::string title;
    std::string classification;
    RatingColours colours{};
    std::vector<Sheet> sheets;
    std::size_t active = 0; // the sheet the workbook opens on: the matrix the window shows
};

} // namespace veradin
