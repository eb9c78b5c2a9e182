/*
 * Plays scripts of test steps against headless devices and prints the description of that script
 * language. runScenario hands the script to a StepPlayer, which splits it into lines, plays
 * includes itself and passes the other steps to one Runner that holds the devices. Two tables of
 * rows drive both halves: a Lookup built from them finds a step's method, counts its words and
 * writes its usage message, and the help texts print the same rows. A failing step throws a
 * Failure, which the player turns into a line number and a message. Temporary folders are removed
 * after the Runner is gone.
 */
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

// Thrown by any step or condition that cannot go on; StepPlayer::play catches it and adds the
// place. A condition that merely does not hold returns false instead, so that wait-until can ask
// again.
struct Failure {
  std::string message;
};

// One named device of the run. The driver works on the device, so it is declared after it and thus
// destroyed before it.
struct Running {
  ScenarioDevice device;
  std::unique_ptr<HeadlessDriver> driver;
  bool started = false;
  bool quit = false;  // the game ended with `quit`; the device is gone
};

// The whole string must be the number: "1.5s", "+2" and "" all give nothing. from_chars also reads
// "inf" and "nan", which toSeconds has to refuse.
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
  // The isfinite test is needed for "nan", which would pass both comparisons, since each is false
  // for it.
  if (!v || !std::isfinite(*v) || *v < 0 || *v > kMaxStepSeconds) return std::nullopt;
  return v;
}

// Reading into an unsigned type refuses a minus sign, and a number past 64 bits gives an error
// rather than wrapping round.
std::optional<uint64_t> toSeed(const std::string& s) {
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// How many frames of `frameTime` make up `seconds` (both checked by toSeconds); a step counts its
// frames in an int, so a tiny frame time can make an ordinary wait too long to take.
int framesFor(double seconds, double frameTime, double slack) {
  // Rounds up, so that the frames cover at least the time asked for: 0.06 s at 1/60 s is 3.6
  // frames and gives 4. `slack` is taken off first so that a quotient which rounding left a hair
  // above 60 does not become 61.
  const double n = std::ceil(seconds / frameTime - slack);
  // Written as a negated comparison so that a NaN is refused along with an infinite or too large
  // count; converting any of these to int would be undefined.
  if (!(n <= double(std::numeric_limits<int>::max())))
    throw Failure{"waiting " + std::to_string(seconds) + " s at frames of " + std::to_string(frameTime) +
                  " s takes more frames than a step can count"};
  // With a slack, 0 seconds comes out just below zero, or as minus zero after the rounding up;
  // both mean no frames.
  return n > 0 ? int(n) : 0;
}

// Accepts a leading minus but no plus; "2147483648" is out of range and gives nothing.
std::optional<int32_t> toInt(const std::string& s) {
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// For failure messages: an empty text shows as "" and an absent one as (nothing), so the two can
// be told apart.
std::string quoted(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "(nothing)"; }

// A name of lower-case words (letters, digits, - and _) joined by /, so it names no path of its
// own: an include's, a device's configuration.
bool isIncludeName(std::string_view name) {
  // A slash at either end is refused here and a doubled one in the loop: in "a//b" the second
  // slash finds `last` already a slash. A dot is no allowed character, so ".." cannot occur.
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  char last = '/';
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!word && (c != '/' || last == '/')) return false;
    last = c;
  }
  return true;
}

// The file `relative` in the folder of `fromFile` or the nearest folder above that has it (an
// include's steps, a device's configuration); empty when none has it.
std::filesystem::path findBesideOrAbove(const std::filesystem::path& relative, const std::string& fromFile) {
  // The error-code overloads keep the file system from throwing; a candidate that cannot be
  // examined counts as not there and the search goes on upwards.
  std::error_code ignored;
  auto folder = std::filesystem::absolute(std::filesystem::path(fromFile), ignored).parent_path();
  for (;;) {
    auto candidate = folder / relative;
    if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
    // Tested after the candidate, so the root folder itself is searched too. The root is its own
    // parent, so without this test the loop would not end.
    if (folder == folder.root_path() || folder.empty()) return {};
    folder = folder.parent_path();
  }
}

using Words = std::vector<std::string>;
using Options = std::map<std::string, std::string>;

// A form of a step or condition as its row writes it ("frames N [dt=SECONDS]"): the words it
// must have, the optional plain words ([playing|stopped]), the options ([dt=...]) and whether more
// words may follow (…).
struct Form {
  // The form as written, which usage messages repeat word for word.
  std::string text;
  std::string name;
  size_t required = 0;  // with the name
  size_t optional = 0;
  bool more = false;
  std::set<std::string, std::less<>> options;

  // Splits the form at white space, so a bracketed part must hold no spaces. "frames N
  // [dt=SECONDS]" gives required 2 and the option "dt"; "animator OBJECT STATE [playing|stopped]"
  // gives required 3 and optional 1; "wait-until CONDITION … [limit=SECONDS]" gives required 2,
  // more, and the option "limit". An alternative such as int|text counts as one required word.
  explicit Form(std::string_view t) : text(t) {
    std::istringstream in{std::string(t)};
    for (std::string word; in >> word;) {
      if (name.empty()) name = word;
      if (word == "…") {
        more = true;
      } else if (word.front() == '[' && word.find('=') != std::string::npos) {
        // The key is what stands between the bracket and the equals sign. This case must come
        // before the plain bracket below, which would otherwise count an option as an optional
        // word.
        options.insert(word.substr(1, word.find('=') - 1));
      } else if (word.front() == '[') {
        ++optional;
      } else {
        ++required;
      }
    }
  }
  // `words` counts the name as well but no options. The animator form above takes 3 or 4 words;
  // one with … has no upper bound.
  bool fits(size_t words) const { return words >= required && (more || words <= required + optional); }
};

class Runner;
using StepFn = void (Runner::*)(const Words&, const Options&);
// A condition's words start with its name: {"text", "score", "7"}; `found` says what was there.
using ConditionFn = bool (Runner::*)(const Words&, std::string& found);

// Ties what the help shows to the method that runs it. The method gets the plain words, the name
// first, so one method can serve several names and tell them apart by w[0].
struct StepRow {
  ScenarioWord word;
  StepFn run;  // null for include, which the step player plays itself
};
struct ConditionRow {
  ScenarioWord word;
  ConditionFn holds;
};

// Declared ahead because the rows take the addresses of Runner's methods and so are defined after
// the class, while Runner's inline code already looks names up.
const std::vector<StepRow>& stepRows();
const std::vector<ConditionRow>& conditionRows();

// The forms of every step or condition by its name, and its row.
template <typename Row>
struct Lookup {
  // Keeps pointers to the rows, so `rows` must outlive the lookup and not change; the static
  // tables meet this.
  explicit Lookup(const std::vector<Row>& rows) {
    for (auto& row : rows)
      for (auto& f : row.word.forms) {
        // A row may hold several names ("pause", "resume", "quit"), each getting its own entry, or
        // several forms of one name ("key NAME", "key CHARACTERS"), which gather in one entry. A
        // name belongs in one row: with two, the forms would mix and the later row's method would
        // win.
        Form form(f);
        byName[form.name].first.push_back(form);
        byName[form.name].second = &row;
      }
  }
  // The transparent comparison lets usage() search with a string_view without building a string.
  std::map<std::string, std::pair<std::vector<Form>, const Row*>, std::less<>> byName;

  // `name` must be a known one, since the result of find is used unchecked. For "key" it gives
  // "usage: key NAME | key CHARACTERS".
  std::string usage(std::string_view name) const {
    std::string out;
    for (auto& f : byName.find(name)->second.first) out += (out.empty() ? "usage: " : " | ") + f.text;
    return out;
  }
  std::string names() const {
    std::string out;
    for (auto& [n, entry] : byName) out += (out.empty() ? "" : ", ") + n;
    return out;
  }
};

// Built on the first call, so it does not depend on the order in which static objects are set up.
const Lookup<StepRow>& steps() {
  static const Lookup<StepRow> lookup(stepRows());
  return lookup;
}
const Lookup<ConditionRow>& conditions() {
  static const Lookup<ConditionRow> lookup(conditionRows());
  return lookup;
}

// The state of one run: its devices by name, which one is current and whether layout checks are
// on. Included scripts play on the same Runner, so what they create or switch stays in force after
// them. It keeps references to the factory, the options and the folder list, which the caller must
// keep alive.
class Runner {
 public:
  Runner(const ScenarioDeviceFactory& factory, std::filesystem::path assets,
         std::vector<std::filesystem::path>& temporaryFolders, const ScenarioOptions& options)
      : factory_(factory), assets_(std::move(assets)), temporaryFolders_(temporaryFolders), options_(options) {}

  // Plays one step of the script `file`: its words as written, the options among them told apart
  // by its forms.
  void step(const Words& words, const std::string& file) {
    // Kept for the device step, whose config= is searched from the script that holds the step,
    // which may be an included one.
    file_ = file;
    auto it = steps().byName.find(words[0]);
    // An include has a row but no method; the player handles it before coming here, so one that
    // arrived all the same would be reported as unknown.
    if (it == steps().byName.end() || !it->second.second->run)
      throw Failure{"unknown step '" + words[0] + "' (" + steps().names() + ")"};
    const auto& forms = it->second.first;
    Words plain;
    Options opts;
    // Options are the key=value words the step's forms name; anything else, quoted values
    // included, is a plain word.
    for (auto& word : words) {
      // Splits at the first equals sign, so a value may hold more of them. "frames 10 dt=0.5"
      // gives the words "frames", "10" and dt as 0.5. In "expect text title a=b" the last word
      // stays plain, because expect names no options. When a key is given twice the last one
      // counts.
      const auto eq = word.find('=');
      const bool option = eq != std::string::npos && std::any_of(forms.begin(), forms.end(), [&](const Form& f) {
                            return f.options.count(std::string_view(word).substr(0, eq)) > 0;
                          });
      if (option)
        opts[word.substr(0, eq)] = word.substr(eq + 1);
      else
        plain.push_back(word);
    }
    // One fitting form is enough, and options are not counted, so they may stand anywhere after
    // the name.
    if (std::none_of(forms.begin(), forms.end(), [&](const Form& f) { return f.fits(plain.size()); }))
      throw Failure{steps().usage(words[0])};
    (this->*it->second.second->run)(plain, opts);
  }
  // After a step: the layout checks on every started device, when they are on.
  void checkLayout(const std::string& where);

  // The steps, each given its plain words and options, its words' count checked by its forms.
  void device(const Words& w, const Options& opts);
  void use(const Words& w, const Options&);
  void start(const Words& w, const Options&);
  void frames(const Words& w, const Options& opts);
  void wait(const Words& w, const Options&);
  void waitUntil(const Words& w, const Options& opts);
  void press(const Words& w, const Options&);
  void key(const Words& w, const Options&);
  void screenshot(const Words& w, const Options&);
  void check(const Words& w, const Options&);
  void typeOrSubmit(const Words& w, const Options&);
  void pauseResumeQuit(const Words& w, const Options&);
  void setDb(const Words& w, const Options&);
  void openLink(const Words& w, const Options&);
  void setPref(const Words& w, const Options&);
  void expect(const Words& w, const Options&);

  // The conditions.
  bool text(const Words& w, std::string& found);
  bool textContains(const Words& w, std::string& found);
  bool visibleOrHidden(const Words& w, std::string& found);
  bool pressable(const Words& w, std::string& found);
  bool scene(const Words& w, std::string& found);
  bool colour(const Words& w, std::string& found);
  bool labelColour(const Words& w, std::string& found);
  bool pictureOrTag(const Words& w, std::string& found);
  bool sound(const Words& w, std::string& found);
  bool animator(const Words& w, std::string& found);
  bool state(const Words& w, std::string& found);
  bool db(const Words& w, std::string& found);
  bool analytics(const Words& w, std::string& found);
  bool pref(const Words& w, std::string& found);
  bool log(const Words& w, std::string& found);
  bool opened(const Words& w, std::string& found);

 private:
  // The guard for the steps that use the current device: after `quit` the entry is still there,
  // but its device and driver are gone and must not be touched.
  Running& current() {
    if (!current_) throw Failure{"no device yet: start with 'device NAME'"};
    if (current_->quit) throw Failure{"the device has quit: start the game again with a new 'device NAME'"};
    return *current_;
  }
  // For steps that need a running game. Steps that may come before `start`, such as set-pref and
  // set-db, go through current() instead.
  HeadlessDriver& driver() {
    auto& r = current();
    if (!r.started) throw Failure{"the device has not started: use 'start SCENE'"};
    return *r.driver;
  }
  // Skips devices that have not started or have quit; the latter have no driver.
  void everyDevice(const std::function<void(HeadlessDriver&)>& fn) {
    for (auto& [n, r] : devices_)
      if (r.started) fn(*r.driver);
  }
  void playFrames(int n) {
    // The game's own threads (the device's searches) finish before the virtual clock moves on,
    // and so do the answers to what each device asked of a server: what the steps sent before
    // the frames, and what each device's frame sent before the next device's frame. A device
    // then sees another's write at the same frame on every backend and every machine.
    for (int i = 0; i < n; ++i) {
      // This first round covers all devices before any of them moves, so what a step sent from one
      // device is answered before another device's frame.
      for (auto& [name, r] : devices_)
        if (r.started) awaitAnswers(name, r);
      // Every started device plays one frame before any plays its next, in the order of their
      // names and not of their creation: with devices a and b, "frames 2" runs a, b, a, b.
      for (auto& [name, r] : devices_) {
        if (!r.started) continue;
        r.driver->device().backgroundWork().joinAll();
        // Waits once more after the join, because the work just finished may itself have sent
        // requests.
        awaitAnswers(name, r);
        r.driver->frames(1);
        awaitAnswers(name, r);
      }
    }
  }
  void awaitAnswers(const std::string& name, Running& r) {
    // A device without readings has no answers to wait for and passes straight through.
    auto* readings = r.device.device->find<ScenarioReadings>();
    if (readings && !readings->awaitAnswers())
      throw Failure{"device " + name + ": the answers to its requests did not arrive"};
  }
  // Evaluates a condition of expect / wait-until: its words from its name on.
  bool holds(const Words& condition, std::string& found) {
    driver();  // every condition reads a started device
    auto it = conditions().byName.find(condition[0]);
    if (it == conditions().byName.end())
      throw Failure{"unknown condition '" + condition[0] + "' (" + conditions().names() + ")"};
    // No condition has key=value options, so its words are counted as they stand: "expect text
    // score 7" arrives here as three words.
    const auto& forms = it->second.first;
    if (std::none_of(forms.begin(), forms.end(), [&](const Form& f) { return f.fits(condition.size()); }))
      throw Failure{conditions().usage(condition[0])};
    return (this->*it->second.second->holds)(condition, found);
  }
  // Works before `start`, so that a scenario can set what the game finds stored when it boots.
  PreferenceStore& prefs() {
    auto* p = current().device.device->find<PreferenceStore>();
    if (!p) throw Failure{"this device has no preference store"};
    return *p;
  }
  // The game's own side of a device, which the factory may or may not provide. A missing one fails
  // the step rather than making a condition false, so wait-until does not run to its limit in
  // vain.
  ScenarioReadings& readings() {
    auto* r = current().device.device->find<ScenarioReadings>();
    if (!r) throw Failure{"this device offers no readings of the game (state, db, analytics)"};
    return *r;
  }
  // The caller's option cannot be switched off by a script: "check layout off" ends only what
  // "check layout on" began.
  bool layoutOn() const { return layout_ || options_.checkLayout; }

  std::filesystem::path temporaryFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvalle-scenario-XXXXXX").string();
    // mkdtemp makes the folder and writes its final name over the X's, so it needs the string's
    // own writable buffer.
    if (!mkdtemp(tmpl.data())) throw Failure{"cannot make a temporary data folder"};
    // Recorded as soon as it exists, so the folder is removed at the end even when the same step
    // fails later.
    temporaryFolders_.emplace_back(tmpl);
    return tmpl;
  }

  // `data=NAME` lets the devices of one run share a data folder (the game quit and started
  // again). A relative name is a folder of this run's own, so a run never starts from what an
  // earlier run of the same scenario left behind, wherever it is run from; an absolute path is
  // taken as it stands.
  std::filesystem::path ownDataFolder(const std::string& name) {
    const std::filesystem::path path(name);
    if (path.is_absolute()) return path;
    // Compares whole path parts: "a/../b" is refused, while "a..b" is an ordinary name.
    for (const auto& part : path)
      if (part == "..") throw Failure{"data= names a folder of this run's own: no .. in it"};
    // Made when first needed and then kept, so two devices with data=save get the same folder.
    // Subfolders are not made here; the device step does that.
    if (sharedFolders_.empty()) sharedFolders_ = temporaryFolder();
    return sharedFolders_ / path;
  }

  const ScenarioDeviceFactory& factory_;
  std::filesystem::path assets_;
  std::vector<std::filesystem::path>& temporaryFolders_;  // removed once the devices are gone
  const ScenarioOptions& options_;
  // A map because its entries keep their addresses as devices are added, which current_ relies on.
  // A device that quit keeps its entry.
  std::map<std::string, Running> devices_;
  // Points into devices_; null until the first device is made.
  Running* current_ = nullptr;
  bool layout_ = false;
  // Layout problems already passed to reportLayout in this run.
  std::set<std::string> reported_;
  std::filesystem::path sharedFolders_;  // where this run's relative data= folders lie
  std::string file_;                     // the script whose step is being played
};

// Called after each step that passed. Without a reportLayout the first problem fails the step;
// with one, the problem is reported and play goes on.
void Runner::checkLayout(const std::string& where) {
  if (!layoutOn()) return;
  for (auto& [name, r] : devices_) {
    // Also skips devices that have quit, whose device pointer is empty.
    if (!r.started) continue;
    Device& d = *r.device.device;
    for (auto& problem : layoutProblems(d.scenes(), d.find<TextMeasure>())) {
      // The device is named as soon as the run has more than one, counting those not started or
      // ended.
      const std::string said = devices_.size() > 1 ? "device " + name + ": " + problem : problem;
      if (!options_.reportLayout) throw Failure{"layout: " + said};
      // `where` is not part of what is remembered, so a problem that lasts over twenty steps is
      // reported once, with the step that first showed it.
      if (reported_.insert(said).second) options_.reportLayout(where, said);
    }
  }
}

// The conditions. Each has its words counted by its forms already.

bool Runner::text(const Words& w, std::string& found) {
  // Each condition fills `found` whether or not it holds; expect and wait-until use it in their
  // messages.
  auto t = driver().text(w[1]);
  found = "text of " + w[1] + " is " + quoted(t);
  return t && *t == w[2];
}

bool Runner::textContains(const Words& w, std::string& found) {
  auto t = driver().text(w[1]);
  found = "text of " + w[1] + " is " + quoted(t);
  // Searches the text with and without its mark-up. In "<color=red>Un</color>solved" the fragment
  // "Unsolved" is found only in the plain text, and "<color=red>" only in the raw one.
  return t && (t->find(w[2]) != std::string::npos || plainText(*t).find(w[2]) != std::string::npos);
}

bool Runner::visibleOrHidden(const Words& w, std::string& found) {
  auto& d = driver();
  const bool v = d.visible(w[1]);
  found = w[1] + (d.find(w[1]) ? (v ? " is visible" : " is hidden") : " does not exist");
  // `hidden` is the exact opposite of `visible`: it holds whenever visible() says no. `found`
  // tells a hidden object from a missing one.
  return v == (w[0] == "visible");
}

bool Runner::pressable(const Words& w, std::string& found) {
  // An empty reason means that a tap would press the button; otherwise the reason itself serves as
  // `found`.
  const std::string why = driver().whyNotPressable(w[1]);
  found = why.empty() ? w[1] + " is pressable" : why;
  return why.empty() == (w[0] == "pressable");
}

bool Runner::scene(const Words& w, std::string& found) {
  auto& d = driver();
  std::string names;
  for (auto& n : d.loadedScenes()) names += (names.empty() ? "" : ", ") + n;
  found = "loaded scenes: " + (names.empty() ? std::string("none") : names);
  return d.device().scenes().isLoaded(w[1]) == (w[0] == "scene");
}

bool Runner::colour(const Words& w, std::string& found) {
  auto c = driver().colour(w[1]);
  auto want = Colour::parse(w[2]);
  // A malformed colour is a mistake in the script, so it fails at once, also inside wait-until.
  if (!want) throw Failure{"colour must be #rrggbb or #rrggbbaa"};
  // "#rrggbb" is 7 characters long. The wanted alpha is then copied from the object, so want
  // #ff0000 equals an actual #ff000080. With no colour the 255 has no effect, as the result is
  // false anyway.
  if (w[2].size() <= 7) want->a = c ? c->a : 255;  // #rrggbb ignores alpha
  found = "colour of " + w[1] + " is " + (c ? c->hex() : std::string("(none)"));
  return c && *c == *want;
}

bool Runner::labelColour(const Words& w, std::string& found) {
  SceneObject* o = driver().find(w[1]);
  // Null unless the object exists and has both a button and a text; a text on its own does not
  // count as a label.
  const Text* label = o && o->get<Button>() ? o->get<Text>() : nullptr;
  auto want = Colour::parse(w[2]);
  if (!want) throw Failure{"labelcolour must be #rrggbb or #rrggbbaa"};
  if (w[2].size() <= 7 && label) want->a = label->colour.a;
  found = label ? "label colour of " + w[1] + " is " + label->colour.hex() : w[1] + " is not a button";
  return label && label->colour == *want;
}

bool Runner::pictureOrTag(const Words& w, std::string& found) {
  auto value = w[0] == "picture" ? driver().picture(w[1]) : driver().tag(w[1]);
  found = w[0] + " of " + w[1] + " is " + quoted(value);
  return value && *value == w[2];
}

bool Runner::sound(const Words& w, std::string& found) {
  auto* sink = dynamic_cast<RecordingAudioSink*>(&driver().device().audio());
  if (!sink) throw Failure{"this device's sounds are not recorded"};
  std::string last;
  for (auto& e : sink->events())
    if (e.rfind("play ", 0) == 0 || e.rfind("oneshot ", 0) == 0) last = e.substr(e.rfind(' ') + 1);
  found = last.empty() ? std::string("no sound was played") : "the sound last played is " + last;
  return last == w[1];
}

bool Runner::animator(const Words& w, std::string& found) {
  SceneObject* o = driver().find(w[1]);
  const Animator* a = o ? o->get<Animator>() : nullptr;
  if (!a) {
    found = w[1] + (o ? " has no animator" : " does not exist");
    return false;
  }
  // An animator on a hidden object or one that is disabled counts as stopped, even if its state
  // was left playing.
  const bool playing = a->isPlaying() && a->isActiveAndEnabled();
  found = "animator of " + w[1] + " is in state " + (a->currentState().empty() ? "(none)" : a->currentState()) +
          (playing ? ", playing" : ", stopped");
  if (a->currentState() != w[2]) return false;
  // The fourth word is optional; without it the state alone decides. The form checks the number of
  // words but not their spelling, so that is done here.
  if (w.size() > 3) {
    if (w[3] != "playing" && w[3] != "stopped") throw Failure{conditions().usage("animator")};
    return playing == (w[3] == "playing");
  }
  return true;
}

bool Runner::state(const Words& w, std::string& found) {
  // An unknown field is an error and not a false condition: a misspelt name in wait-until fails at
  // once, with the readable names listed, instead of waiting out the limit.
  auto value = readings().stateField(w[1]);
  if (!value) {
    std::string names;
    for (auto& n : readings().stateFieldNames()) names += (names.empty() ? "" : ", ") + n;
    throw Failure{"no shared-state field '" + w[1] + "' can be read (" + names + ")"};
  }
  found = w[1] + " is " + *value;
  return *value == w[2];
}

bool Runner::db(const Words& w, std::string& found) {
  auto value = readings().dbValue(w[1]);
  // Unlike an unknown state field, a node that cannot be read just makes the condition false, so
  // wait-until keeps trying.
  found = value ? "node " + w[1] + " is \"" + *value + "\"" : "node " + w[1] + " cannot be read";
  return value && *value == w[2];
}

bool Runner::analytics(const Words& w, std::string& found) {
  const auto events = readings().analyticsEvents();
  std::string all;
  for (auto& e : events) all += (all.empty() ? "" : ", ") + e;
  found = "analytics events: " + (all.empty() ? std::string("none") : all);
  return std::find(events.begin(), events.end(), w[1]) != events.end();
}

bool Runner::pref(const Words& w, std::string& found) {
  const std::string& key = w[1];
  const std::string& want = w[2];
  auto& p = prefs();
  if (!p.hasKey(key)) {
    found = "preference " + key + " is not stored";
    return false;
  }
  // "\x01" serves as a fallback that no scenario is expected to store: getting it back is taken to
  // mean that the value is not a text, and it is then read as an integer.
  const std::string asText = p.getString(key, "\x01");
  if (asText != "\x01") {
    found = "preference " + key + " is \"" + asText + "\"";
    return asText == want;
  }
  const int32_t asInt = p.getInt(key, 0);
  found = "preference " + key + " is " + std::to_string(asInt);
  // Compared as numbers, so "007" matches a stored 7; a wanted value that is no whole number does
  // not match.
  return toInt(want) && *toInt(want) == asInt;
}

bool Runner::log(const Words& w, std::string& found) {
  auto* log = dynamic_cast<RecordingLog*>(&driver().device().log());
  if (!log) throw Failure{"this device's log is not recorded"};
  found = "no log line contains \"" + w[1] + "\"";
  return log->contains(w[1]);
}

bool Runner::opened(const Words& w, std::string& found) {
  auto opened = readings().openedAddresses();
  // Having no record is an error, whereas an empty record is a valid answer that makes the
  // condition false.
  if (!opened) throw Failure{"this device's opened addresses are not recorded"};
  std::string all;
  for (auto& a : *opened) all += (all.empty() ? "\"" : ", \"") + a + "\"";
  found = "opened: " + (all.empty() ? std::string("nothing") : all);
  return std::find(opened->begin(), opened->end(), w[1]) != opened->end();
}

// The steps.

void Runner::device(const Words& w, const Options& opts) {
  // Gives the option's value or null when it was not written, so the defaults set below stay in
  // place.
  auto opt = [&](const char* key) -> const std::string* {
    auto it = opts.find(key);
    return it == opts.end() ? nullptr : &it->second;
  };
  // A name stays taken after its device has quit. Starting the game again on the same data= folder
  // needs a new device name.
  if (devices_.count(w[1])) throw Failure{"device " + w[1] + " exists already"};
  ScenarioDeviceOptions o;
  o.name = w[1];
  o.assetsDir = assets_;
  // Without time= the device's clock starts at the real time, so a scenario that depends on a date
  // has to give one.
  o.time = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
  o.db = options_.db;
  if (auto* v = opt("data")) o.dataDir = ownDataFolder(*v);
  if (auto* v = opt("assets")) o.assetsDir = *v;
  if (auto* v = opt("db")) o.db = *v;
  if (auto* v = opt("region")) o.region = *v;
  if (auto* v = opt("config")) {
    if (!isIncludeName(*v)) throw Failure{"config= needs a name of lower-case words joined by / (offline)"};
    // Found like an include, from the folder of the script that holds this step upwards.
    o.configFile = findBesideOrAbove(std::filesystem::path("config") / (*v + ".toml"), file_);
    if (o.configFile.empty()) throw Failure{"no config/" + *v + ".toml beside or above " + file_};
  }
  if (auto* v = opt("opener")) {
    if (*v != "none") throw Failure{"opener= takes none (nothing on the computer opens an address)"};
    o.noOpener = true;
  }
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
  // Comes after the other options are checked, so that a misspelt one leaves no temporary folder
  // behind.
  if (o.dataDir.empty()) o.dataDir = temporaryFolder();
  // ensureFolder gives back what went wrong, or an empty string when the folder is ready to use.
  if (auto problem = ensureFolder(o.dataDir); !problem.empty()) throw Failure{problem};
  // Put together outside the map and moved in at the end, so a failing factory leaves no half-made
  // device under the name.
  Running r;
  r.device = factory_(o);
  if (!r.device.device) throw Failure{r.device.error.empty() ? "the device could not be made" : r.device.error};
  r.driver = std::make_unique<HeadlessDriver>(*r.device.device, r.device.clock);
  // Moving the entry moves the pointer to the device and not the device itself, so the driver made
  // above still refers to the right one.
  current_ = &(devices_[w[1]] = std::move(r));
}

// Accepts a device that has quit; it is the next step needing it that fails, in current().
void Runner::use(const Words& w, const Options&) {
  auto it = devices_.find(w[1]);
  if (it == devices_.end()) throw Failure{"there is no device " + w[1]};
  current_ = &it->second;
}

void Runner::start(const Words& w, const Options&) {
  auto& r = current();
  if (r.started) throw Failure{"the device has started already"};
  // `started` is set only after a successful boot. Frames and layout checks pass over a device
  // until then.
  if (!r.device.device->boot(w[1])) throw Failure{"scene " + w[1] + " could not be loaded (see the log)"};
  r.started = true;
}

void Runner::frames(const Words& w, const Options& opts) {
  auto n = toInt(w[1]);
  if (!n || *n < 0) throw Failure{"frames needs a count"};
  if (auto it = opts.find("dt"); it != opts.end()) {
    auto dt = toSeconds(it->second);
    if (!dt || *dt <= 0)
      throw Failure{"dt must be a positive number of seconds, at most " + std::to_string(int(kMaxStepSeconds))};
    // Sets the frame time of the devices started so far, and no later step sets it back; wait and
    // wait-until then count with it. A device started afterwards keeps its own.
    everyDevice([&](HeadlessDriver& d) { d.setFrameTime(*dt); });
  }
  playFrames(*n);
}

void Runner::wait(const Words& w, const Options&) {
  auto s = toSeconds(w[1]);
  if (!s) throw Failure{"wait needs seconds, from 0 to " + std::to_string(int(kMaxStepSeconds))};
  // The count comes from the current device's frame time, but every started device plays that many
  // frames. At 0.25 s a frame, "wait 1" is 4 frames.
  playFrames(framesFor(*s, driver().frameTime(), 1e-9));
}

void Runner::waitUntil(const Words& w, const Options& opts) {
  double limit = 10;
  if (auto it = opts.find("limit"); it != opts.end()) {
    auto l = toSeconds(it->second);
    if (!l) throw Failure{"limit must be seconds, from 0 to " + std::to_string(int(kMaxStepSeconds))};
    limit = *l;
  }
  // Drops the step's own name, so that the condition's name comes first, as holds() expects. A
  // limit= has already been taken out as an option.
  const Words condition(w.begin() + 1, w.end());
  std::string found;
  const int maxFrames = framesFor(limit, driver().frameTime(), 0);
  // Tests before the first frame and again after the last: limit=1 at 0.25 s a frame plays at most
  // 4 frames and tests 5 times. With limit=0 the condition is tested once and no frame is played.
  for (int i = 0;; ++i) {
    if (holds(condition, found)) return;
    if (i >= maxFrames) throw Failure{"waited " + w[1] + " for " + std::to_string(limit) + " s: " + found};
    playFrames(1);
  }
}

void Runner::press(const Words& w, const Options&) {
  if (auto why = driver().press(w[1]); !why.empty()) throw Failure{"cannot press: " + why};
}

// A key that presses nothing does not fail the step; a scenario shows its effect with a following
// expect.
void Runner::key(const Words& w, const Options&) { driver().key(w[1]); }

void Runner::screenshot(const Words& w, const Options&) {
  // Returns before looking at the device, so the same scenario runs unchanged where nobody takes
  // pictures. With a callback the device must exist but need not have started.
  if (!options_.screenshot) return;
  if (auto why = options_.screenshot(*current().device.device, w[1]); !why.empty())
    throw Failure{"cannot take the screenshot: " + why};
}

void Runner::check(const Words& w, const Options&) {
  if (w[1] != "layout" || (w[2] != "on" && w[2] != "off")) throw Failure{steps().usage("check")};
  // Already holds for the check made right after this step.
  layout_ = w[2] == "on";
}

void Runner::typeOrSubmit(const Words& w, const Options&) {
  if (w[0] == "type") {
    if (auto why = driver().type(w[1], w[2]); !why.empty()) throw Failure{"cannot type: " + why};
  } else if (auto why = driver().submit(w[1]); !why.empty()) {
    throw Failure{"cannot submit: " + why};
  }
}

void Runner::pauseResumeQuit(const Words& w, const Options&) {
  if (w[0] != "quit") {
    driver().device().setPaused(w[0] == "pause");
    return;
  }
  // Goes through driver(), so a device that was never started cannot quit.
  driver().device().quit();
  // The game has ended: it gives back what the process would on exit (its data folder above
  // all, which a new start of the game may take), and plays no further frames.
  auto& r = current();
  // The driver goes first because it works on the device released in the next line.
  r.driver.reset();
  r.device = {};
  // From here frames, everyDevice and the layout checks skip this entry, and `quit` makes
  // current() refuse it with a message of its own.
  r.started = false;
  r.quit = true;
}

void Runner::setDb(const Words& w, const Options&) {
  if (!readings().setDbValue(w[1], w[2])) throw Failure{"node " + w[1] + " cannot be written"};
}

void Runner::openLink(const Words& w, const Options&) {
  // Called for its check alone: it throws when the device has not started, which readings() would
  // let pass.
  driver();  // a link reaches a running game
  if (!readings().receiveLink(w[1])) throw Failure{"the link " + w[1] + " was refused"};
}

void Runner::setPref(const Words& w, const Options&) {
  // The form fixes the number of words only; whether the third is `int` or `text` is decided here.
  if (w[2] == "int") {
    auto v = toInt(w[3]);
    if (!v) throw Failure{"set-pref int needs a whole number"};
    prefs().setInt(w[1], *v);
  } else if (w[2] == "text") {
    prefs().setString(w[1], w[3]);
  } else {
    throw Failure{steps().usage("set-pref")};
  }
}

void Runner::expect(const Words& w, const Options&) {
  const Words condition(w.begin() + 1, w.end());
  std::string found;
  if (!holds(condition, found)) {
    std::string wanted;
    // Rebuilt from the split words, so quotation marks written in the script do not show in the
    // message.
    for (size_t i = 1; i < w.size(); ++i) wanted += (i > 1 ? " " : "") + w[i];
    throw Failure{"expected " + wanted + ", but " + found};
  }
}

// The scenario language: every step and condition, its forms and what it does, as the README's
// tables and the runner's --help show them (a test holds the README to these rows).
const std::vector<StepRow>& stepRows() {
  // The forms are more than documentation: Form reads them, so editing one changes what the step
  // accepts and which options it knows. A new step needs a row here and a method in Runner. The
  // vector must stay as built, since the lookup points into it.
  static const std::vector<StepRow> rows = {
      {{{"device NAME [data=DIR] [time=2026-04-10T12:00:00Z] [seed=N] [assets=DIR] [db=...] [region=XX] "
         "[config=NAME] [opener=none]"},
        "make a device (a fresh temp data folder unless `data=`, whose relative DIR is a folder of this run's "
        "own; `region=` its two-letter region, else its locale's; `config=` reads its configuration from "
        "`config/NAME.toml` beside the script or above it instead of the game's; `opener=none`: nothing on "
        "its computer opens an address, so the desktop's opener shows each in the game) and make it current"},
       &Runner::device},
      {{{"use NAME"}, "make another device current"}, &Runner::use},
      {{{"set-pref KEY int|text VALUE"}, "store a preference before or during play"}, &Runner::setPref},
      {{{"set-db PATH VALUE"},
        "store a text at a database node (what other players left there: posted games, boards)"},
       &Runner::setDb},
      {{{"start SCENE"}, "boot the current device on its first scene"}, &Runner::start},
      {{{"frames N [dt=SECONDS]"}, "step every started device N frames (default 1/60 s)"}, &Runner::frames},
      {{{"wait SECONDS"}, "step every started device that long (0 to 604800 s; `dt=` and `limit=` too)"},
       &Runner::wait},
      {{{"wait-until CONDITION … [limit=SECONDS]"}, "step until the condition holds (default limit 10 s)"},
       &Runner::waitUntil},
      {{{"press OBJECT"},
        "tap a button; refused like a tap when it is hidden, disabled, not interactable or outside the dialog "
        "shown on top"},
       &Runner::press},
      {{{"key NAME", "key CHARACTERS"},
        "press a key as the window's keyboard would: `key Return`, `key Escape`, `key Backspace`, `key a`, "
        "`key 25` (each character typed in turn), `key \"+\"`; a focused field takes it as typing"},
       &Runner::key},
      {{{"screenshot NAME"},
        "with `quorvalle-headless --screenshots DIR`: draw the current device as the window would (540×960) into "
        "`DIR/NAME.png`; without the option nothing"},
       &Runner::screenshot},
      {{{"check layout on|off"},
        "from here on, after every step, check every started device's layout: no two visible pressable buttons "
        "overlap, no visible text overflows its box (measured with the window's own font and text layout)"},
       &Runner::check},
      {{{"type FIELD \"text\"", "submit FIELD"},
        "focus a field and type / press enter in it; refused like a tap when it is hidden or outside the dialog "
        "shown on top"},
       &Runner::typeOrSubmit},
      {{{"pause", "resume", "quit"},
        "application pause, resume, quit (the game then ends: the device plays no more steps and gives its data "
        "folder back for a new `device` on it)"},
       &Runner::pauseResumeQuit},
      {{{"open-link URL"},
        "hand the running current device a received link, as a later start of the game (`--open-link`) or the "
        "system would: an invitation's long link or the link it carries; a refused link fails the step"},
       &Runner::openLink},
      {{{"expect CONDITION …"}, "check the current device"}, &Runner::expect},
      {{{"include NAME"}, "play the steps of the named script `include/NAME.steps` where the line stands (below)"},
       nullptr},
  };
  return rows;
}

const std::vector<ConditionRow>& conditionRows() {
  // Forms that belong together share a row and a method, which looks at w[0] to tell them apart:
  // `visible` and `hidden`, `scene` and `no-scene`.
  static const std::vector<ConditionRow> rows = {
      {{{"text OBJECT \"value\""}, "the text (or field, or button label) is exactly that"}, &Runner::text},
      {{{"text-contains OBJECT \"fragment\""}, "the text holds the fragment (with or without its colour mark-up)"},
       &Runner::textContains},
      {{{"visible OBJECT", "hidden OBJECT"}, "the object is shown / is not"}, &Runner::visibleOrHidden},
      {{{"pressable OBJECT", "not-pressable OBJECT"},
        "a tap would press the button now (shown, enabled, interactable, not behind a dialog) / would not"},
       &Runner::pressable},
      {{{"scene NAME", "no-scene NAME"}, "the scene is loaded / is not"}, &Runner::scene},
      {{{"colour OBJECT #rrggbb[aa]"}, "the text's colour, or the picture's or panel's (a button's: its face)"},
       &Runner::colour},
      {{{"labelcolour BUTTON #rrggbb[aa]"}, "the colour of the button's label"}, &Runner::labelColour},
      {{{"picture OBJECT NAME", "tag OBJECT VALUE"}, "the picture / tag is that"}, &Runner::pictureOrTag},
      {{{"sound CLIP"}, "the sound played last (played or one-shot) was that clip"}, &Runner::sound},
      {{{"animator OBJECT STATE [playing|stopped]"},
        "the object's animator is in that state (and playing or not)"},
       &Runner::animator},
      {{{"state FIELD VALUE"},
        "a field of the game's shared state, by its name in the code, reads so (`totalCoins`, `timerText`, "
        "`freePlay`, `comboRound`, ...; an absent text reads `(none)`; the table is in "
        "`app/scenario_readings.cpp`)"},
       &Runner::state},
      {{{"db PATH VALUE"}, "the database node at PATH holds that value (`\"\"` for a missing node)"}, &Runner::db},
      {{{"analytics CONTENT"}, "the game recorded that select-content event"}, &Runner::analytics},
      {{{"pref KEY VALUE"}, "the stored preference is that"}, &Runner::pref},
      {{{"log \"fragment\""}, "a log line holds the fragment"}, &Runner::log},
      {{{"opened \"ADDRESS\""},
        "since it started, the device opened exactly that address (a page, an e-mail or a text message; the "
        "headless game records them instead of leaving the game)"},
       &Runner::opened},
  };
  return rows;
}

// Copies the descriptive half of the rows, so callers outside see forms and meanings but not the
// Runner methods.
template <typename Row>
std::vector<ScenarioWord> words(const std::vector<Row>& rows) {
  std::vector<ScenarioWord> out;
  for (auto& row : rows) out.push_back(row.word);
  return out;
}

}  // namespace

const std::vector<ScenarioWord>& scenarioSteps() {
  static const std::vector<ScenarioWord> all = words(stepRows());
  return all;
}

const std::vector<ScenarioWord>& scenarioConditions() {
  static const std::vector<ScenarioWord> all = words(conditionRows());
  return all;
}

// One table row for each entry, its forms in code marks and joined by slashes: "| `pause` /
// `resume` / `quit` | ... |".
std::string markdownRows(const std::vector<ScenarioWord>& rows) {
  std::string out;
  for (auto& row : rows) {
    std::string forms;
    for (auto& f : row.forms) {
      std::string escaped;
      // An unescaped bar would end the table cell, so "on|off" becomes "on\|off". The meaning is
      // put in as it stands and so must hold no bar.
      for (char c : f) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
      forms += (forms.empty() ? "`" : " / `") + escaped + "`";
    }
    out += "| " + forms + " | " + row.meaning + " |\n";
  }
  return out;
}

std::string scenarioLanguage() {
  // Drops the code marks of the meanings, which would only be noise in a terminal.
  auto plain = [](const std::string& s) {
    std::string out;
    for (char c : s)
      if (c != '`') out += c;
    return out;
  };
  auto section = [&](const char* title, const std::vector<ScenarioWord>& rows) {
    std::string out = title;
    for (auto& row : rows) {
      for (auto& f : row.forms) out += "  " + f + "\n";
      out += "      " + plain(row.meaning) + "\n";
    }
    return out;
  };
  return section("steps (one a line; # starts a comment):\n", scenarioSteps()) +
         section("conditions (of expect and wait-until):\n", scenarioConditions());
}

namespace {
// Declared ahead so that runScenario can stand before the player it depends on.
ScenarioResult runSteps(std::string_view script, const std::string& path, const ScenarioDeviceFactory& factory,
                        const std::filesystem::path& defaultAssets, std::vector<std::filesystem::path>& temporaryFolders,
                        const ScenarioOptions& options);
}  // namespace

ScenarioResult runScenario(std::string_view script, const std::string& path,
                           const ScenarioDeviceFactory& factory,
                           const std::filesystem::path& defaultAssets, const ScenarioOptions& options) {
  std::vector<std::filesystem::path> temporaryFolders;
  // The Runner lives inside this call, so all devices are closed when it returns and their folders
  // can go.
  ScenarioResult result = runSteps(script, path, factory, defaultAssets, temporaryFolders, options);
  std::error_code ignored;
  // Failing to remove a folder does not change the scenario's result.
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

std::filesystem::path findIncluded(const std::string& name, const std::string& fromFile) {
  return findBesideOrAbove(std::filesystem::path("include") / (name + ".steps"), fromFile);
}

// Read as binary, so the text is exactly the file's bytes; the player splits the lines itself.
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

  // The outcome of one script as a value rather than an exception, so that each level of include
  // can add its own place on the way out.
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
      // The last line may lack its line break. `pos` then ends past the script, which stops the
      // loop.
      if (end == std::string_view::npos) end = script.size();
      std::string_view line = script.substr(pos, end - pos);
      pos = end + 1;
      // Counted before blank lines and comments are skipped, so the number matches what an editor
      // shows.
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
          // No layout check is needed here: every step inside the include had its own.
          if (inner.line == 0) continue;
          // The message already says where it happened, so it goes up unchanged; the line becomes
          // that of this script's include.
          if (inner.placed) return {lineNo, inner.message, true};
          return failedHere(inner.message);
        }
        runner_.step(words, path);
        runner_.checkLayout(here);
      } catch (const Failure& f) {
        return failedHere(f.message);
      } catch (const SceneError& e) {
        // Marked as placed so that no level puts a second place before it.
        return {lineNo, e.what(), true};
      }
    }
    return {};
  }

 private:
  // Plays the named script within the step `here`.
  Failed include(const std::vector<std::string>& words, const std::string& path, const std::string& here) {
    // An include does not pass through Runner::step, so its words are counted here.
    if (words.size() != 2) throw Failure{steps().usage("include")};
    const std::string& name = words[1];
    if (!isIncludeName(name))
      throw Failure{"include needs a name of lower-case words joined by / (game-start/letters-against-device)"};
    // Looks at the whole chain, so a loop by way of another script (a, b, a) is caught too.
    // Playing the same include twice in a row is fine, because its name is taken off after each
    // play.
    if (std::find(chain_.begin(), chain_.end(), name) != chain_.end())
      throw Failure{"include " + name + " includes itself"};
    // Eight may be open at once; the one that would be the ninth is refused.
    if (chain_.size() >= kMaxIncludeDepth) throw Failure{"includes nest deeper than " + std::to_string(kMaxIncludeDepth)};
    const auto file = findIncluded(name, path);
    if (file.empty()) throw Failure{"no include/" + name + ".steps beside or above " + path};
    const std::string text = readWhole(file);
    chain_.push_back(name);
    // Passes the included file's own path, so that its includes and config= names are searched
    // from its folder and not from the scenario's.
    Failed failed = play(text, file.string(), name, here + ", include " + name);
    // Reached after a failing step too, since play returns such failures instead of throwing them.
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
  // Lines count from 1, so 0 is free to mean that every step passed.
  if (failed.line == 0) return {true, 0, {}};
  // The reported line is one of the scenario itself, even when the step that failed stands in an
  // include.
  return {false, failed.line, failed.placed ? failed.message : path + ":" + std::to_string(failed.line) + ": " + failed.message};
}

}  // namespace

// The base for device factories: a device with a clock that is set by hand, started at `o.time`,
// and a log that is recorded, which the `log` condition needs.
ScenarioDevice makeScenarioDevice(const ScenarioDeviceOptions& o, std::shared_ptr<const ScriptRegistry> scripts) {
  DeviceSetup setup;
  setup.assetsDir = o.assetsDir;
  setup.dataDir = o.dataDir;
  setup.seed = o.seed;
  setup.scripts = std::move(scripts);
  auto clock = std::make_unique<ManualClock>(o.time);
  // Taken before the ownership goes to the device. The driver moves the clock through this
  // pointer, which is good as long as the device lives.
  ManualClock* clockPtr = clock.get();
  setup.clock = std::move(clock);
  setup.log = std::make_unique<RecordingLog>();
  ScenarioDevice d;
  d.device = std::make_unique<Device>(std::move(setup));
  d.clock = clockPtr;
  return d;
}

// For scenarios without a game behind them. The returned function holds a share of the registry,
// so it stays alive as long as the factory does. Preferences are kept in memory and so do not pass
// from one device to another through a data folder.
ScenarioDeviceFactory plainDeviceFactory(std::shared_ptr<const ScriptRegistry> scripts) {
  return [scripts](const ScenarioDeviceOptions& o) {
    ScenarioDevice d = makeScenarioDevice(o, scripts);
    d.device->provide<PreferenceStore>(std::make_unique<MemoryPreferenceStore>());
    return d;
  };
}

}  // namespace quorvalle::engine
