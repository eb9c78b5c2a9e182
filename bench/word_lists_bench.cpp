// Loading the word lists as the menu's first start step does: the four files of assets/words with
// their arrays and hash sets. Goal (release build): under 100 ms and 40 MB.
//
// Counters: peak_rss_MB is the process's peak resident size (getrusage ru_maxrss), which includes
// the benchmark program itself; startup_rss_MB is the same taken before the first load, so the
// difference is what the loaded lists cost.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

#include "words/word_lists.h"

namespace {

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void loadWordLists(benchmark::State& state, const std::filesystem::path& folder,
                   double startupMegabytes) {
  size_t words = 0;
  for (auto _ : state) {
    const auto lists = quorvalle::words::WordLists::load(folder);
    words = lists->wordlist().size();
    benchmark::DoNotOptimize(lists->dict().contains("TRIBUTARY"));
  }
  state.counters["startup_rss_MB"] = startupMegabytes;
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
  state.counters["player_words"] = static_cast<double>(words);
}

}  // namespace

int main(int argc, char** argv) {
  const double startup = peakResidentMegabytes();
  const std::filesystem::path folder = std::filesystem::path(QUORVALLE_SOURCE_DIR) / "assets/words";
  benchmark::RegisterBenchmark("BM_LoadWordLists", [&](benchmark::State& state) {
    loadWordLists(state, folder, startup);
  })->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
