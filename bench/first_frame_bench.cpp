// How soon the game's window shows something, beside the least an SDL2 program can do
// (bench/minimal_window) in the same run: each is started in turn on a display of its own (an
// Xvfb it starts, black, 1280x1024), and its start is timed from just before the process is
// spawned to the first moment the middle of the screen, where both windows open, is no longer
// black. Runs alternate which program goes first, after two unmeasured starts of each (the
// player's data made, files in the page cache); each window is closed (SIGTERM) before the next
// starts. The machine's load is printed before and after: a busy machine stretches both.
//
// With --cpu SECONDS it measures instead what the open window costs the processor (user and
// system time of the game's process over SECONDS, as a share of one core): idle on the menu
// (2 s after its first frame), then in a letters round (`--scene letters`, "3 vowels" pressed by
// the keyboard): while the nine tiles come (4 s), then while the clock runs (at most 20 s).
//
// --game PATH, given more than once, measures each of those games in the same run (a build before
// a change beside one after it), each with a data folder of its own.
//
//   first_frame_bench [--runs N] [--cpu SECONDS] [--game PATH]... [--minimal PATH] [--assets DIR]
// Run: build/release/bench/first_frame_bench (needs Xvfb: `apt-get install xvfb`)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Options {
  int runs = 15;
  int cpuSeconds = 0;
  std::vector<std::string> games;  // QUORVALLE_GAME unless given
  std::string minimal = QUORVALLE_MINIMAL_WINDOW;
  std::string assets = QUORVALLE_ASSETS;
};

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const auto name = kv.substr(0, kv.find('=') + 1);
    if (std::none_of(extraEnv.begin(), extraEnv.end(),
                     [&](const std::string& x) { return x.rfind(name, 0) == 0; }))
      env.push_back(kv);
  }
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // What the programs print (the game's log lines) would only hide the figures.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &quiet, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  return rc == 0 ? pid : -1;
}

// An Xvfb of our own, on whichever display number is free.
struct Display_ {
  pid_t pid = -1;
  std::string name;
  Display* x = nullptr;

  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-br", "-screen", "0",
                          "1280x1024x24", nullptr};
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      return false;
    }
    char number[32] = {};
    ssize_t n = -1;
    do n = read(fds[0], number, sizeof number - 1);
    while (n < 0 && errno == EINTR);
    close(fds[0]);
    if (n <= 0) return false;
    name = ":" + std::string(number, size_t(n));
    name.erase(name.find_last_not_of("\n ") + 1);
    x = XOpenDisplay(name.c_str());
    return x != nullptr;
  }
  ~Display_() {
    if (x) XCloseDisplay(x);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  // The pixel in the middle of the screen, where a centred window's middle is.
  unsigned long middle() const {
    const int s = DefaultScreen(x);
    XImage* image = XGetImage(x, RootWindow(x, s), DisplayWidth(x, s) / 2, DisplayHeight(x, s) / 2,
                              1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p & 0xffffff;
  }
};

bool waitFor(const Display_& d, bool drawn, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    if ((d.middle() != 0) == drawn) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// Milliseconds from the spawn to the first frame in the middle of the screen; empty if none came.
std::optional<double> firstFrame(const Display_& d, const std::vector<std::string>& argv) {
  if (!waitFor(d, false, 5)) return std::nullopt;  // the last window is gone
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto t0 = Clock::now();
  const pid_t pid = spawn(argv, {"DISPLAY=" + d.name});
  if (pid < 0) return std::nullopt;
  const bool shown = waitFor(d, true, 20);
  const auto t1 = Clock::now();
  stop(pid);
  if (!shown) return std::nullopt;
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

struct Figures {
  double median, min, max;
};

Figures figures(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The fields after the command's name (in parentheses, which may hold spaces).
  std::string rest = line.substr(line.rfind(')') + 2);
  std::vector<std::string> f;
  size_t at = 0;
  while (at < rest.size()) {
    const size_t next = rest.find(' ', at);
    f.push_back(rest.substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  if (f.size() < 13) return 0;
  return double(std::stoull(f[11]) + std::stoull(f[12])) / double(sysconf(_SC_CLK_TCK));
}

double shareOfCore(pid_t pid, int seconds) {
  const double before = cpuSeconds(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double spent = cpuSeconds(pid) - before;
  return 100 * spent / std::chrono::duration<double>(Clock::now() - t0).count();
}

void pressKey(Display* x, KeySym key) {
  const KeyCode code = XKeysymToKeycode(x, key);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  XFlush(x);
}

// The game's window, found by its title, is given the keyboard (there is no window manager).
bool focusGame(Display* x) {
  Window root = DefaultRootWindow(x), parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(x, root, &root, &parent, &children, &n)) return false;
  bool found = false;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* title = nullptr;
    if (XFetchName(x, children[i], &title) && title) {
      if (std::strcmp(title, "Quorvalle") == 0) {
        XSetInputFocus(x, children[i], RevertToParent, CurrentTime);
        XFlush(x);
        found = true;
      }
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

int measureCpu(const Display_& d, const Options& o, const std::vector<std::string>& game) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    bool startRound;
  };
  for (const Case& c : {Case{"idle menu", {}, false}, Case{"letters round", {"--scene", "letters"}, true}}) {
    waitFor(d, false, 5);
    std::vector<std::string> argv = game;
    argv.insert(argv.end(), c.extra.begin(), c.extra.end());
    const pid_t pid = spawn(argv, {"DISPLAY=" + d.name});
    if (pid < 0 || !waitFor(d, true, 20)) {
      std::cerr << "the game's window did not show\n";
      if (pid > 0) stop(pid);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (c.startRound) {
      if (!focusGame(d.x)) std::cerr << "the game's window was not found to give it the keyboard\n";
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      pressKey(d.x, XK_3);
      // The nine tiles come one every half second, then the clock runs for 30 s.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::printf("%-30s %5.2f %% of a core over 4 s\n", "letters round, tiles coming", shareOfCore(pid, 4));
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const int seconds = std::min(o.cpuSeconds, 20);
      std::printf("%-30s %5.2f %% of a core over %d s\n", "letters round, clock running",
                  shareOfCore(pid, seconds), seconds);
    } else {
      std::printf("%-30s %5.2f %% of a core over %d s\n", c.what, shareOfCore(pid, o.cpuSeconds),
                  o.cpuSeconds);
    }
    stop(pid);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--runs" && value) o.runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--cpu" && value) o.cpuSeconds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--game" && value) o.games.push_back(argv[++i]);
    else if (a == "--minimal" && value) o.minimal = argv[++i];
    else if (a == "--assets" && value) o.assets = argv[++i];
    else {
      std::cerr << "usage: first_frame_bench [--runs N] [--cpu SECONDS] [--game PATH]... [--minimal PATH] "
                   "[--assets DIR]\n";
      return 2;
    }
  }
  Display_ display;
  if (!display.start()) {
    std::cerr << "cannot start Xvfb (apt-get install xvfb)\n";
    return 1;
  }
  if (o.games.empty()) o.games.push_back(QUORVALLE_GAME);
  const fs::path data = fs::temp_directory_path() / ("first-frame-bench-" + std::to_string(getpid()));
  std::vector<std::vector<std::string>> games;
  for (size_t i = 0; i < o.games.size(); ++i)
    games.push_back({o.games[i], "--assets", o.assets, "--data-dir", (data / std::to_string(i)).string()});
  const std::vector<std::string> minimal{o.minimal};
  std::printf("display %s, load before: %s\n", display.name.c_str(), loadAverage().c_str());
  int rc = 0;
  if (o.cpuSeconds > 0) {
    for (auto& game : games) {
      firstFrame(display, game);  // the player's data made
      if (games.size() > 1) std::printf("%s\n", game[0].c_str());
      if ((rc = measureCpu(display, o, game)) != 0) break;
    }
  } else {
    // Each program in turn, the order turned round every run.
    std::vector<const std::vector<std::string>*> programs{&minimal};
    for (auto& game : games) programs.push_back(&game);
    for (int i = 0; i < 2; ++i)
      for (auto* p : programs) firstFrame(display, *p);
    std::vector<std::vector<double>> times(programs.size());
    for (int i = 0; i < o.runs && rc == 0; ++i) {
      for (size_t k = 0; k < programs.size(); ++k) {
        const size_t which = i % 2 ? programs.size() - 1 - k : k;
        const auto t = firstFrame(display, *programs[which]);
        if (!t) {
          std::cerr << programs[which]->front() << ": the window did not show its first frame\n";
          rc = 1;
          break;
        }
        times[which].push_back(*t);
      }
    }
    if (rc == 0) {
      std::printf("%-16s %8s %8s %8s   (ms from spawn to first frame, %d runs)\n", "", "median",
                  "min", "max", o.runs);
      const Figures fm = figures(times[0]);
      std::printf("%-16s %8.1f %8.1f %8.1f\n", "minimal window", fm.median, fm.min, fm.max);
      for (size_t k = 1; k < programs.size(); ++k) {
        const Figures fg = figures(times[k]);
        const std::string name = programs.size() > 2 ? "game " + std::to_string(k) : "the game";
        std::printf("%-16s %8.1f %8.1f %8.1f   %.2f x the minimal window (medians)%s%s\n",
                    name.c_str(), fg.median, fg.min, fg.max, fg.median / fm.median,
                    programs.size() > 2 ? "  " : "", programs.size() > 2 ? programs[k]->front().c_str() : "");
      }
    }
  }
  std::printf("load after: %s\n", loadAverage().c_str());
  std::error_code ec;
  fs::remove_all(data, ec);
  return rc;
}
