// One frame of a game screen drawn again and again offscreen by the desktop front-end's scene
// renderer at the window's first size (540x960, SDL's software renderer on a surface, no display
// needed): the main menu, and the letters round as it opens. What a frame of drawing costs when
// something on the screen moves, the screen itself unchanged.
// Run: build/release/bench/screen_drawing_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/game_device.h"
#include "frontend/canvas_transform.h"
#include "frontend/scene_renderer.h"
#include "frontend/sdl_system.h"

namespace {

using namespace quorvalle;

void drawScreen(benchmark::State& state, const char* scene) {
  std::string error;
  auto sdl = frontend::SdlSystem::startOffscreenDummy(error);
  if (!sdl) {
    std::cerr << "no SDL: " << error << "\n";
    std::abort();
  }
  const auto folder =
      std::filesystem::temp_directory_path() / ("screen-drawing-bench-" + std::to_string(::getpid()));
  {
    engine::ScenarioDeviceOptions o;
    o.name = "bench";
    o.dataDir = folder;
    o.assetsDir = app::defaultAssetsDir();
    o.time = *parseUtcTime("2026-04-08T12:00:00Z");
    o.region = "GB";
    // The data folder is locked as a game's: it must be there first.
    std::filesystem::create_directories(folder);
    auto made = app::gameDeviceFactory()(o);
    if (!made.device) {
      std::cerr << "no device: " << made.error << "\n";
      std::abort();
    }
    auto& device = made.device;
    if (!device->boot(scene)) std::abort();
    device->frame(1.0 / 60);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) std::abort();
    {
      frontend::SceneRenderer scenes(renderer, device->log(),
                                     frontend::PictureFolders{device->assetsDir() / "pictures", {}},
                                     std::filesystem::path(frontend::kDefaultFont), target->format->format);
      const frontend::CanvasTransform transform;
      auto frame = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        scenes.draw(device->scenes(), transform, nullptr, 0);
        SDL_RenderFlush(renderer);
      };
      frame();  // pictures loaded and texts made once, as on the screen's first frame
      for (auto _ : state) frame();
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void BM_MenuFrame(benchmark::State& state) { drawScreen(state, "menu"); }
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

void BM_LettersRoundFrame(benchmark::State& state) { drawScreen(state, "letters"); }
BENCHMARK(BM_LettersRoundFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
