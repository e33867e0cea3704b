// The JSON side of a score request: decoding the matrix the page sends (2,000 rows x 40
// hypotheses with notes, about 1.9 MB of JSON, and 200 x 10) and writing a project back.

#include "bench_matrix.hpp"
#include "document/json_form.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace veradin;
using bench::benchMatrix;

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
