// A draft of a 2,000 x 40 project (about 1.9 MB of JSON), in the two steps save_draft takes
// on a worker: reading the page's message and decoding the project, then formatting the
// draft, writing it through the atomic write and syncing the file and the folder. The main
// thread only copies the message and reads the command name at its start. The write's figure
// is dominated by the two syncs, so it depends on the disk under $TMPDIR (default /tmp).

#include "bench_matrix.hpp"
#include "document/json_form.hpp"
#include "drafts/draft_store.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace veradin;

Project benchProject() {
    Project project;
    project.title = "Bench";
    project.matrices.push_back(bench::benchMatrix(2000, 40));
    return project;
}

// The message as the page's bridge sends it.
std::string saveDraftMessage(const Project& project) {
    JsonWriter out;
    out.beginObject();
    out.key("command");
    out.string("save_draft");
    out.key("args");
    out.beginObject();
    out.key("path");
    out.string("/cases/bench.achz");
    out.key("matrix");
    out.integer(0);
    out.key("project");
    writeJson(out, project);
    out.endObject();
    out.endObject();
    return out.take();
}

void BM_DraftMessageDecode(benchmark::State& state) {
    const std::string message = saveDraftMessage(benchProject());
    for (auto _ : state) {
        auto parsed = parseJson(message);
        auto project = projectFromJson(*parsed.value().find("args")->find("project"));
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_DraftMessageDecode)->Unit(benchmark::kMillisecond);

void BM_DraftWrite(benchmark::State& state) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path directory =
        std::filesystem::path(tmp && tmp[0] ? tmp : "/tmp") / "veradin-draft-bench" / "drafts";
    std::filesystem::remove_all(directory.parent_path());
    const Project project = benchProject();
    {
        DraftStore store(directory);
        for (auto _ : state) {
            auto saved = store.save(std::string("/cases/bench.achz"), 0, project);
            if (!saved) {
                state.SkipWithError(saved.error().text.c_str());
                break;
            }
        }
    }
    std::filesystem::remove_all(directory.parent_path());
}
BENCHMARK(BM_DraftWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
