// A board of 10,000 players in the engine's list container: rows copied from a row template and
// filled in, then the list scrolled a frame at a time and drawn offscreen by the desktop
// front-end's renderer (SDL's dummy video driver and software renderer, no display needed).
// Goals: building the board under 50 ms; every frame while scrolling under 4 ms, the frame's
// engine work and the drawing together, also while a finger drags the list.
// Run: build/release/bench/board_list_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "engine/device.h"
#include "engine/hit_test.h"
#include "engine/scene.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"

namespace {

using namespace quorvalle;

constexpr int kRows = 10000;
constexpr float kScrollPerFrame = 37;  // canvas units: a brisk flick, never a whole row

// One row: its background, rank, flag, name and score, as the boards show a player.
constexpr const char* kBoardScene = R"(scene board
panel background rect=0,0,1080,1920 colour=#1b2a49
  text title rect=40,40,1000,100 text="Board" size=70 align=centre colour=#f6b93b
  list board rect=40,200,1000,1500 spacing=6 colour=#00000040
    row boardRow rect=0,0,1000,90
      panel rowBack rect=0,0,1000,90 colour=#ffffff14
        text rank rect=10,18,110,60 size=40 align=right colour=#c8d6e5
        image flag rect=140,22,72,48 colour=#dfe6e9
        text playerName rect=230,18,500,60 size=40 colour=#ffffff
        text score rect=750,18,230,60 size=40 align=right colour=#f6b93b
)";

struct Board {
  Board() {
    folder = std::filesystem::temp_directory_path() / ("board-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "scenes");
    std::ofstream(folder / "scenes" / "board.scene") << kBoardScene;
    engine::DeviceSetup setup;
    setup.assetsDir = folder;
    setup.scripts = std::make_shared<engine::ScriptRegistry>();
    setup.log = std::make_unique<StderrLog>(LogLevel::kWarning);
    device = std::make_unique<engine::Device>(std::move(setup));
    if (!device->boot("board")) std::abort();
    device->frame(1.0 / 60);
    list = device->scenes().scenes().front()->findComponent<engine::ListContainer>("board");
  }
  ~Board() {
    device.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Clears the board and builds it anew, as a board screen does when its data arrives.
  void build(int rows = kRows) {
    list->destroyChildren();
    for (int i = 0; i < rows; ++i) {
      engine::SceneObject& row = list->instantiate("boardRow");
      row.setName("player" + std::to_string(i));
      row.findInChildren("rank")->get<engine::Text>()->string = std::to_string(i + 1);
      row.findInChildren("playerName")->get<engine::Text>()->string = "Player " + std::to_string(i) + "GB";
      row.findInChildren("score")->get<engine::Text>()->string = std::to_string(100000 - i * 7) + "%";
    }
  }

  // One step down the board, back to the top at its end.
  void scrollStep() {
    const float before = list->scroll;
    list->scrollBy(kScrollPerFrame);
    if (list->scroll == before) list->scroll = 0;
  }

  std::filesystem::path folder;
  std::unique_ptr<engine::Device> device;
  engine::ListContainer* list = nullptr;
};

void BM_BuildBoard(benchmark::State& state) {
  Board b;
  for (auto _ : state) {
    b.build();
    state.PauseTiming();
    b.device->frame(1.0 / 60);  // frees the rows the last build retired
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_BuildBoard)->Unit(benchmark::kMillisecond);

// The engine's part of a scrolling frame, with no front-end: the frame itself and the places of
// the rows a renderer draws (those inside the list's box).
void BM_ScrollFrameEngineOnly(benchmark::State& state) {
  Board b;
  b.build();
  b.device->frame(1.0 / 60);
  float sink = 0;
  for (auto _ : state) {
    b.scrollStep();
    b.device->frame(1.0 / 60);
    const auto rows = b.list->visibleRows();
    for (size_t i = rows.first; i < rows.last; ++i) sink += b.list->object().children()[i]->worldRect().y;
  }
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ScrollFrameEngineOnly)->Unit(benchmark::kMillisecond);

struct Drawn {
  explicit Drawn(int rows) {
    std::string error;
    sdl = frontend::SdlSystem::startOffscreenDummy(error);
    if (!sdl) {
      std::cerr << "no SDL: " << error << "\n";
      std::abort();
    }
    frontend::FrontEndOptions o;
    o.offscreen = true;
    fe = frontend::DesktopFrontEnd::open(*board.device, o, error);
    if (!fe) {
      std::cerr << "no offscreen front-end: " << error << "\n";
      std::abort();
    }
    board.build(rows);
    fe->frame(1.0 / 60);
  }
  std::unique_ptr<frontend::SdlSystem> sdl;
  Board board;
  std::unique_ptr<frontend::DesktopFrontEnd> fe;
};

// A frame of the offscreen window while the board scrolls (the wheel, or a flick running on). The
// argument is the board's length: a screenful of 20 rows shows what drawing the screen itself
// costs, whatever the list holds.
void BM_ScrollFrameDrawn(benchmark::State& state) {
  Drawn d(int(state.range(0)));
  for (auto _ : state) {
    d.board.scrollStep();
    d.fe->frame(1.0 / 60);
  }
}
BENCHMARK(BM_ScrollFrameDrawn)->Arg(20)->Arg(kRows)->Unit(benchmark::kMillisecond);

// A frame while a finger drags the board: the front-end finds the list under the finger on every
// move, then scrolls and draws.
void BM_DragFrameDrawn(benchmark::State& state) {
  Drawn d(kRows);
  const engine::Point finger = d.board.list->object().worldRect().centre();
  for (auto _ : state) {
    engine::ListContainer* dragged = engine::listAt(d.board.device->scenes(), finger);
    if (dragged != d.board.list) std::abort();
    d.board.scrollStep();
    d.fe->frame(1.0 / 60);
  }
}
BENCHMARK(BM_DragFrameDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
