// The least a program can do to put a frame in a window with SDL2, to measure the game's start
// against: SDL's video, a window of the game's first size (shrunk to the display as the game
// shrinks it), a renderer asked for as the game asks for one, one frame cleared to the game's
// background colour, presented, then nothing until the window is closed (or SIGTERM).
// Run by first_frame_bench; by hand: DISPLAY=:N build/release/bench/minimal_window
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  int w = 540, h = 960;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && h > usable.h * 9 / 10 && usable.h > 0) {
    const double shrink = usable.h * 0.9 / h;
    w = int(w * shrink);
    h = int(h * shrink);
  }
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                        h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 0x1b, 0x2a, 0x49, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  SDL_Event e;
  while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
      SDL_RenderClear(renderer);
      SDL_RenderPresent(renderer);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
