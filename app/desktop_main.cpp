// quorvalle: the game in a desktop window, or one offscreen screenshot.
//
//   quorvalle [--scene NAME] [--assets DIR] [--data-dir DIR] [--config FILE]
//             [--db embedded|redis://HOST:PORT|rediss://HOST:PORT|redis+cluster://HOST:PORT|qvs://HOST:PORT[,...]] [--screenshot FILE [--frames N]]
//
// Exit codes: 0 played (or wrote the screenshot), 1 could not start, 2 a usage error.
#define SDL_MAIN_HANDLED
#include <atomic>
#include <cstdlib>
#include <iostream>

#include "app/desktop_device.h"
#include "app/desktop_options.h"
#include "app/game_device.h"
#include "frontend/desktop_front_end.h"
#include "frontend/sdl_system.h"
#include "platform/data_folder.h"
#include "platform/deep_links.h"
#include "platform/link_hand_over.h"

namespace {

constexpr const char* kHelp =
    "  --scene NAME        the first scene (default: menu)\n"
    "  --assets DIR        the game's assets (default: $QUORVALLE_ASSETS or the source tree's)\n"
    "  --data-dir DIR      the player's data (default: $XDG_DATA_HOME/quorvalle or "
    "~/.local/share/quorvalle)\n"
    "  --config FILE       the configuration file\n"
    "  --db WHICH          embedded (default), redis://HOST:PORT, rediss://HOST:PORT (TLS),\n"
    "                      redis+cluster://HOST:PORT (a Redis Cluster, HOST:PORT any node of it), or\n"
    "                      qvs://HOST:PORT[,HOST:PORT...] (the online service, one or several of its\n"
    "                      processes, tried in turn; TLS unless HOST is this machine)\n"
    "  --screenshot FILE   no window: draw N frames offscreen (540x960), write them as PNG, exit\n"
    "  --frames N          frames before the screenshot (default 1)\n"
    "  --open-link URL     open an invitation link (handed to the game if it is running already)\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvalle;
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = app::parseDesktopOptions(
      args, [](const char* name) { return std::getenv(name); }, app::defaultAssetsDir());
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "quorvalle: " << *problem << "\n" << app::kDesktopUsage;
    return 2;
  }
  const auto& options = std::get<app::DesktopOptions>(parsed);
  if (options.help) {
    std::cout << app::kDesktopUsage << kHelp;
    return 0;
  }
  const bool offscreen = options.screenshot.has_value();

  // One running game per data folder takes the links: a second start with --open-link hands its
  // link over and leaves.
  StderrLog startLog;
  auto links = std::make_shared<std::atomic<DeepLinks*>>(nullptr);  // read on the listener's thread
  std::unique_ptr<LinkListener> linkListener;
  if (!offscreen) {
    // The folder is made private here already: the hand-over socket and lock live in it.
    if (auto problem = ensureFolder(options.dataDir); !problem.empty()) {
      std::cerr << "quorvalle: cannot make the data folder: " << problem << "\n";
      return 1;
    }
    auto started = LinkListener::start(
        options.dataDir, [links](std::string_view link) {
          DeepLinks* to = links->load();
          return to && to->receive(link);
        }, startLog);
    if (started.outcome == LinkListener::Outcome::kAnotherGameRuns) {
      if (!options.openLink) {
        std::cerr << "quorvalle: the game is running already with the data folder " << options.dataDir.string() << "\n";
        return 1;
      }
      return handLinkToRunningGame(options.dataDir, *options.openLink, startLog) ? 0 : 1;
    }
    if (started.outcome == LinkListener::Outcome::kFailed)
      std::cerr << "quorvalle: links from later starts will not reach this game: " << started.error << "\n";
    linkListener = std::move(started.listener);
  }

  std::string error;
  auto sdl = frontend::SdlSystem::start(offscreen, error);
  if (!sdl) {
    std::cerr << "quorvalle: " << error << "\n"
              << "Without a display, draw a screenshot instead: quorvalle --screenshot shot.png\n";
    return 1;
  }
  // The window comes first and shows a plain frame at once; the game loads behind it (the
  // player's data, the word lists, the first scene) and draws over it when ready.
  frontend::FrontEndOptions view;
  view.offscreen = offscreen;
  view.motion = !offscreen;
  auto window = frontend::DesktopWindow::open(view, error);
  if (!window) {
    std::cerr << "quorvalle: " << error << "\n";
    return 1;
  }
  window->showLoading();
  auto device = app::makeDesktopDevice(options, /*sound=*/!offscreen, error);
  if (!device) {
    std::cerr << "quorvalle: " << error << "\n";
    return 1;
  }
  links->store(&device->get<DeepLinks>());
  // Whatever way main() ends, the listener stops handing links to the device before it goes.
  struct StopHandingLinks {
    std::atomic<DeepLinks*>& to;
    ~StopHandingLinks() { to.store(nullptr); }
  } stopHandingLinks{*links};
  if (options.openLink && !device->get<DeepLinks>().receive(*options.openLink))
    std::cerr << "quorvalle: the link given with --open-link was refused\n";
  if (!device->boot(options.scene)) {
    std::cerr << "quorvalle: the first scene '" << options.scene << "' cannot be loaded from "
              << (options.assetsDir / "scenes").string()
              << " (see above); choose one with --scene NAME "
              << "or another assets folder with --assets DIR\n";
    return 1;
  }
  auto frontEnd = frontend::DesktopFrontEnd::open(*device, std::move(window), view);
  if (!frontEnd) {
    std::cerr << "quorvalle: cannot draw in the window: " << SDL_GetError() << "\n";
    return 1;
  }
  if (offscreen) {
    for (int i = 0; i < options.frames; ++i) frontEnd->frame(1.0 / 60);
    if (!frontEnd->saveScreenshot(*options.screenshot, error)) {
      std::cerr << "quorvalle: " << error << "\n";
      return 1;
    }
    std::cout << "wrote " << options.screenshot->string() << "\n";
    return 0;
  }
  frontEnd->run();
  return 0;
}
