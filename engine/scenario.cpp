#include "engine/scenario.h"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <fstream>
#include <thread>
#include <sstream>

#include "engine/headless_driver.h"
#include "engine/layout_check.h"
#include "engine/rich_text.h"
#include "engine/text_measure.h"
#include "platform/data_folder.h"
#include "platform/preference_store.h"

namespace quorvalle::engine {

namespace {

struct Failure {
  std::string message;
};

struct Running {
  ScenarioDevice device;
  std::unique_ptr<HeadlessDriver> driver;
  bool started = false;
  bool quit = false;  // the game ended with `quit`; the device is gone
};

std::optional<double> toNumber(const std::string& s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The longest time a step may name, in seconds (a week of play: far beyond any scenario, and
// small enough that every frame count and clock step made from it is exact).
constexpr double kMaxStepSeconds = 7 * 24 * 3600;

// Seconds for wait, limit= and dt=: a finite number from 0 to kMaxStepSeconds.
std::optional<double> toSeconds(const std::string& s) {
  auto v = toNumber(s);
  if (!v || !std::isfinite(*v) || *v < 0 || *v > kMaxStepSeconds) return std::nullopt;
  return v;
}

std::optional<uint64_t> toSeed(const std::string& s) {
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// How many frames of `frameTime` make up `seconds` (both checked by toSeconds); a step counts its
// frames in an int, so a tiny frame time can make an ordinary wait too long to take.
int framesFor(double seconds, double frameTime, double slack) {
  const double n = std::ceil(seconds / frameTime - slack);
  if (!(n <= double(std::numeric_limits<int>::max())))
    throw Failure{"waiting " + std::to_string(seconds) + " s at frames of " + std::to_string(frameTime) +
                  " s takes more frames than a step can count"};
  return n > 0 ? int(n) : 0;
}

std::optional<int32_t> toInt(const std::string& s) {
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::string quoted(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "(nothing)"; }

class Runner {
 public:
  Runner(const ScenarioDeviceFactory& factory, std::filesystem::path assets,
         std::vector<std::filesystem::path>& temporaryFolders, const ScenarioOptions& options)
      : factory_(factory), assets_(std::move(assets)), temporaryFolders_(temporaryFolders), options_(options) {}

  void step(std::vector<std::string> w, const std::map<std::string, std::string>& opts);
  // After a step: the layout checks on every started device, when they are on.
  void checkLayout(const std::string& where);

 private:
  Running& current() {
    if (!current_) throw Failure{"no device yet: start with 'device NAME'"};
    if (current_->quit) throw Failure{"the device has quit: start the game again with a new 'device NAME'"};
    return *current_;
  }
  HeadlessDriver& driver() {
    auto& r = current();
    if (!r.started) throw Failure{"the device has not started: use 'start SCENE'"};
    return *r.driver;
  }
  void everyDevice(const std::function<void(HeadlessDriver&)>& fn) {
    for (auto& [n, r] : devices_)
      if (r.started) fn(*r.driver);
  }
  void frames(int n) {
    // The game's own threads (the device's searches) finish before the virtual clock moves on,
    // and so do the answers to what each device asked of a server: what the steps sent before
    // the frames, and what each device's frame sent before the next device's frame. A device
    // then sees another's write at the same frame on every backend and every machine.
    for (int i = 0; i < n; ++i) {
      for (auto& [name, r] : devices_)
        if (r.started) awaitAnswers(name, r);
      for (auto& [name, r] : devices_) {
        if (!r.started) continue;
        r.driver->device().backgroundWork().joinAll();
        awaitAnswers(name, r);
        r.driver->frames(1);
        awaitAnswers(name, r);
      }
    }
  }
  void awaitAnswers(const std::string& name, Running& r) {
    auto* readings = r.device.device->find<ScenarioReadings>();
    if (readings && !readings->awaitAnswers())
      throw Failure{"device " + name + ": the answers to its requests did not arrive"};
  }
  bool check(const std::string& what, const std::vector<std::string>& w, std::string& found);
  PreferenceStore& prefs() {
    auto* p = current().device.device->find<PreferenceStore>();
    if (!p) throw Failure{"this device has no preference store"};
    return *p;
  }
  ScenarioReadings& readings() {
    auto* r = current().device.device->find<ScenarioReadings>();
    if (!r) throw Failure{"this device offers no readings of the game (state, db, analytics)"};
    return *r;
  }
  bool layoutOn() const { return layout_ || options_.checkLayout; }

  const ScenarioDeviceFactory& factory_;
  std::filesystem::path assets_;
  std::vector<std::filesystem::path>& temporaryFolders_;  // removed once the devices are gone
  const ScenarioOptions& options_;
  std::map<std::string, Running> devices_;
  Running* current_ = nullptr;
  bool layout_ = false;
  std::set<std::string> reported_;
};

void Runner::checkLayout(const std::string& where) {
  if (!layoutOn()) return;
  for (auto& [name, r] : devices_) {
    if (!r.started) continue;
    Device& d = *r.device.device;
    for (auto& problem : layoutProblems(d.scenes(), d.find<TextMeasure>())) {
      const std::string said = devices_.size() > 1 ? "device " + name + ": " + problem : problem;
      if (!options_.reportLayout) throw Failure{"layout: " + said};
      if (reported_.insert(said).second) options_.reportLayout(where, said);
    }
  }
}

void need(const std::vector<std::string>& w, size_t n, const char* usage) {
  if (w.size() != n) throw Failure{std::string("usage: ") + usage};
}

// Evaluates one condition of expect / wait-until; `found` says what was there instead.
bool Runner::check(const std::string& what, const std::vector<std::string>& w, std::string& found) {
  auto& d = driver();
  auto arg = [&](size_t i) -> const std::string& {
    if (i >= w.size()) throw Failure{"'" + what + "' needs more words"};
    return w[i];
  };
  if (what == "text") {
    auto t = d.text(arg(2));
    found = "text of " + arg(2) + " is " + quoted(t);
    return t && *t == arg(3);
  }
  if (what == "visible" || what == "hidden") {
    const bool v = d.visible(arg(2));
    found = arg(2) + (d.find(arg(2)) ? (v ? " is visible" : " is hidden") : " does not exist");
    return v == (what == "visible");
  }
  if (what == "scene" || what == "no-scene") {
    std::string names;
    for (auto& n : d.loadedScenes()) names += (names.empty() ? "" : ", ") + n;
    found = "loaded scenes: " + (names.empty() ? std::string("none") : names);
    return d.device().scenes().isLoaded(arg(2)) == (what == "scene");
  }
  if (what == "colour") {
    auto c = d.colour(arg(2));
    auto want = Colour::parse(arg(3));
    if (!want) throw Failure{"colour must be #rrggbb or #rrggbbaa"};
    if (arg(3).size() <= 7) want->a = c ? c->a : 255;  // #rrggbb ignores alpha
    found = "colour of " + arg(2) + " is " + (c ? c->hex() : std::string("(none)"));
    return c && *c == *want;
  }
  if (what == "picture") {
    auto p = d.picture(arg(2));
    found = "picture of " + arg(2) + " is " + quoted(p);
    return p && *p == arg(3);
  }
  if (what == "tag") {
    auto t = d.tag(arg(2));
    found = "tag of " + arg(2) + " is " + quoted(t);
    return t && *t == arg(3);
  }
  if (what == "pref") {
    const std::string& key = arg(2);
    const std::string& want = arg(3);
    auto& p = prefs();
    if (!p.hasKey(key)) {
      found = "preference " + key + " is not stored";
      return false;
    }
    const std::string asText = p.getString(key, "\x01");
    if (asText != "\x01") {
      found = "preference " + key + " is \"" + asText + "\"";
      return asText == want;
    }
    const int32_t asInt = p.getInt(key, 0);
    found = "preference " + key + " is " + std::to_string(asInt);
    return toInt(want) && *toInt(want) == asInt;
  }
  if (what == "pressable" || what == "not-pressable") {
    const std::string why = d.whyNotPressable(arg(2));
    found = why.empty() ? arg(2) + " is pressable" : why;
    return why.empty() == (what == "pressable");
  }
  if (what == "labelcolour") {
    SceneObject* o = d.find(arg(2));
    const Text* label = o && o->get<Button>() ? o->get<Text>() : nullptr;
    auto want = Colour::parse(arg(3));
    if (!want) throw Failure{"labelcolour must be #rrggbb or #rrggbbaa"};
    if (arg(3).size() <= 7 && label) want->a = label->colour.a;
    found = label ? "label colour of " + arg(2) + " is " + label->colour.hex() : arg(2) + " is not a button";
    return label && label->colour == *want;
  }
  if (what == "text-contains") {
    auto t = d.text(arg(2));
    found = "text of " + arg(2) + " is " + quoted(t);
    return t && (t->find(arg(3)) != std::string::npos || plainText(*t).find(arg(3)) != std::string::npos);
  }
  if (what == "sound") {
    auto* sink = dynamic_cast<RecordingAudioSink*>(&d.device().audio());
    if (!sink) throw Failure{"this device's sounds are not recorded"};
    std::string last;
    for (auto& e : sink->events())
      if (e.rfind("play ", 0) == 0 || e.rfind("oneshot ", 0) == 0) last = e.substr(e.rfind(' ') + 1);
    found = last.empty() ? std::string("no sound was played") : "the sound last played is " + last;
    return last == arg(2);
  }
  if (what == "animator") {
    SceneObject* o = d.find(arg(2));
    const Animator* a = o ? o->get<Animator>() : nullptr;
    if (!a) {
      found = arg(2) + (o ? " has no animator" : " does not exist");
      return false;
    }
    const bool playing = a->isPlaying() && a->isActiveAndEnabled();
    found = "animator of " + arg(2) + " is in state " + (a->currentState().empty() ? "(none)" : a->currentState()) +
            (playing ? ", playing" : ", stopped");
    if (a->currentState() != arg(3)) return false;
    if (w.size() > 4) {
      if (w[4] != "playing" && w[4] != "stopped") throw Failure{"animator OBJECT STATE [playing|stopped]"};
      return playing == (w[4] == "playing");
    }
    return true;
  }
  if (what == "state") {
    auto value = readings().stateField(arg(2));
    if (!value) {
      std::string names;
      for (auto& n : readings().stateFieldNames()) names += (names.empty() ? "" : ", ") + n;
      throw Failure{"no shared-state field '" + arg(2) + "' can be read (" + names + ")"};
    }
    found = arg(2) + " is " + *value;
    return *value == arg(3);
  }
  if (what == "db") {
    auto value = readings().dbValue(arg(2));
    found = value ? "node " + arg(2) + " is \"" + *value + "\"" : "node " + arg(2) + " cannot be read";
    return value && *value == arg(3);
  }
  if (what == "analytics") {
    const auto events = readings().analyticsEvents();
    std::string all;
    for (auto& e : events) all += (all.empty() ? "" : ", ") + e;
    found = "analytics events: " + (all.empty() ? std::string("none") : all);
    return std::find(events.begin(), events.end(), arg(2)) != events.end();
  }
  if (what == "opened") {
    auto opened = readings().openedAddresses();
    if (!opened) throw Failure{"this device's opened addresses are not recorded"};
    std::string all;
    for (auto& a : *opened) all += (all.empty() ? "\"" : ", \"") + a + "\"";
    found = "opened: " + (all.empty() ? std::string("nothing") : all);
    return std::find(opened->begin(), opened->end(), arg(2)) != opened->end();
  }
  if (what == "log") {
    auto* log = dynamic_cast<RecordingLog*>(&d.device().log());
    if (!log) throw Failure{"this device's log is not recorded"};
    found = "no log line contains \"" + arg(2) + "\"";
    return log->contains(arg(2));
  }
  throw Failure{"unknown condition '" + what +
                "' (text, text-contains, visible, hidden, pressable, not-pressable, scene, no-scene, colour, "
                "labelcolour, picture, tag, pref, log, sound, animator, state, db, analytics, opened)"};
}

void Runner::step(std::vector<std::string> w, const std::map<std::string, std::string>& opts) {
  const std::string& cmd = w[0];
  auto opt = [&](const char* key) -> const std::string* {
    auto it = opts.find(key);
    return it == opts.end() ? nullptr : &it->second;
  };
  if (cmd == "device") {
    need(w, 2, "device NAME [data=DIR] [time=YYYY-MM-DDTHH:MM:SSZ] [seed=N] [assets=DIR] [db=...] [region=XX]");
    if (devices_.count(w[1])) throw Failure{"device " + w[1] + " exists already"};
    ScenarioDeviceOptions o;
    o.name = w[1];
    o.assetsDir = assets_;
    o.time = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    o.db = options_.db;
    if (auto* v = opt("data")) o.dataDir = *v;
    if (auto* v = opt("assets")) o.assetsDir = *v;
    if (auto* v = opt("db")) o.db = *v;
    if (auto* v = opt("region")) o.region = *v;
    if (auto* v = opt("time")) {
      auto t = parseUtcTime(*v);
      if (!t) throw Failure{"time must look like 2026-04-10T12:00:00Z"};
      o.time = *t;
    }
    if (auto* v = opt("seed")) {
      auto n = toSeed(*v);
      if (!n) throw Failure{"seed must be a whole number from 0 to 18446744073709551615"};
      o.seed = *n;
    }
    if (o.dataDir.empty()) {
      std::string tmpl = (std::filesystem::temp_directory_path() / "quorvalle-scenario-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) throw Failure{"cannot make a temporary data folder"};
      o.dataDir = tmpl;
      temporaryFolders_.push_back(o.dataDir);
    }
    if (auto problem = ensureFolder(o.dataDir); !problem.empty()) throw Failure{problem};
    Running r;
    r.device = factory_(o);
    if (!r.device.device) throw Failure{r.device.error.empty() ? "the device could not be made" : r.device.error};
    r.driver = std::make_unique<HeadlessDriver>(*r.device.device, r.device.clock);
    current_ = &(devices_[w[1]] = std::move(r));
    return;
  }
  if (cmd == "use") {
    need(w, 2, "use NAME");
    auto it = devices_.find(w[1]);
    if (it == devices_.end()) throw Failure{"there is no device " + w[1]};
    current_ = &it->second;
    return;
  }
  if (cmd == "start") {
    need(w, 2, "start SCENE");
    auto& r = current();
    if (r.started) throw Failure{"the device has started already"};
    if (!r.device.device->boot(w[1])) throw Failure{"scene " + w[1] + " could not be loaded (see the log)"};
    r.started = true;
    return;
  }
  if (cmd == "frames") {
    need(w, 2, "frames N [dt=SECONDS]");
    auto n = toInt(w[1]);
    if (!n || *n < 0) throw Failure{"frames needs a count"};
    if (auto* v = opt("dt")) {
      auto dt = toSeconds(*v);
      if (!dt || *dt <= 0)
        throw Failure{"dt must be a positive number of seconds, at most " + std::to_string(int(kMaxStepSeconds))};
      everyDevice([&](HeadlessDriver& d) { d.setFrameTime(*dt); });
    }
    frames(*n);
    return;
  }
  if (cmd == "wait") {
    need(w, 2, "wait SECONDS");
    auto s = toSeconds(w[1]);
    if (!s) throw Failure{"wait needs seconds, from 0 to " + std::to_string(int(kMaxStepSeconds))};
    frames(framesFor(*s, driver().frameTime(), 1e-9));
    return;
  }
  if (cmd == "wait-until") {
    if (w.size() < 3) throw Failure{"usage: wait-until CONDITION ... [limit=SECONDS]"};
    double limit = 10;
    if (auto* v = opt("limit")) {
      auto l = toSeconds(*v);
      if (!l) throw Failure{"limit must be seconds, from 0 to " + std::to_string(int(kMaxStepSeconds))};
      limit = *l;
    }
    std::vector<std::string> cond = w;  // same shape as expect: wait-until text OBJ VALUE
    std::string found;
    const int maxFrames = framesFor(limit, driver().frameTime(), 0);
    for (int i = 0;; ++i) {
      if (check(cond[1], cond, found)) return;
      if (i >= maxFrames) throw Failure{"waited " + w[1] + " for " + std::to_string(limit) + " s: " + found};
      frames(1);
    }
  }
  if (cmd == "press") {
    need(w, 2, "press OBJECT");
    if (auto why = driver().press(w[1]); !why.empty()) throw Failure{"cannot press: " + why};
    return;
  }
  if (cmd == "key") {
    need(w, 2, "key NAME|CHARACTERS (Return, Escape, Backspace, a, 25, +)");
    driver().key(w[1]);
    return;
  }
  if (cmd == "screenshot") {
    need(w, 2, "screenshot NAME");
    if (!options_.screenshot) return;
    if (auto why = options_.screenshot(*current().device.device, w[1]); !why.empty())
      throw Failure{"cannot take the screenshot: " + why};
    return;
  }
  if (cmd == "check") {
    if (w.size() != 3 || w[1] != "layout" || (w[2] != "on" && w[2] != "off")) throw Failure{"usage: check layout on|off"};
    layout_ = w[2] == "on";
    return;
  }
  if (cmd == "type") {
    need(w, 3, "type FIELD \"text\"");
    if (auto why = driver().type(w[1], w[2]); !why.empty()) throw Failure{"cannot type: " + why};
    return;
  }
  if (cmd == "submit") {
    need(w, 2, "submit FIELD");
    if (auto why = driver().submit(w[1]); !why.empty()) throw Failure{"cannot submit: " + why};
    return;
  }
  if (cmd == "quit") {
    need(w, 1, "quit");
    driver().device().quit();
    // The game has ended: it gives back what the process would on exit (its data folder above
    // all, which a new start of the game may take), and plays no further frames.
    auto& r = current();
    r.driver.reset();
    r.device = {};
    r.started = false;
    r.quit = true;
    return;
  }
  if (cmd == "pause" || cmd == "resume") {
    need(w, 1, "pause | resume");
    driver().device().setPaused(cmd == "pause");
    return;
  }
  if (cmd == "set-db") {
    need(w, 3, "set-db PATH VALUE");
    if (!readings().setDbValue(w[1], w[2])) throw Failure{"node " + w[1] + " cannot be written"};
    return;
  }
  if (cmd == "open-link") {
    need(w, 2, "open-link URL");
    driver();  // a link reaches a running game
    if (!readings().receiveLink(w[1])) throw Failure{"the link " + w[1] + " was refused"};
    return;
  }
  if (cmd == "set-pref") {
    need(w, 4, "set-pref KEY int|text VALUE");
    if (w[2] == "int") {
      auto v = toInt(w[3]);
      if (!v) throw Failure{"set-pref int needs a whole number"};
      prefs().setInt(w[1], *v);
    } else if (w[2] == "text") {
      prefs().setString(w[1], w[3]);
    } else {
      throw Failure{"set-pref KEY int|text VALUE"};
    }
    return;
  }
  if (cmd == "expect") {
    if (w.size() < 3) throw Failure{"usage: expect CONDITION ..."};
    std::string found;
    if (!check(w[1], w, found)) {
      std::string wanted;
      for (size_t i = 1; i < w.size(); ++i) wanted += (i > 1 ? " " : "") + w[i];
      throw Failure{"expected " + wanted + ", but " + found};
    }
    return;
  }
  throw Failure{"unknown step '" + cmd +
                "' (device, use, start, frames, wait, wait-until, press, key, type, submit, quit, pause, resume, "
                "set-pref, set-db, open-link, expect, check, screenshot)"};
}

}  // namespace

namespace {
ScenarioResult runSteps(std::string_view script, const std::string& path, const ScenarioDeviceFactory& factory,
                        const std::filesystem::path& defaultAssets, std::vector<std::filesystem::path>& temporaryFolders,
                        const ScenarioOptions& options);
}  // namespace

ScenarioResult runScenario(std::string_view script, const std::string& path,
                           const ScenarioDeviceFactory& factory,
                           const std::filesystem::path& defaultAssets, const ScenarioOptions& options) {
  std::vector<std::filesystem::path> temporaryFolders;
  ScenarioResult result = runSteps(script, path, factory, defaultAssets, temporaryFolders, options);
  std::error_code ignored;
  for (auto& folder : temporaryFolders) std::filesystem::remove_all(folder, ignored);
  return result;
}

namespace {

// `include NAME` plays the steps of a named script, include/NAME.steps, found in the folder of
// the file that names it or the nearest folder above that has it (tests/scenarios/game/x.scenario
// finds tests/scenarios/include/). NAME is words of lower-case letters, digits, - and _ joined by
// /, so an include names no path of its own. Included scripts may include others, never
// themselves.
constexpr int kMaxIncludeDepth = 8;

bool isIncludeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  char last = '/';
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!word && (c != '/' || last == '/')) return false;
    last = c;
  }
  return true;
}

std::filesystem::path findIncluded(const std::string& name, const std::string& fromFile) {
  std::error_code ignored;
  auto folder = std::filesystem::absolute(std::filesystem::path(fromFile), ignored).parent_path();
  for (;;) {
    auto candidate = folder / "include" / (name + ".steps");
    if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
    if (folder == folder.root_path() || folder.empty()) return {};
    folder = folder.parent_path();
  }
}

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure{"cannot read " + file.string()};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Plays a script's lines, an included script's within the step that includes it.
class StepPlayer {
 public:
  explicit StepPlayer(Runner& runner) : runner_(runner) {}

  struct Failed {
    int line = 0;         // the failing line of this script, 0 when every step passed
    std::string message;  // what was wrong, "in include NAME at line N: ..." for an included step
    bool placed = false;  // the message names its place already (a scene file's error)
  };

  // `name` is the included script's name and `where` the step that included it ("x.scenario:5,
  // include NAME"), both empty for the scenario itself; the layout checks report their place so.
  Failed play(std::string_view script, const std::string& path, const std::string& name, const std::string& where) {
    int lineNo = 0;
    size_t pos = 0;
    while (pos < script.size()) {
      size_t end = script.find('\n', pos);
      if (end == std::string_view::npos) end = script.size();
      std::string_view line = script.substr(pos, end - pos);
      pos = end + 1;
      ++lineNo;
      const auto first = line.find_first_not_of(' ');
      if (first == std::string_view::npos || line[first] == '#') continue;
      const std::string here =
          where.empty() ? path + ":" + std::to_string(lineNo) : where + " line " + std::to_string(lineNo);
      auto failedHere = [&](const std::string& message) {
        return Failed{lineNo,
                      name.empty() ? message : "in include " + name + " at line " + std::to_string(lineNo) + ": " + message};
      };
      try {
        auto words = splitWords(line.substr(first), path, lineNo);
        if (words[0] == "include") {
          Failed inner = include(words, path, here);
          if (inner.line == 0) continue;
          if (inner.placed) return {lineNo, inner.message, true};
          return failedHere(inner.message);
        }
        std::vector<std::string> plain;
        std::map<std::string, std::string> opts;
        // Options are the known key=value words of the steps that take them; anything else,
        // quoted values included, is a plain word.
        static const std::set<std::string, std::less<>> kOptionKeys = {"data", "time", "seed", "assets",
                                                                       "db", "dt", "limit", "region"};
        const bool takesOptions = words[0] == "device" || words[0] == "frames" || words[0] == "wait-until";
        for (auto& word : words) {
          const auto eq = word.find('=');
          if (takesOptions && eq != std::string::npos && kOptionKeys.count(word.substr(0, eq)))
            opts[word.substr(0, eq)] = word.substr(eq + 1);
          else
            plain.push_back(word);
        }
        runner_.step(std::move(plain), opts);
        runner_.checkLayout(here);
      } catch (const Failure& f) {
        return failedHere(f.message);
      } catch (const SceneError& e) {
        return {lineNo, e.what(), true};
      }
    }
    return {};
  }

 private:
  // Plays the named script within the step `here`.
  Failed include(const std::vector<std::string>& words, const std::string& path, const std::string& here) {
    if (words.size() != 2) throw Failure{"usage: include NAME"};
    const std::string& name = words[1];
    if (!isIncludeName(name))
      throw Failure{"include needs a name of lower-case words joined by / (game-start/letters-against-device)"};
    if (std::find(chain_.begin(), chain_.end(), name) != chain_.end())
      throw Failure{"include " + name + " includes itself"};
    if (chain_.size() >= kMaxIncludeDepth) throw Failure{"includes nest deeper than " + std::to_string(kMaxIncludeDepth)};
    const auto file = findIncluded(name, path);
    if (file.empty()) throw Failure{"no include/" + name + ".steps beside or above " + path};
    const std::string text = readWhole(file);
    chain_.push_back(name);
    Failed failed = play(text, file.string(), name, here + ", include " + name);
    chain_.pop_back();
    return failed;
  }

  Runner& runner_;
  std::vector<std::string> chain_;  // the includes being played, outermost first
};

ScenarioResult runSteps(std::string_view script, const std::string& path, const ScenarioDeviceFactory& factory,
                        const std::filesystem::path& defaultAssets, std::vector<std::filesystem::path>& temporaryFolders,
                        const ScenarioOptions& options) {
  Runner runner(factory, defaultAssets, temporaryFolders, options);
  StepPlayer player(runner);
  const auto failed = player.play(script, path, "", "");
  if (failed.line == 0) return {true, 0, {}};
  return {false, failed.line, failed.placed ? failed.message : path + ":" + std::to_string(failed.line) + ": " + failed.message};
}

}  // namespace

ScenarioDevice makeScenarioDevice(const ScenarioDeviceOptions& o, std::shared_ptr<const ScriptRegistry> scripts) {
  DeviceSetup setup;
  setup.assetsDir = o.assetsDir;
  setup.dataDir = o.dataDir;
  setup.seed = o.seed;
  setup.scripts = std::move(scripts);
  auto clock = std::make_unique<ManualClock>(o.time);
  ManualClock* clockPtr = clock.get();
  setup.clock = std::move(clock);
  setup.log = std::make_unique<RecordingLog>();
  ScenarioDevice d;
  d.device = std::make_unique<Device>(std::move(setup));
  d.clock = clockPtr;
  return d;
}

ScenarioDeviceFactory plainDeviceFactory(std::shared_ptr<const ScriptRegistry> scripts) {
  return [scripts](const ScenarioDeviceOptions& o) {
    ScenarioDevice d = makeScenarioDevice(o, scripts);
    d.device->provide<PreferenceStore>(std::make_unique<MemoryPreferenceStore>());
    return d;
  };
}

}  // namespace quorvalle::engine
