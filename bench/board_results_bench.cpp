// The badges board of the board results screen with 10,000 players: the game's own scene, script
// and row template, built from the community cache when the screen starts, then scrolled a frame
// at a time, with and without drawing (the desktop front-end offscreen, SDL's dummy drivers).
// Goals: building the board under 50 ms; every frame while scrolling under 4 ms of drawing work.
// Run: build/release/bench/board_results_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/game_device.h"
#include "community/caches.h"
#include "community/formats.h"
#include "core/shared_state.h"
#include "engine/scene.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"

namespace {

using namespace quorvalle;

constexpr int kPlayers = 10000;
constexpr float kScrollPerFrame = 37;

struct BadgesBoard {
  BadgesBoard() {
    folder = std::filesystem::temp_directory_path() / ("board-results-bench-" + std::to_string(::getpid()));
    engine::ScenarioDeviceOptions o;
    o.name = "bench";
    o.dataDir = folder;
    o.assetsDir = app::defaultAssetsDir();
    o.time = *parseUtcTime("2026-04-08T12:00:00Z");
    o.region = "GB";
    device = app::gameDeviceFactory()(o).device;
    device->get<core::SharedState>().leaderboardToView = "badges";
    community::TextList entries;
    for (int i = 0; i < kPlayers; ++i)
      entries.push_back(community::scoreEntry(community::badgeValue(kPlayers - i), "Player" + std::to_string(i) + "GB",
                                              true));
    device->get<community::Caches>().badgesData = std::move(entries);
  }
  ~BadgesBoard() {
    device.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Opens the screen: its start step builds the board.
  void open() {
    if (!device->boot("leaderboardResults")) std::abort();
    device->frame(1.0 / 60);
    list = device->scenes().find("leaderboardResults")->findComponent<engine::ListContainer>("Content");
    if (!list || list->object().children().size() != size_t(kPlayers)) std::abort();
  }

  void scrollStep() {
    const float before = list->scroll;
    list->scrollBy(kScrollPerFrame);
    if (list->scroll == before) list->scroll = 0;
  }

  std::filesystem::path folder;
  std::unique_ptr<engine::Device> device;
  engine::ListContainer* list = nullptr;
};

void BM_OpenBadgesBoard(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto board = std::make_unique<BadgesBoard>();
    state.ResumeTiming();
    board->open();
    state.PauseTiming();
    board.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = kPlayers;
}
BENCHMARK(BM_OpenBadgesBoard)->Unit(benchmark::kMillisecond);

void BM_ScrollBadgesBoardEngineOnly(benchmark::State& state) {
  BadgesBoard b;
  b.open();
  for (auto _ : state) {
    b.scrollStep();
    b.device->frame(1.0 / 60);
  }
}
BENCHMARK(BM_ScrollBadgesBoardEngineOnly)->Unit(benchmark::kMillisecond);

void BM_ScrollBadgesBoardDrawn(benchmark::State& state) {
  std::string error;
  auto sdl = frontend::SdlSystem::startOffscreenDummy(error);
  if (!sdl) {
    std::cerr << "no SDL: " << error << "\n";
    std::abort();
  }
  BadgesBoard b;
  b.open();
  frontend::FrontEndOptions o;
  o.offscreen = true;
  auto fe = frontend::DesktopFrontEnd::open(*b.device, o, error);
  if (!fe) {
    std::cerr << "no offscreen front-end: " << error << "\n";
    std::abort();
  }
  fe->frame(1.0 / 60);
  for (auto _ : state) {
    b.scrollStep();
    fe->frame(1.0 / 60);
  }
}
BENCHMARK(BM_ScrollBadgesBoardDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
