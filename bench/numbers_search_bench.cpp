// The device's calculation search against the literal text loops over one fixed set of rounds:
// the same draws and targets for both, each searched to its end.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/random.h"
#include "rounds/numbers/calculation_search.h"
#include "rounds/numbers/number_pools.h"
#include "rounds/numbers/testing/literal_calculation_search.h"

namespace {

using namespace quorvalle::numbers;

struct Round {
  PickedNumbers tiles;
  int target;
};

const std::vector<Round>& fixedRounds() {
  static const std::vector<Round> rounds = [] {
    quorvalle::engine::Random random(7);
    const quorvalle::rounds::RangeDraw draw = [&](int a, int b) { return random.range(a, b); };
    std::vector<Round> out;
    for (int i = 0; i < 12; ++i) {
      const NumberDraw d = drawNumbers(NumberPreset(i % 5), draw);
      out.push_back({d.pickedNumbers, roundTarget(std::nullopt, 1, 0, draw)});
    }
    out.push_back({{100, 75, 50, 25, 8, 9}, 999999999});  // beyond every product: all of length 6
    return out;
  }();
  return rounds;
}

void BM_FastSearch(benchmark::State& state) {
  for (auto _ : state)
    for (const Round& r : fixedRounds()) benchmark::DoNotOptimize(findCalculations(r.tiles, r.target));
}
BENCHMARK(BM_FastSearch)->Unit(benchmark::kMillisecond);

void BM_LiteralSearch(benchmark::State& state) {
  for (auto _ : state)
    for (const Round& r : fixedRounds())
      benchmark::DoNotOptimize(testing::literalCalculationSearch(r.tiles, r.target));
}
BENCHMARK(BM_LiteralSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

// The longest round alone: nothing within ten, all of length 6 tried.
void BM_FastSearchFullLength(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(findCalculations({100, 75, 50, 25, 8, 9}, 999999999));
}
BENCHMARK(BM_FastSearchFullLength)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
