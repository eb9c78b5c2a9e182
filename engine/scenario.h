// Scenario runner: plays a plain-text script of steps against one or more headless devices and
// stops at the first unmet expectation with "file:line: what was expected, what was found".
// This is how anyone reproduces a bug. The format is documented in the README ("Scenarios").
// The application supplies the factory that builds a game device; the runner knows no game.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/device.h"

namespace quorvalle::engine {

struct ScenarioDeviceOptions {
  std::string name;                 // as the script calls it
  std::filesystem::path dataDir;    // a fresh temporary folder unless the script gives data=
  UtcTime time;                     // the device's clock starts here (time=, default now)
  uint64_t seed = 1;                // seed=
  std::filesystem::path assetsDir;  // assets=, default the game's assets folder
  std::string db;                   // db=, passed through to the factory
  std::string region;               // region=, the device's two-letter region (empty: its locale's)
  std::filesystem::path configFile;  // config=, the device's configuration file (empty: the game's)
  bool noOpener = false;             // opener=none: nothing on the device's computer opens an address
};

struct ScenarioDevice {
  std::unique_ptr<Device> device;  // empty when it could not be made: see `error`
  ManualClock* clock = nullptr;    // owned by the device
  std::string error;
};

using ScenarioDeviceFactory = std::function<ScenarioDevice(const ScenarioDeviceOptions&)>;

// What a scenario may read of the game that the engine does not know: the app provides it to a
// device (device.provide<ScenarioReadings>) and `expect state|db|analytics` ask it. The one thing
// it writes is a database node (`set-db`), the content other players would have left there.
class ScenarioReadings {
 public:
  virtual ~ScenarioReadings() = default;
  // A shared-state field by the name the code gives it, as text ("true", "30", "Quinn"; an absent
  // text is "(none)"); nullopt when no field has that name.
  virtual std::optional<std::string> stateField(std::string_view name) = 0;
  virtual std::vector<std::string> stateFieldNames() const = 0;
  // A database node's value as text ("" for a node that does not exist or has children);
  // nullopt when it cannot be read.
  virtual std::optional<std::string> dbValue(std::string_view path) = 0;
  // Stores a text at a database node and waits until it has landed; false when it could not.
  virtual bool setDbValue(std::string_view path, std::string_view value) {
    (void)path;
    (void)value;
    return false;
  }
  // The analytics events recorded so far, oldest first.
  virtual std::vector<std::string> analyticsEvents() = 0;
  // The addresses the device opened (its buttons' pages, mail and text messages), oldest first;
  // nullopt when they are not recorded.
  virtual std::optional<std::vector<std::string>> openedAddresses() { return std::nullopt; }
  // Hands the device a link from outside, as a later start of the game or the system would give
  // the running game one; false when it was refused.
  virtual bool receiveLink(std::string_view link) {
    (void)link;
    return false;
  }
  // Blocks until every request the device sent out of the process has its answer (or was given
  // up on by the device's own time-out) and the answers wait in its main-thread queue, so the
  // next frame takes them in as it would on a backend that answers at once. False when that
  // took far longer than any answer may.
  virtual bool awaitAnswers() { return true; }
};

struct ScenarioOptions {
  // Layout checks after every step of every scenario, whatever its `check layout` lines say.
  bool checkLayout = false;
  // With checkLayout: a problem does not fail the scenario; each is reported once and play goes on.
  std::function<void(const std::string& where, const std::string& problem)> reportLayout;
  // Draws the current device as the window would and keeps the picture under NAME (`screenshot
  // NAME`); an empty result when it was written, else why not. Without it the step does nothing,
  // so scripts that take screenshots play the same in the test run.
  std::function<std::string(Device& device, const std::string& name)> screenshot;
  // The database of every device whose `device` step names none (passed to the factory as db=).
  std::string db;
};

struct ScenarioResult {
  bool passed = false;
  int line = 0;         // the failing line, 0 when passed
  std::string message;  // "path:line: ..." when failed
};

ScenarioResult runScenario(std::string_view script, const std::string& path,
                           const ScenarioDeviceFactory& factory,
                           const std::filesystem::path& defaultAssets, const ScenarioOptions& options = {});

// The scenario language, a row per step or condition as the README's tables show it: its forms
// (the words it takes, options in brackets; a row may hold several: "pause", "resume", "quit")
// and what it does, in the README's Markdown. The runner plays and checks words by these rows.
struct ScenarioWord {
  std::vector<std::string> forms;
  std::string meaning;
};
const std::vector<ScenarioWord>& scenarioSteps();
const std::vector<ScenarioWord>& scenarioConditions();
// The rows as the README's tables hold them: "| `press OBJECT` | tap a button; ... |", a line each.
std::string markdownRows(const std::vector<ScenarioWord>& rows);
// The language as the runner's --help prints it: every form, each row's meaning below its forms.
std::string scenarioLanguage();

// A device as the runner's steps expect it: the options' folders and seed, a ManualClock at the
// options' time and a RecordingLog (so `expect log` works). Factories add their services to it.
ScenarioDevice makeScenarioDevice(const ScenarioDeviceOptions& options,
                                  std::shared_ptr<const ScriptRegistry> scripts);

// The runner's own factory for engine-only devices: a ManualClock, a RecordingLog, a
// MemoryPreferenceStore and the given scripts.
ScenarioDeviceFactory plainDeviceFactory(std::shared_ptr<const ScriptRegistry> scripts);

}  // namespace quorvalle::engine
