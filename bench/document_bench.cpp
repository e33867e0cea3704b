// Reading and writing a large generated document: 2,000 evidence rows against 40 hypotheses
// with notes of a few hundred characters, as .ach (UTF-16) and as .achz (gzip).
// "bytes_per_second" counts the file's own bytes; "document_rate" counts the uncompressed
// UTF-16 document, so plain and compressed figures compare directly.

#include "document/reader.hpp"
#include "document/writer.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace veradin;

constexpr std::size_t kRows = 2000;
constexpr std::size_t kHypotheses = 40;

Project largeProject() {
    Project project;
    project.title = "Benchmark";
    project.classification = "UNCLASSIFIED";
    // The same number as the last row gets below, "2000".
    project.lastIndex = std::to_string(kRows);
    Matrix& matrix = project.matrices.emplace_back();
    matrix.name = "Large matrix";
    matrix.ratingsQuestion = RatingsQuestion::expectedness;
    // This first column comes before those of the hypotheses, which makes 41 columns in all.
    matrix.columns.emplace_back().width = "240";
    for (std::size_t h = 0; h < kHypotheses; ++h) {
        matrix.hypotheses.emplace_back().name = "H" + std::to_string(h + 1) + " hypothesis";
        matrix.columns.emplace_back().width = "80";
    }
    // Notes of a few hundred characters from a small vocabulary, varied per row so that
    // compression sees text rather than one repeated line.
    const char* const words[] = {"source",  "reported",      "convoy",   "border",       "fuel",
                                 "imagery", "denies",        "leave",    "regiment",     "&",
                                 "unclear", "<unconfirmed>", "sighting", "\xE2\x80\x94", "reliable",
                                 "rumour",  "depot",         "bridge",   "caf\xC3\xA9",  "radio",
                                 "silence", "exercise",      "troops",   "O'Brien"};
    // A fixed seed gives the same document on every run, so figures from different runs can be
    // compared.
    std::uint32_t seed = 12345;
    const auto nextWord = [&] {
        // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so the word is picked from
        // the upper 16.
        return words[(seed >> 16) % std::size(words)];
    };
    for (std::size_t r = 0; r < kRows; ++r) {
        Evidence& row = matrix.evidence.emplace_back();
        row.number = std::to_string(r + 1);
        row.code = "E" + row.number;
        row.name = "Evidence item " + row.number + " " + nextWord() + " " + nextWord();
        // The day runs from 1 to 28: row index 27 gives 28 and index 28 starts again at 1.
        row.date = "2024-03-" + std::to_string(1 + r % 28);
        row.time = "08:00";
        row.type = r % 3 == 0 ? "STATEMENT" : "OBSERVATION";
        // Between 200 and 499 bytes. The loop stops once this is reached, so the notes may run
        // over by part of a word and its separator.
        const std::size_t length = 200 + (seed >> 8) % 300;
        while (row.notes.size() < length) {
            row.notes += nextWord();
            row.notes += (seed >> 12) % 9 == 0 ? ". " : " ";
        }
        // Credibility changes with each row and relevance with every third, so nine rows in a row
        // cover all pairs of the three grades.
        row.credibility = static_cast<Grade>(r % 3);
        row.relevance = static_cast<Grade>((r / 3) % 3);
        row.flag = static_cast<Flag>(r % 7 == 0 ? 1 : 0);
        for (std::size_t h = 0; h < kHypotheses; ++h) {
            // As h * 3 is 0 or 3 modulo 6, a row alternates between two picks: row 0 between 0 and
            // 3, row 2 between 2 and 5, where 5 leaves the cell empty. Six rows in a row cover all
            // six picks.
            const std::size_t pick = (r * 7 + h * 3) % 6;
            row.values.push_back(pick == 5 ? CellValue{} : CellValue{static_cast<Rating>(pick)});
        }
    }
    return project;
}

// Built on the first call and then shared, so the benchmarks work on the same project.
const Project& project() {
    static const Project value = largeProject();
    return value;
}

// The first call writes both forms, whichever one is asked for; later calls only return a
// reference.
const std::vector<std::uint8_t>& document(bool compressed) {
    static const std::vector<std::uint8_t> plain = writeDocument(project(), true, false).value();
    static const std::vector<std::uint8_t> packed = writeDocument(project(), true, true).value();
    return compressed ? packed : plain;
}

// Called after the timed loop, when the number of iterations is final.
void setRates(benchmark::State& state, bool compressed) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(document(compressed).size()));
    // The counter takes the size of one document; the flag makes the library multiply it by the
    // iterations and divide by the time. The plain size is used for the compressed runs too.
    state.counters["document_rate"] = benchmark::Counter(
        static_cast<double>(document(false).size()), benchmark::Counter::kIsIterationInvariantRate,
        benchmark::Counter::OneK::kIs1024);
    state.counters["file_bytes"] = static_cast<double>(document(compressed).size());
}

void readBenchmark(benchmark::State& state, bool compressed) {
    // Fetched before the loop, so that writing the document is not counted as reading time.
    const auto& bytes = document(compressed);
    for (auto _ : state) {
        auto result = readDocument(bytes);
        if (!result) {
            // SkipWithError does not leave the loop by itself, so the return is needed; it also
            // passes over the rates.
            state.SkipWithError(result.error().display().c_str());
            return;
        }
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(result);
    }
    setRates(state, compressed);
}

void writeBenchmark(benchmark::State& state, bool compressed) {
    for (auto _ : state) {
        // Compression is part of the measured time when it is asked for.
        auto result = writeDocument(project(), true, compressed);
        if (!result) {
            state.SkipWithError(result.error().display().c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    setRates(state, compressed);
}

void BM_ReadPlain(benchmark::State& state) {
    readBenchmark(state, false);
}
void BM_ReadCompressed(benchmark::State& state) {
    readBenchmark(state, true);
}
void BM_WritePlain(benchmark::State& state) {
    writeBenchmark(state, false);
}
void BM_WriteCompressed(benchmark::State& state) {
    writeBenchmark(state, true);
}

BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompressed)->Unit(benchmark::kMillisecond);

} // namespace
