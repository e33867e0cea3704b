// The comparison of a team's copies at the largest size an analyst builds by hand: 20 copies
// of a 2,000 x 40 matrix, each with a few per cent of its cells rated otherwise and its rows
// in another order, so that the alignment works by identity and many cells are disputed.

#include "team/comparison.hpp"
#include "team/team_json.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace veradin;

CellValue randomCell(std::mt19937& random) {
    const int pick = std::uniform_int_distribution<int>(0, 5)(random);
    return pick == 5 ? CellValue{} : CellValue{static_cast<Rating>(pick)};
}

Matrix baseMatrix(std::size_t rows, std::size_t hypotheses, std::mt19937& random) {
    std::uniform_int_distribution<int> grade(0, 2);
    Matrix matrix;
    matrix.name = "Bench";
    for (std::size_t h = 0; h < hypotheses; ++h) {
        Hypothesis hypothesis;
        hypothesis.name = "Hypothesis " + std::to_string(h + 1);
        hypothesis.id = "h" + std::to_string(h);
        matrix.hypotheses.push_back(std::move(hypothesis));
    }
    for (std::size_t r = 0; r < rows; ++r) {
        Evidence row;
        row.number = std::to_string(r + 1);
        row.name = "Evidence " + std::to_string(r + 1);
        row.notes = std::string(200, 'n');
        row.id = "e" + std::to_string(r);
        row.credibility = static_cast<Grade>(grade(random));
        row.relevance = static_cast<Grade>(grade(random));
        for (std::size_t h = 0; h < hypotheses; ++h) {
            row.values.push_back(randomCell(random));
        }
        matrix.evidence.push_back(std::move(row));
    }
    return matrix;
}

struct Team {
    TeamCopy yours;
    std::vector<TeamCopy> copies;
};

// With `close`, the first two hypotheses are rated alike but for a few rows, so that the
// team's lead is narrow and many disputed cells could change it: the most work the
// analysis of the disagreements that matter can meet.
Team benchTeam(std::size_t rows, std::size_t hypotheses, std::size_t copies, bool close = false) {
    std::mt19937 random(42);
    Team team{TeamCopy{"yours", baseMatrix(rows, hypotheses, random)}, {}};
    if (close) {
        for (Evidence& row : team.yours.matrix.evidence) {
            row.values[1] = row.values[0];
            for (std::size_t h = 2; h < hypotheses; ++h) {
                row.values[h] = Rating::veryUnexpected;
            }
        }
    }
    std::uniform_int_distribution<int> percent(0, 99);
    for (std::size_t c = 0; c < copies; ++c) {
        Matrix copy = team.yours.matrix;
        for (Evidence& row : copy.evidence) {
            for (CellValue& value : row.values) {
                if (percent(random) < 3) {
                    value = randomCell(random);
                }
            }
        }
        std::shuffle(copy.evidence.begin(), copy.evidence.end(), random);
        team.copies.push_back(TeamCopy{"analyst " + std::to_string(c + 1), std::move(copy)});
    }
    return team;
}

void BM_CompareCopies(benchmark::State& state) {
    const Team team = benchTeam(static_cast<std::size_t>(state.range(0)),
                                static_cast<std::size_t>(state.range(1)),
                                static_cast<std::size_t>(state.range(2)), state.range(3) != 0);
    std::size_t disputed = 0;
    std::size_t matter = 0;
    for (auto _ : state) {
        auto result = compareCopies(team.yours, team.copies);
        disputed = static_cast<std::size_t>(
            std::count_if(result.value().cells.begin(), result.value().cells.end(),
                          [](const TeamCell& cell) { return cell.disputed; }));
        matter = result.value().matter.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["disputed"] = static_cast<double>(disputed);
    state.counters["matter"] = static_cast<double>(matter);
}
BENCHMARK(BM_CompareCopies)
    ->ArgNames({"rows", "hypotheses", "copies", "close"})
    ->Args({200, 10, 5, 0})
    ->Args({2000, 40, 20, 0})
    ->Args({2000, 40, 20, 1})
    ->Unit(benchmark::kMillisecond);

// The same with the result written as compare_copies answers it.
void BM_CompareCopiesJson(benchmark::State& state) {
    const Team team = benchTeam(static_cast<std::size_t>(state.range(0)),
                                static_cast<std::size_t>(state.range(1)),
                                static_cast<std::size_t>(state.range(2)));
    for (auto _ : state) {
        auto text = toJsonText(compareCopies(team.yours, team.copies).value());
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_CompareCopiesJson)->Args({2000, 40, 20})->Unit(benchmark::kMillisecond);

} // namespace
