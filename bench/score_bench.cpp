// Scoring, the decisive-evidence analysis, the lead's robustness, the indicators to watch and
// the sources the lead rests on, on the largest matrix an analyst could build by hand (2,000
// rows x 40 hypotheses) and on a typical one (200 x 10).

#include "score/decisive_rows.hpp"
#include "score/decisive_sources.hpp"
#include "score/lead_robustness.hpp"
#include "score/score_engine.hpp"
#include "score/watch_indicators.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using namespace veradin;

// The fixed seed repeats the same matrix in every run of a build. The standard fixes the numbers
// of mt19937 but not how the distributions use them, so another standard library may give another
// matrix.
Matrix benchMatrix(std::size_t rows, std::size_t hypotheses) {
    std::mt19937 random(42);
    // Both ends are included: 0 to 4 are ratings and 5 leaves the cell empty, so about one cell in
    // six has no rating.
    std::uniform_int_distribution<int> cell(0, 5);
    std::uniform_int_distribution<int> grade(0, 2);
    Matrix matrix;
    matrix.name = "Bench";
    for (std::size_t h = 0; h < hypotheses; ++h) {
        matrix.hypotheses.push_back(
            Hypothesis{{}, std::string("H").append(std::to_string(h + 1)), {}});
    }
    for (std::size_t r = 0; r < rows; ++r) {
        Evidence evidence;
        evidence.name = std::string("E").append(std::to_string(r + 1));
        // All draws come from one generator, so adding or reordering one changes every later cell
        // and makes new figures hard to compare with old ones.
        evidence.credibility = static_cast<Grade>(grade(random));
        evidence.relevance = static_cast<Grade>(grade(random));
        // Gives the row one value per hypothesis, in the order of the columns.
        for (std::size_t h = 0; h < hypotheses; ++h) {
            const int pick = cell(random);
            evidence.values.push_back(pick == 5 ? CellValue{}
                                                : CellValue{static_cast<Rating>(pick)});
        }
        matrix.evidence.push_back(std::move(evidence));
    }
    return matrix;
}

void BM_ComputeScores(benchmark::State& state) {
    // Built before the loop and so not timed. The first argument is the number of rows, the second
    // that of hypotheses.
    const Matrix matrix = benchMatrix(static_cast<std::size_t>(state.range(0)),
                                      static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        auto result = computeScores(matrix);
        benchmark::DoNotOptimize(result);
    }
}
// Reported in microseconds, unlike the two analyses below, which use milliseconds.
BENCHMARK(BM_ComputeScores)->Args({200, 10})->Args({2000, 40})->Unit(benchmark::kMicrosecond);

void BM_ComputeDecisiveRows(benchmark::State& state) {
    const Matrix matrix = benchMatrix(static_cast<std::size_t>(state.range(0)),
                                      static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        auto result = computeDecisiveRows(matrix, 3.0);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ComputeDecisiveRows)->Args({200, 10})->Args({2000, 40})->Unit(benchmark::kMillisecond);

void BM_ComputeLeadRobustness(benchmark::State& state) {
    const Matrix matrix = benchMatrix(static_cast<std::size_t>(state.range(0)),
                                      static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        auto result = computeLeadRobustness(matrix);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ComputeLeadRobustness)
    ->Args({200, 10})
    ->Args({2000, 40})
    ->Unit(benchmark::kMillisecond);

// Every tenth row an indicator (200 of 2,000), spread through the matrix as they would be.
void BM_ComputeIndicatorsToWatch(benchmark::State& state) {
    Matrix matrix = benchMatrix(static_cast<std::size_t>(state.range(0)),
                                static_cast<std::size_t>(state.range(1)));
    for (std::size_t row = 5; row < matrix.evidence.size(); row += 10) {
        matrix.evidence[row].indicator = true;
    }
    for (auto _ : state) {
        auto result = computeIndicatorsToWatch(matrix);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ComputeIndicatorsToWatch)
    ->Args({200, 10})
    ->Args({2000, 40})
    ->Unit(benchmark::kMillisecond);

// `sources` links over the rows: the first `sources` rows start one each, written with the
// variations of case and slash the comparison sets aside; every later row repeats one of the
// first half of them, so half the sources are shared and half are single rows. With 0 no row
// has a link and every row is a source of its own.
Matrix withSources(Matrix matrix, std::size_t sources) {
    std::mt19937 random(7);
    for (std::size_t r = 0; r < matrix.evidence.size() && sources > 0; ++r) {
        const std::size_t source = r < sources ? r : random() % (sources / 2 + 1);
        const std::string host = r % 2 == 0 ? "News.Example" : "news.example";
        matrix.evidence[r].link =
            "https://" + host + "/report/" + std::to_string(source) + (r % 3 == 0 ? "/" : "");
    }
    return matrix;
}

void BM_ComputeDecisiveSources(benchmark::State& state) {
    const Matrix matrix = withSources(benchMatrix(static_cast<std::size_t>(state.range(0)),
                                                  static_cast<std::size_t>(state.range(1))),
                                      static_cast<std::size_t>(state.range(2)));
    for (auto _ : state) {
        auto result = computeDecisiveSources(matrix);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ComputeDecisiveSources)
    ->Args({200, 10, 30})
    ->Args({2000, 40, 300})
    ->Args({2000, 40, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
