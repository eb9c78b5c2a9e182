#include "frontend/sdl_system.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdlib>

namespace quorvalle::frontend {

std::unique_ptr<SdlSystem> SdlSystem::startOffscreenDummy(std::string& error) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return start(/*offscreen=*/true, error);
}

std::unique_ptr<SdlSystem> SdlSystem::start(bool offscreen, std::string& error) {
  std::unique_ptr<SdlSystem> s(new SdlSystem);
  if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL's video: ") + SDL_GetError();
    return nullptr;
  }
  s->video_ = true;
  if (!offscreen) {
    // With no display SDL may fall back to a video driver that shows nothing: a window nobody
    // sees is no window, unless that driver was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
      error = "no display to open a window on (SDL found only its invisible '" + driver +
              "' video driver)";
      return nullptr;
    }
  }
  if (TTF_Init() != 0) {
    error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
    return nullptr;
  }
  s->ttf_ = true;
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    error = std::string("cannot start SDL_image for PNG: ") + IMG_GetError();
    return nullptr;
  }
  s->image_ = true;
  return s;
}

SdlSystem::~SdlSystem() {
  if (image_) IMG_Quit();
  if (ttf_) TTF_Quit();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // The rest of SDL's state goes once nothing else (an audio sink still open) uses SDL.
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

}  // namespace quorvalle::frontend
