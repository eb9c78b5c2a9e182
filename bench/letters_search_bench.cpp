// The device's word search: the fast search against the literal nested loops over the same fixed
// rounds (random presets from a fixed seed) and the device dictionary. Goal: the fast search at
// least 100 times faster than the literal loops and under 1 ms per round in a release build.
// Run: build/release/bench/letters_search_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/random.h"
#include "rounds/letters/letter_pools.h"
#include "rounds/letters/testing/literal_word_search.h"
#include "rounds/letters/testing/test_dictionary.h"
#include "rounds/letters/word_search.h"

namespace {

using namespace quorvalle::letters;

constexpr int kRounds = 200;

struct Fixture {
  Fixture() {
    const testing::TestDictionary loaded = testing::deviceDictionaryForTests();
    std::cerr << "device dictionary: " << loaded.source << ", " << loaded.words.size()
              << " words; " << kRounds << " rounds\n";
    words = loaded.words;
    set = std::unordered_set<std::string>(words.begin(), words.end());
    index = std::make_unique<WordSearchIndex>(words);
    quorvalle::engine::Random random(20260410);
    const Preset presets[] = {Preset::threeSix, Preset::fourFive, Preset::fiveFour};
    for (int i = 0; i < kRounds; ++i) {
      LetterPools pools;
      rounds.push_back(chooseLetters(pools, presets[i % 3], std::nullopt,
                                     [&](int a, int b) { return random.range(a, b); }));
    }
  }
  std::vector<std::string> words;
  std::unordered_set<std::string> set;
  std::unique_ptr<WordSearchIndex> index;
  std::vector<std::string> rounds;
};

const Fixture& fixture() {
  static const Fixture f;  // built once for the benchmark run
  return f;
}

const SearchGuard kClockRuns = [] { return true; };

void perRoundCounters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kRounds);
  state.counters["per_round"] = benchmark::Counter(
      kRounds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// slowest_round_us: the slowest round's best time over all repetitions, so one preemption of the
// thread cannot set it; slowest_single_us, the longest single timing, is shown beside it to see
// how far the noise reaches.
void BM_FastSearch(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<double> fastest(f.rounds.size(), std::numeric_limits<double>::infinity());
  double slowestSingle = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < f.rounds.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(findWords(*f.index, f.rounds[i], kClockRuns));
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      fastest[i] = std::min(fastest[i], seconds);
      slowestSingle = std::max(slowestSingle, seconds);
    }
  }
  perRoundCounters(state);
  state.counters["slowest_round_us"] = *std::max_element(fastest.begin(), fastest.end()) * 1e6;
  state.counters["slowest_single_us"] = slowestSingle * 1e6;
}
BENCHMARK(BM_FastSearch)->Unit(benchmark::kMicrosecond);

void BM_LiteralSearch(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state)
    for (const std::string& letters : f.rounds)
      benchmark::DoNotOptimize(testing::literalWordSearch(letters, f.set, kClockRuns));
  perRoundCounters(state);
}
BENCHMARK(BM_LiteralSearch)->Unit(benchmark::kMillisecond);

// Once per process, when the device dictionary is loaded.
void BM_BuildIndex(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(WordSearchIndex(f.words).size());
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
