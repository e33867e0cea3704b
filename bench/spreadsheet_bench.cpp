// The spreadsheet export of a 2,000 x 40 matrix with its scores: laying the workbook out
// with libxlsxwriter and compressing it into the file (write_spreadsheet's body without the
// atomic replacement's sync), on the disk under $TMPDIR (default /tmp).

#include "bench_matrix.hpp"
#include "files/workbook_writer.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace veradin;

Workbook benchWorkbook() {
    const Matrix matrix = bench::benchMatrix(2000, 40);
    constexpr std::array<const char*, 5> kSymbols = {"--", "-", "0", "+", "++"};
    Sheet sheet{.matrixName = matrix.name};
    SheetScores scores;
    for (std::size_t h = 0; h < matrix.hypotheses.size(); ++h) {
        sheet.hypotheses.push_back(matrix.hypotheses[h].name);
        sheet.widths.emplace_back(80.0);
        scores.db.emplace_back(-0.1 * static_cast<double>(h));
        scores.legacy.emplace_back(static_cast<double>(h));
    }
    for (const Evidence& evidence : matrix.evidence) {
        SheetRow row{.label = "E" + evidence.number + " " + evidence.name,
                     .credibility = "medium",
                     .relevance = "high",
                     .flag = "\xC2\xB7"};
        for (const CellValue& value : evidence.values) {
            row.cells.emplace_back(value ? kSymbols[static_cast<std::size_t>(*value)] : "NA");
        }
        sheet.rows.push_back(std::move(row));
        scores.diagnosticity.emplace_back(12.8);
    }
    sheet.scores = std::move(scores);
    Workbook workbook{.title = "Bench", .classification = "UNCLASSIFIED"};
    workbook.sheets.push_back(std::move(sheet));
    return workbook;
}

void BM_SpreadsheetWrite(benchmark::State& state) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "veradin-spreadsheet-bench.xlsx";
    const Workbook workbook = benchWorkbook();
    for (auto _ : state) {
        auto written = writeWorkbook(file.string(), workbook);
        if (!written) {
            state.SkipWithError(written.error().text.c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_SpreadsheetWrite)->Unit(benchmark::kMillisecond);

} // namespace
