#include "app/scenario_readings.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "core/shared_state.h"
#include "engine/scenario.h"
#include "platform/deep_links.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/online_services.h"
#include "platform/treedb/service_tree_database.h"
#include "platform/treedb/tree_database.h"
#include "platform/url_opener.h"

namespace quorvalle::app {

namespace {

std::string said(bool v) { return v ? "true" : "false"; }
std::string said(int32_t v) { return std::to_string(v); }
std::string said(float v) {
  std::string s = std::to_string(v);  // 30.000000 -> 30, 2.500000 -> 2.5
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}
// An unset text reads "(none)", which keeps it apart from one that is set but empty.
std::string said(const core::Text& v) { return v ? *v : "(none)"; }

// `set-db` stands for other players and the server. On the online service a game's device may
// not write what they wrote, so when QUORVALLE_SCENARIO_STORE names the service (qvs://...) the
// steps write through a client of their own, as the administrator whose device identity the file
// QUORVALLE_SCENARIO_STORE_IDENTITY holds. One client for the process; null without it.
TreeDatabase* scenarioStore() {
  struct Store {
    MainThreadQueue queue;
    StderrLog log;
    SystemClock clock;
    std::unique_ptr<TreeDatabase> db;
  };
  static const std::unique_ptr<Store> store = []() -> std::unique_ptr<Store> {
    const char* url = std::getenv("QUORVALLE_SCENARIO_STORE");
    const char* identity = std::getenv("QUORVALLE_SCENARIO_STORE_IDENTITY");
    if (!url || !identity) return nullptr;
    const auto endpoints = parseServiceUrl(url);
    if (!endpoints) return nullptr;
    auto s = std::make_unique<Store>();
    ServiceTreeOptions options;
    options.endpoints = *endpoints;
    options.identityFile = identity;
    s->db = std::make_unique<ServiceTreeDatabase>(options, s->queue, s->log, s->clock);
    return s;
  }();
  return store ? store->db.get() : nullptr;
}

// The shared-state fields a scenario may read, by the names the code gives them. Kept to the few
// that scenarios check; add a line here to read another.
using Field = std::function<std::string(const core::SharedState&)>;
const std::map<std::string, Field, std::less<>>& fields() {
  static const std::map<std::string, Field, std::less<>> table = {
      {"totalCoins", [](const core::SharedState& s) { return said(s.totalCoins); }},
      {"displayname", [](const core::SharedState& s) { return said(s.displayname); }},
      {"letterLevel", [](const core::SharedState& s) { return said(s.letterLevel); }},
      {"numberLevel", [](const core::SharedState& s) { return said(s.numberLevel); }},
      {"conundrumLevel", [](const core::SharedState& s) { return said(s.conundrumLevel); }},
      {"timeLimit", [](const core::SharedState& s) { return said(s.timeLimit); }},
      {"timerText", [](const core::SharedState& s) { return said(s.timerText); }},
      {"noTimeLimits", [](const core::SharedState& s) { return said(s.noTimeLimits); }},
      {"freePlay", [](const core::SharedState& s) { return said(s.freePlay()); }},
      {"comboMatch", [](const core::SharedState& s) { return said(s.comboMatch); }},
      {"playingPostedLetterGames", [](const core::SharedState& s) { return said(s.postedGamePlayed() == Game::letters); }},
      {"playingPostedNumberGames", [](const core::SharedState& s) { return said(s.postedGamePlayed() == Game::numbers); }},
      {"leaderboardToView", [](const core::SharedState& s) { return s.leaderboardToView; }},
      {"comboRound", [](const core::SharedState& s) { return said(s.comboRound); }},
      {"yourScore", [](const core::SharedState& s) { return said(s.yourScore); }},
      {"deviceScore", [](const core::SharedState& s) { return said(s.deviceScore); }},
      {"playingMultiplayer", [](const core::SharedState& s) { return said(s.playingMultiplayer()); }},
      {"playerOne", [](const core::SharedState& s) { return said(s.playerOne); }},
      {"gameReference", [](const core::SharedState& s) { return said(s.gameReference); }},
      {"yourGameScore", [](const core::SharedState& s) { return said(s.yourGameScore); }},
      {"opponentGameScore", [](const core::SharedState& s) { return said(s.opponentGameScore); }},
  };
  return table;
}

class GameReadings final : public engine::ScenarioReadings {
 public:
  explicit GameReadings(engine::Device& device) : device_(device) {}

  std::optional<std::string> stateField(std::string_view name) override {
    auto it = fields().find(name);
    // No value means that the name isn't in the table; a known field that is unset still gives
    // text, such as "(none)".
    if (it == fields().end()) return std::nullopt;
    return it->second(device_.get<core::SharedState>());
  }

  std::vector<std::string> stateFieldNames() const override {
    std::vector<std::string> names;
    // The map keeps its keys sorted, so the names come out in that order whatever the order of the
    // table's lines: comboMatch before comboRound, for example.
    for (auto& [name, read] : fields()) names.push_back(name);
    return names;
  }

  // Makes an asynchronous read look synchronous by waiting on the calling thread. No value comes
  // back when the read fails or no answer arrives in time.
  std::optional<std::string> dbValue(std::string_view path) override {
    auto& db = device_.get<TreeDatabase>();
    // Writes of the game settle first, then the read's answer is run from the main-thread queue.
    constexpr auto kWait = std::chrono::seconds(5);
    db.settle(kWait);
    std::optional<std::string> value;
    bool answered = false;
    db.reference(path).read([&](const ReadResult& r) {
      // Set for a failed read too, so the loop below stops at once instead of waiting out its
      // time.
      answered = true;
      if (r) value = r->text();
    });
    db.settle(kWait);
    // The caller occupies the main thread, so nobody else would run the queued answer; drain does
    // it here. A hundred rounds of up to 50 ms bound the wait at about five seconds, and the inner
    // check skips the pause once the answer is in.
    for (int i = 0; i < 100 && !answered; ++i) {
      device_.mainThread().drain();
      if (!answered) device_.mainThread().waitForPending(std::chrono::milliseconds(50));
    }
    return value;
  }

  bool setDbValue(std::string_view path, std::string_view value) override {
    TreeDatabase* store = scenarioStore();
    auto& db = store ? *store : device_.get<TreeDatabase>();
    db.reference(path).setValue(TreeValue::text(value));
    return db.settle(std::chrono::seconds(5));
  }

  // Events come back in the order of the file's lines. If the file doesn't exist yet, the first
  // getline fails and the list is empty.
  std::vector<std::string> analyticsEvents() override {
    std::vector<std::string> events;
    std::ifstream in(device_.dataDir() / "analytics.jsonl");
    std::string line;
    // One JSON object a line, written by FileAnalytics: {"time":...,"event":...,"content":"NAME"}.
    constexpr std::string_view kContent = "\"content\":\"";
    while (std::getline(in, line)) {
      auto at = line.find(kContent);
      if (at == std::string::npos) continue;
      std::string content;
      // Copies up to the first quote that isn't escaped. A backslash is dropped and the character
      // after it kept, so odd \"name\" in the file becomes odd "name", and an escaped quote
      // doesn't end the value early.
      for (size_t i = at + kContent.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        content += line[i];
      }
      events.push_back(content);
    }
    return events;
  }

  std::optional<std::vector<std::string>> openedAddresses() override {
    auto* recorded = dynamic_cast<RecordingUrlOpener*>(device_.find<UrlOpener>());
    if (!recorded) return std::nullopt;
    return recorded->opened();
  }

  bool receiveLink(std::string_view link) override { return device_.get<DeepLinks>().receive(link); }

  bool awaitAnswers() override {
    // The readiness check asks the database on its own thread; its answer comes first.
    if (auto* probe = device_.find<std::shared_ptr<ServiceProbe>>()) (*probe)->waitForChecks();
    // Far past the client's own time-outs, which end every wait for a silent server sooner.
    return device_.get<TreeDatabase>().awaitAnswers(std::chrono::seconds(60));
  }

 private:
  engine::Device& device_;
};

}  // namespace

void provideScenarioReadings(engine::Device& device) {
  // The readings keep a reference to the device that holds them, so they must not be used after it
  // is gone.
  device.provide<engine::ScenarioReadings>(std::make_unique<GameReadings>(device));
}

}  // namespace quorvalle::app
