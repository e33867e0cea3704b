#pragma once

// Writes a spreadsheet export as an .xlsx workbook with libxlsxwriter.

#include "bridge/failure.hpp"
#include "files/workbook.hpp"

#include <cstddef>
#include <string>

namespace veradin {

// What the writer had to change to fit the format: the texts cut to what a cell holds.
struct WorkbookNotes {
    std::size_t cutTexts = 0;
    std::string firstCutSheet; // the sheet's name
    std::string firstCutCell;  // "B1"
};

// Writes `workbook` to the file at `filePath`, which it creates or truncates. Every text is
// a text cell, never a formula or a converted number; the scores are numbers. Fails with the
// reason alone ("the matrix \"Big\" has more columns than a sheet holds"); the caller names
// the file.
Status<WorkbookNotes> writeWorkbook(const std::string& filePath, const Workbook& workbook);

} // namespace veradin
