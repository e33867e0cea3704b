// The JSON side of a score request: decoding the matrix the page sends (2,000 rows x 40
// hypotheses with notes, about 1.9 MB of JSON, and 200 x 10) and writing a project back.

#include "document/json_form.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace veradin;

Matrix benchMatrix(std::size_t rows, std::size_t hypotheses) {
    Matrix matrix;
    matrix.name = "Bench";
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    for (std::size_t h = 0; h < hypotheses; ++h) {
        matrix.hypotheses.push_back(Hypothesis{{}, "Hypothesis " + std::to_string(h + 1), {}});
    }
    for (std::size_t r = 0; r < rows; ++r) {
        Evidence row;
        row.number = std::to_string(r + 1);
        row.name = "Evidence " + std::to_string(r + 1);
        row.notes = std::string(200, 'n');
        row.type = "OBSERVATION";
        row.credibility = static_cast<Grade>(r % 3);
        row.relevance = static_cast<Grade>((r * 7) % 3);
        for (std::size_t h = 0; h < hypotheses; ++h) {
            const auto pick = (r * 31 + h * 17) % 6;
            row.values.push_back(pick == 5 ? CellValue{} : CellValue{static_cast<Rating>(pick)});
        }
        matrix.evidence.push_back(std::move(row));
    }
    return matrix;
}

std::string matrixText(const Matrix& matrix) {
    JsonWriter out;
    writeJson(out, matrix);
    return out.take();
}

void BM_DecodeMatrix(benchmark::State& state) {
    const std::string text = matrixText(benchMatrix(static_cast<std::size_t>(state.range(0)),
                                                    static_cast<std::size_t>(state.range(1))));
    for (auto _ : state) {
        auto parsed = parseJson(text);
        auto matrix = matrixFromJson(parsed.value());
        benchmark::DoNotOptimize(matrix);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeMatrix)->Args({200, 10})->Args({2000, 40})->Unit(benchmark::kMillisecond);

void BM_EncodeMatrix(benchmark::State& state) {
    const Matrix matrix = benchMatrix(static_cast<std::size_t>(state.range(0)),
                                      static_cast<std::size_t>(state.range(1)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = matrixText(matrix);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeMatrix)->Args({200, 10})->Args({2000, 40})->Unit(benchmark::kMillisecond);

} // namespace
