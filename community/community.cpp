#include "community/community.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <utility>
#include <vector>

#include "community/formats.h"
#include "platform/treedb/tree_keys.h"

namespace quorvalle::community {

namespace {

constexpr size_t kChallengeSlots = 14;
// Counts raw database nodes, not readable records: publishPostedGames marks for deletion whatever
// lies beyond this many newest games.
constexpr size_t kKeptPostedGames = 50;

// Indexed by DailyKind cast to a number, so the order here must follow that enum; a new kind needs
// its text at the matching place.
constexpr const char* kAlreadyPlayed[] = {
    "You have already played today's letters challenge. Game resets at 00:00 GMT.",
    "You have already played today's advanced letters challenge. Game resets at 00:00 GMT.",
    "You have already played today's number challenge. Game resets at 00:00 GMT.",
    "You have already played today's advanced number challenge. Game resets at 00:00 GMT.",
    "You have already played today's Supreme number challenge. Game resets at 00:00 GMT.",
    "You have already played today's advanced Supreme number challenge. Game resets at 00:00 GMT.",
    "You have already played today's combo challenge. Game resets at 00:00 GMT.",
    "You have already played today's advanced combo challenge. Game resets at 00:00 GMT.",
};

constexpr const char* kTopFiveRewarded =
    "Congratulations you ranked in the top 5 for yesterdays combo challenge and have received 50 "
    "coins!";
constexpr const char* kTopFiveRewardedAdvanced =
    "Congratulations you ranked in the top 5 for yesterdays advanced combo challenge and have "
    "received 50 coins!";
constexpr const char* kTopFiveInfo =
    "If you rank in the top 5 for the previous days' combo challenge you will receive 50 coins "
    "when you play "
    "the following day!";
constexpr int kTopFiveCoins = 50;

// The name becomes part of database keys in most posts, so a name with a forbidden character is
// refused before a path is built from it.
bool canPost(const Player& p) {
  return isNamedPlayer(p.displayname) && !hasForbiddenCharacter(p.displayname);
}

// The days of the window a read shows, seen on day `today`: today and the six before it, this
// year's only (last year's days are old days, never this week's).
std::vector<int> windowDays(int today) {
  std::vector<int> days;
  for (int day = today; day >= 1 && placeDay(today, dayKey(day)).age == DayPlace::Age::kInWindow; --day)
    days.push_back(day);
  return days;
}

// How long the queued work of the reads may run in one frame, so the menu keeps its frame rate
// while a week of boards is ranked. One piece (one day, one board) always runs.
constexpr auto kWorkPerFrame = std::chrono::milliseconds(4);

}  // namespace

std::string& Caches::bestWeekly(Challenge kind) {
  return const_cast<std::string&>(std::as_const(*this).bestWeekly(kind));
}

const std::string& Caches::bestWeekly(Challenge kind) const {
  switch (kind) {
    case Challenge::letters:
      return bestWeeklyLetterChallengePlayer;
    case Challenge::advancedLetters:
      return bestWeeklyAdvancedLetterChallengePlayer;
    case Challenge::numbers:
      return bestWeeklyNumberChallengePlayer;
    case Challenge::advancedNumbers:
      return bestWeeklyAdvancedNumberChallengePlayer;
    case Challenge::supremeNumbers:
      return bestWeeklySupremeNumberChallengePlayer;
    case Challenge::advancedSupremeNumbers:
    case Challenge::combo:
    case Challenge::advancedCombo:
      break;
  }
  assert(hasDayGame(kind) && "the combo challenges have no weekly best");
  return bestWeeklyAdvancedSupremeNumberChallengePlayer;
}

TextList& Caches::hallOfFame(Game game) {
  return const_cast<TextList&>(std::as_const(*this).hallOfFame(game));
}

const TextList& Caches::hallOfFame(Game game) const {
  assert(hasHallOfFame(game) && "a game without a hall of fame?");
  switch (game) {
    case Game::letters:
      return hallOfFameLetters;
    case Game::numbers:
      return hallOfFameNumbers;
    default:
      return hallOfFameConundrum;
  }
}

SlotLists& Caches::percentages(Game type) {
  switch (type) {
    case Game::letters:
      return letterspercentageData;
    case Game::numbers:
      return numberspercentageData;
    case Game::conundrum:
      return conundrumpercentageData;
    case Game::wordMix:
      return wordmixpercentageData;
    case Game::combo:
      break;
  }
  return combopercentageData;
}

std::optional<std::vector<lettersModel>>& lettersChallengeCache(Caches& caches,
                                                                Challenge kind) {
  return kind == Challenge::advancedLetters ? caches.advancedLetterChallengeData
                                                 : caches.letterChallengeData;
}

std::optional<std::vector<numbersModel>>& numbersChallengeCache(Caches& caches,
                                                                Challenge kind) {
  switch (kind) {
    case Challenge::advancedNumbers:
      return caches.advancedNumberChallengeData;
    case Challenge::supremeNumbers:
      return caches.supremeNumberChallengeData;
    case Challenge::advancedSupremeNumbers:
      return caches.advancedSupremeNumberChallengeData;
    default:
      return caches.numberChallengeData;
  }
}

const std::optional<std::vector<lettersModel>>& lettersChallengeCache(const Caches& caches,
                                                                      Challenge kind) {
  return lettersChallengeCache(const_cast<Caches&>(caches), kind);
}

const std::optional<std::vector<numbersModel>>& numbersChallengeCache(const Caches& caches,
                                                                      Challenge kind) {
  return numbersChallengeCache(const_cast<Caches&>(caches), kind);
}

std::optional<std::string> alreadyPlayedMessage(Challenge kind, int lastPlayedDay, int dayOfYear,
                                                int lastPlayedYear, int year) {
  if (lastPlayedDay != dayOfYear) return std::nullopt;
  if (lastPlayedYear != 0 && year != 0 && lastPlayedYear != year) return std::nullopt;
  return std::string(kAlreadyPlayed[size_t(kind)]);
}

TopFiveOutcome comboTopFiveReward(bool advanced, const Caches& caches, std::string_view playerKey,
                                  int lastPlayedDay, int rewardDay, int dayOfYear,
                                  int lastPlayedYear, int year) {
  TopFiveOutcome out;
  out.rewardDay = rewardDay;
  if (!(advanced ? caches.updatedYesterdaysAdvancedPlayers : caches.updatedYesterdaysPlayers))
    return out;
  bool ranked = false;
  const SlotLists& board = caches.combo(advanced);
  if (board.size() > 1 && board[1]) {
    const TextList& yesterday = *board[1];
    for (size_t i = 0; i < std::min<size_t>(5, yesterday.size()); ++i) {
      const std::optional<std::string_view> key = comboEntryKey(yesterday[i]);
      if (key && *key == playerKey) ranked = true;
    }
  }
  if (auto message = alreadyPlayedMessage(advanced ? Challenge::advancedCombo : Challenge::combo,
                                          lastPlayedDay, dayOfYear, lastPlayedYear, year)) {
    out.step = TopFiveOutcome::Step::kAlreadyPlayed;
    out.message = std::move(*message);
    return out;
  }
  if (ranked && rewardDay != dayOfYear) {
    out.step = TopFiveOutcome::Step::kRewarded;
    out.message = advanced ? kTopFiveRewardedAdvanced : kTopFiveRewarded;
    out.coins = kTopFiveCoins;
    out.rewardDay = dayOfYear;
    return out;
  }
  out.step = TopFiveOutcome::Step::kNoReward;
  out.message = kTopFiveInfo;
  return out;
}

// ---- Community -------------------------------------------------------------------------------

Community::Community(CommunityServices services, Caches& caches, std::function<Player()> player)
    : services_(std::move(services)),
      nodes_(services_.base),
      caches_(caches),
      player_(std::move(player)) {}

// Destroying the object lets go of alive_, which expires the weak tokens held by reads and pumps
// still under way.
Community::~Community() = default;

// An unset or empty administrator name matches nobody; without the empty test, a player whose
// display name is empty would count as administrator. The name is asked for at each call, so a
// change of player takes effect at once.
bool Community::isAdministrator() const {
  return services_.administratorName && !services_.administratorName->empty() &&
         *services_.administratorName == player_().displayname;
}

template <class Continue>
void Community::issueRead(const DatabaseReference& ref, Continue&& done) {
  ++pending_;
  ref.read([this, alive = std::weak_ptr<int>(alive_),
            done = std::forward<Continue>(done)](const ReadResult& result) {
    if (alive.expired()) return;
    --pending_;
    if (!result) return;  // a failed read changes nothing
    done(*result);
    delivered();
  });
}

void Community::issueReads(std::vector<DatabaseReference> refs,
                           std::function<void(const std::vector<TreeSnapshot>&)> done) {
  struct Gathered {
    std::vector<std::optional<TreeSnapshot>> found;
    size_t waiting = 0;
    bool failed = false;
    std::function<void(const std::vector<TreeSnapshot>&)> done;
  };
  if (refs.empty()) {
    done({});
    delivered();
    return;
  }
  auto gathered = std::make_shared<Gathered>();
  gathered->found.resize(refs.size());
  gathered->waiting = refs.size();
  gathered->done = std::move(done);
  ++pending_;
  for (size_t i = 0; i < refs.size(); ++i) {
    refs[i].read([this, alive = std::weak_ptr<int>(alive_), gathered, i](const ReadResult& result) {
      if (alive.expired()) return;
      if (result)
        gathered->found[i] = *result;
      else
        gathered->failed = true;
      if (--gathered->waiting > 0) return;
      --pending_;
      if (gathered->failed) return;  // one failed: as if the whole read had
      std::vector<TreeSnapshot> all;
      all.reserve(gathered->found.size());
      for (std::optional<TreeSnapshot>& node : gathered->found) all.push_back(std::move(*node));
      gathered->done(all);
      delivered();
    });
  }
}

void Community::delivered() const {
  if (services_.delivered) services_.delivered();
}

// Queues work in first-in, first-out order and keeps at most one pump posted. pump takes the front
// piece without testing for an empty queue, so a second pump posted for the same work could find
// nothing there.
void Community::schedule(std::function<void()> work) {
  work_.push_back(std::move(work));
  if (pumpPosted_) return;
  pumpPosted_ = true;
  services_.queue.post([this, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) pump();
  });
}

void Community::pump() {
  pumpPosted_ = false;
  const auto start = std::chrono::steady_clock::now();
  do {
    std::function<void()> work = std::move(work_.front());
    work_.pop_front();
    work();
  } while (!work_.empty() && std::chrono::steady_clock::now() - start < kWorkPerFrame);
  delivered();
  if (!work_.empty() && !pumpPosted_) {
    pumpPosted_ = true;
    services_.queue.post([this, alive = std::weak_ptr<int>(alive_)] {
      if (!alive.expired()) pump();
    });
  }
}

void Community::writePlaceholders() {
  const auto fill = [](auto& cache, auto record) {
    if (!cache) cache.emplace(kChallengeSlots, record);
  };
  fill(caches_.letterChallengeData, placeholderRecord<lettersModel>());
  fill(caches_.advancedLetterChallengeData, placeholderRecord<lettersModel>());
  fill(caches_.numberChallengeData, placeholderRecord<numbersModel>());
  fill(caches_.advancedNumberChallengeData, placeholderRecord<numbersModel>());
  fill(caches_.supremeNumberChallengeData, placeholderRecord<numbersModel>());
  fill(caches_.advancedSupremeNumberChallengeData, placeholderRecord<numbersModel>());
  caches_.comboData.assign(7, TextList{kNoPlayersYet});
  caches_.advancedComboData.assign(7, TextList{kNoPlayersYet});
  delivered();
}

void Community::startUpFetch() {
  if (player_().displayname == "notoleaderboards") return;
  getCurrentLetterChallengeGames();
  getCurrentNumberChallengeGames();
  getCurrentSupremeNumberChallengeGames();
  getCurrentComboChallengeGames();
  getCurrentAdvancedComboChallengeGames();
  getCurrentBadges();
  getPercentage();
  readHallOfFame(Game::letters);
  readHallOfFame(Game::numbers);
  readHallOfFame(Game::conundrum);
  getCurrentLetterGames();
  getCurrentNumberGames();
}

// ---- daily challenges ------------------------------------------------------------------------

// Each day of the window is a read of its own: a node the server keeps a copy of while nothing
// changes in it, so the entries posted to today's day drop today's copy only, and the closed days
// are served from theirs until the week moves on.
void Community::readChallengeDays(Challenge kind) {
  readWindowDays(
      nodes_.challengeRoot(kind), [this, kind](int day) { return nodes_.challengeDay(kind, day); },
      [this, kind](const TreeSnapshot& day, int today, int year, bool admin) {
        takeChallengeDay(kind, day, today, year, admin);
      },
      [this, kind] { schedule([this, kind] { readWeeklyBest(kind); }); });
}

void Community::readWindowDays(const DatabaseReference& root, const std::function<DatabaseReference(int)>& dayAt,
                               TakeDay take, std::function<void()> then) {
  auto takeAll = [this, take = std::move(take), then = std::move(then)](const std::vector<TreeSnapshot>& days,
                                                                        bool admin) {
    const int today = player_().dayOfYear;
    const int year = yearOfDay(today, services_.clock.now());
    for (const TreeSnapshot& day : days)
      if (day.exists()) take(day, today, year, admin);
    if (then) then();
  };
  if (isAdministrator()) {
    issueRead(root, [takeAll](const TreeSnapshot& whole) { takeAll(whole.children(), true); });
    return;
  }
  std::vector<DatabaseReference> days;
  for (int day : windowDays(player_().dayOfYear)) days.push_back(dayAt(day));
  issueReads(std::move(days), [takeAll](const std::vector<TreeSnapshot>& read) { takeAll(read, false); });
}

void Community::takeChallengeDay(Challenge kind, const TreeSnapshot& day, int today, int year,
                                 bool admin) {
  DayPlace place = placeDay(today, day.key());
  // A day of this number from another year is an old day.
  if (place.age == DayPlace::Age::kInWindow &&
      markedOtherYear(readYearMarker(day.child("year")), year))
    place = {DayPlace::Age::kOld, -1};
  if (place.age == DayPlace::Age::kOld && admin)
    nodes_.challengeRoot(kind).child(day.key()).removeValue();
  if (place.age != DayPlace::Age::kInWindow) return;
  // Each day is ranked in a piece of work of its own and placed in its slot whole.
  schedule([this, kind, day, slot = size_t(place.slot)] {
    const Culture& culture = services_.culture;
    if (challengeGame(kind) == Game::letters) {
      auto& cache = lettersChallengeCache(caches_, kind);
      if (!cache || slot >= cache->size()) return;  // no arrays yet: nothing to fill
      if (auto record = readLettersChallengeDay(day, culture))
        (*cache)[slot] = std::move(*record);
    } else {
      auto& cache = numbersChallengeCache(caches_, kind);
      if (!cache || slot >= cache->size()) return;
      if (auto record = readNumbersChallengeDay(day, culture))
        (*cache)[slot] = std::move(*record);
    }
  });
}

// A post the database refused shows the player nothing; the log says what was lost.
WriteDone Community::refusalLogged(std::string what) {
  return [this, alive = std::weak_ptr<int>(alive_), what = std::move(what)](bool stored) {
    if (!stored && !alive.expired()) services_.log.error("community: " + what + " was not kept: the database refused it");
  };
}

// A week without a best, or one holding something other than a text, has the placeholder.
std::string Community::weeklyBestOf(const TreeSnapshot& best) {
  return best.exists() && !best.hasChildren() ? best.text() : std::string(kWeeklyBestPlaceholder);
}

void Community::readWeeklyBest(Challenge kind) {
  const std::string week = weekOfYearKey(services_.culture, services_.clock.now());
  issueRead(nodes_.weeklyBest(kind, week), [this, kind, week](const TreeSnapshot& best) {
    caches_.bestWeekly(kind) = weeklyBestOf(best);
    caches_.bestWeeklyReadForWeek[size_t(kind)] = week;
  });
}

// ---- posted games ----------------------------------------------------------------------------

void Community::readPostedGames(Game kind) { readPostedGames(kind, nullptr); }

void Community::readPostedGamesForTable(Game kind, std::function<void()> arrived) {
  readPostedGames(kind, std::move(arrived));
}

void Community::readPostedGames(Game kind, std::function<void()> arrived) {
  issueRead(nodes_.postedRoot(kind), [this, kind, arrived](const TreeSnapshot& root) {
    schedule([this, kind, root, arrived] { publishPostedGames(kind, root, arrived); });
  });
}

void Community::publishPostedGames(Game kind, const TreeSnapshot& root,
                                   const std::function<void()>& arrived) {
  {
    const std::vector<TreeSnapshot> games = root.children();
    TextList toDelete;
    if (isAdministrator() && games.size() > kKeptPostedGames) {
      for (size_t i = 0; i < games.size() - kKeptPostedGames; ++i)
        toDelete.push_back(games[i].key());
    }
    const Player p = player_();
    if (kind == Game::letters) {
      std::vector<lettersModel> list;
      list.reserve(games.size());
      for (const TreeSnapshot& game : games)
        if (auto record = readPostedLettersGame(game)) list.push_back(std::move(*record));
      caches_.gamestoDelete = std::move(toDelete);
      caches_.letterData = std::move(list);
    } else {
      std::vector<numbersModel> list;
      list.reserve(games.size());
      for (const TreeSnapshot& game : games)
        if (auto record = readPostedNumbersGame(game)) list.push_back(std::move(*record));
      caches_.numbergamestoDelete = std::move(toDelete);
      caches_.numberData = std::move(list);
    }
    if (arrived && p.postedGamePlayed == kind) arrived();
  }
}

void Community::readPostedGame(Game kind, const std::string& gameid) {
  issueRead(nodes_.postedGame(kind, gameid), [this, kind, gameid](const TreeSnapshot& game) {
    const auto replace = [&](auto& list, auto record) {
      if (!record || !list) return;
      for (auto& held : *list)
        if (held.gameid == gameid) held = std::move(*record);
    };
    if (kind == Game::letters)
      replace(caches_.letterData, readPostedLettersGame(game));
    else
      replace(caches_.numberData, readPostedNumbersGame(game));
  });
}

// ---- boards ----------------------------------------------------------------------------------

void Community::removeOtherDays(const DatabaseReference& root) {
  // Removes every day but the current one, with no window as the challenges have; callers limit
  // this to the administrator. The day is taken at delivery, so a read that crosses midnight keeps
  // the new day.
  issueRead(root, [this, root](const TreeSnapshot& days) {
    const std::string today = dayKey(player_().dayOfYear);
    for (const TreeSnapshot& day : days.children())
      if (day.key() != today) root.child(day.key()).removeValue();
  });
}

void Community::readThisYearsDay(const DatabaseReference& marker, const DatabaseReference& day,
                                 std::function<void(std::optional<TreeSnapshot>)> done) {
  const int year = yearOfDay(player_().dayOfYear, services_.clock.now());
  // Both reads at once; the answer when both are in (either failing: nothing).
  struct Both {
    std::optional<TreeSnapshot> marker, day;
    std::function<void(std::optional<TreeSnapshot>)> done;
  };
  auto both = std::make_shared<Both>();
  both->done = std::move(done);
  const auto settle = [both, year] {
    if (!both->marker || !both->day) return;
    if (markedOtherYear(readYearMarker(*both->marker), year))
      both->done(std::nullopt);
    else
      both->done(std::move(*both->day));
  };
  issueRead(marker, [both, settle](const TreeSnapshot& found) {
    both->marker = found;
    settle();
  });
  issueRead(day, [both, settle](const TreeSnapshot& node) {
    both->day = node;
    settle();
  });
}

void Community::getCurrentBadges() {
  const int today = player_().dayOfYear;
  readThisYearsDay(nodes_.badgesDayYear(today), nodes_.badgesDay(today),
                   [this](std::optional<TreeSnapshot> day) {
                     // Last year's day of this number: nobody has a badge today yet.
                     if (!day) {
                       caches_.badgesData.clear();
                       return;
                     }
                     schedule([this, day = std::move(*day)] {
                       caches_.badgesData = readBoard(day, services_.culture, BoardKind::kBadges);
                     });
                   });
  if (isAdministrator()) removeOtherDays(nodes_.badgesRoot());
}

void Community::getPercentage() {
  const int today = player_().dayOfYear;
  readThisYearsDay(nodes_.percentageDayYear(today), nodes_.percentageDay(today),
                   [this](std::optional<TreeSnapshot> found) {
    if (!found) return;  // last year's day of this number: like a day without a node
    const TreeSnapshot& day = *found;
    for (const TreeSnapshot& typeNode : day.children()) {
      const std::optional<int> type = parseCount(typeNode.key());
      if (!type || *type > 4) continue;
      const size_t levels = caches_.percentages(Game(*type)).size();
      for (size_t level = 0; level < levels; ++level) {
        TreeSnapshot levelNode = typeNode.child(std::to_string(level));
        if (!levelNode.hasChildren()) continue;
        schedule([this, type = Game(*type), level, levelNode] {
          caches_.percentages(type)[level] = readBoard(levelNode, services_.culture, BoardKind::kPercentage);
        });
      }
    }
  });
  if (isAdministrator()) removeOtherDays(nodes_.percentageRoot());
}

// As the challenges' days, each day of a board's window is a read of its own, so today's entries
// leave the closed days kept on the server; the administrator reads the root whole.
void Community::readComboBoards(bool advanced) {
  // The days' years first, then the days.
  issueRead(nodes_.comboYears(advanced), [this, advanced](const TreeSnapshot& years) {
    readWindowDays(
        nodes_.comboRoot(advanced), [this, advanced](int day) { return nodes_.comboDay(advanced, day); },
        [this, advanced, years](const TreeSnapshot& day, int today, int year, bool admin) {
          takeComboDay(advanced, day, years, today, year, admin);
        },
        nullptr);
  });
}

void Community::takeComboDay(bool advanced, const TreeSnapshot& day, const TreeSnapshot& years,
                             int today, int year, bool admin) {
  DayPlace place = placeDay(today, day.key());
  if (place.age == DayPlace::Age::kInWindow &&
      markedOtherYear(readYearMarker(years.child(day.key())), year))
    place = {DayPlace::Age::kOld, -1};
  if (place.age == DayPlace::Age::kInWindow) {
    schedule([this, advanced, day, slot = size_t(place.slot)] {
      SlotLists& board = caches_.combo(advanced);
      if (slot < board.size()) board[slot] = readBoard(day, services_.culture, BoardKind::kCombo);
    });
  } else if (place.age == DayPlace::Age::kOld && admin)
    nodes_.comboRoot(advanced).child(day.key()).removeValue();
}

void Community::readYesterdaysComboBoard(bool advanced) {
  const int yesterday = player_().dayOfYear - 1;
  const auto publish = [this, advanced](TextList list) {
    SlotLists& board = caches_.combo(advanced);
    if (board.size() < 2) board.resize(7);
    board[1] = std::move(list);
    (advanced ? caches_.updatedYesterdaysAdvancedPlayers : caches_.updatedYesterdaysPlayers) = true;
  };
  if (yesterday < 1) {
    // The first day of the year: yesterday's board was last year's, which is never shown.
    publish({});
    delivered();
    return;
  }
  readThisYearsDay(nodes_.comboDayYear(advanced, yesterday), nodes_.comboDay(advanced, yesterday),
                   [this, publish](std::optional<TreeSnapshot> day) {
                     // Yesterday's number of last year: nobody ranked yesterday.
                     if (!day) return publish({});
                     schedule([this, publish, day = std::move(*day)] {
                       publish(readBoard(day, services_.culture, BoardKind::kCombo));
                     });
                   });
}

void Community::readHallOfFame(Game kind) {
  issueRead(nodes_.hallOfFame(kind), [this, kind](const TreeSnapshot& node) {
    caches_.hallOfFame(kind) = community::readHallOfFame(node);
  });
}

void Community::attachComboListener(bool advanced) {
  ComboWatch& watch = comboWatch_[advanced ? 1 : 0];
  const int today = player_().dayOfYear;
  if (watch.handle.attached() && watch.day == today) return;
  const int year = yearOfDay(today, services_.clock.now());
  watch.yearKnown = false;
  watch.otherYear = false;
  watch.waiting.clear();
  // The day's year decides whether its entries are today's: until it is known they wait; while
  // it is another year's they are last year's and left out; when a first entry of this year
  // claims the day, last year's are gone and this year's follow.
  watch.yearHandle = nodes_.comboDayYear(advanced, today)
                         .onValueChanged([this, advanced, year](const TreeSnapshot& marker) {
                           ComboWatch& w = comboWatch_[advanced ? 1 : 0];
                           const bool other = markedOtherYear(readYearMarker(marker), year);
                           if (w.yearKnown && w.otherYear && !other) {
                             SlotLists& board = caches_.combo(advanced);
                             if (board.empty()) board.resize(7);
                             board[0] = TextList{};
                           }
                           w.yearKnown = true;
                           w.otherYear = other;
                           std::vector<TreeSnapshot> waiting = std::move(w.waiting);
                           w.waiting.clear();
                           if (!other)
                             for (const TreeSnapshot& child : waiting) handleComboChild(advanced, child);
                           delivered();
                         });
  watch.handle =
      nodes_.comboDay(advanced, today).onChildAdded([this, advanced](const TreeSnapshot& child) {
        ComboWatch& w = comboWatch_[advanced ? 1 : 0];
        if (!w.yearKnown) {
          w.waiting.push_back(child);
        } else if (!w.otherYear) {
          handleComboChild(advanced, child);
          delivered();
        }
      });
  watch.day = today;
}

void Community::detachComboListener(bool advanced) {
  ComboWatch& watch = comboWatch_[advanced ? 1 : 0];
  watch.handle.detach();
  watch.yearHandle.detach();
  watch.waiting.clear();
}

bool Community::comboListenerAttached(bool advanced) const {
  return comboWatch_[advanced ? 1 : 0].handle.attached();
}

void Community::handleComboChild(bool advanced, const TreeSnapshot& child) {
  if (child.hasChildren() || !wellFormedBoardValue(child.text(), BoardKind::kCombo)) return;
  const std::string entry = scoreEntry(child.text(), child.key());
  SlotLists& board = caches_.combo(advanced);
  if (board.empty()) board.resize(7);
  TextList list = board[0].value_or(TextList{});
  if (std::find(list.begin(), list.end(), entry) != list.end()) return;
  // The placeholder only stands in for an empty day: the first real entry takes its place.
  std::erase(list, std::string(kNoPlayersYet));
  list.push_back(entry);
  rankByCulture(list, services_.culture);
  board[0] = std::move(list);
}

// ---- posts -----------------------------------------------------------------------------------

std::string Community::postGame(Game kind, const TextList& submitted, const std::string& line) {
  const Player p = player_();
  if (!canPost(p)) return {};
  readPostedGames(kind);
  const DatabaseReference game = nodes_.postedRoot(kind).push();
  game.setValue(postedGameValue(kind, {line}, submitted, {p.displayname}), refusalLogged("the posted game"));
  return game.key();
}

bool Community::postGameResult(Game kind, const std::string& gameid, const TextList& submitted,
                               const std::string& line) {
  const Player p = player_();
  if (!canPost(p)) return false;
  // The game's players and its first n lines (n players), from a record.
  struct Played {
    TextList players, lines;
  };
  const auto played = [](const auto& game) {
    const size_t n = std::min(game.players.size(), game.words.size());
    return Played{game.players,
                  TextList(game.words.begin(), game.words.begin() + std::ptrdiff_t(n))};
  };
  const auto cachedCopy = [&](const auto& list) -> std::optional<Played> {
    if (!list) return std::nullopt;
    for (const auto& game : *list)
      if (game.gameid == gameid) return played(game);
    return std::nullopt;
  };
  std::optional<Played> cached =
      kind == Game::letters ? cachedCopy(caches_.letterData) : cachedCopy(caches_.numberData);
  if (!cached) return false;

  // The copy in the list may be minutes old, and others may be adding their results this very
  // moment: the line is added to the game as the database holds it, in one atomic update that
  // runs again on the game others wrote meanwhile. (Culture is thread-safe: the update's change
  // may run on the database's thread.)
  ++pending_;
  const Culture& culture = services_.culture;
  nodes_.postedGame(kind, gameid)
      .update(
          [kind, submitted, line, name = p.displayname, base = std::move(*cached), played,
           &culture](const TreeSnapshot& now) -> std::optional<TreeValue> {
            if (!now.exists()) return std::nullopt;  // removed meanwhile: nothing to add to
            Played game = base;
            if (kind == Game::letters) {
              if (auto fresh = readPostedLettersGame(now)) game = played(*fresh);
            } else if (auto fresh = readPostedNumbersGame(now)) {
              game = played(*fresh);
            }
            game.players.push_back(name);
            game.lines.push_back(line);
            if (kind == Game::letters)
              rankByCulture(game.lines, culture);
            else
              rankNaturally(game.lines, culture);
            return postedGameValue(kind, game.lines, submitted, game.players);
          },
          [this, alive = std::weak_ptr<int>(alive_), kind, gameid](const UpdateResult& result) {
            if (alive.expired()) return;
            --pending_;
            if (!result.stored) {
              services_.log.error("community: the result posted to game " + gameid + " was not kept");
              return;
            }
            // The player's own line reaches the record in the list (the results scene shows it).
            readPostedGame(kind, gameid);
          });
  return true;
}

int Community::postChallengeResult(Challenge kind, const TextList& submitted,
                                   const std::string& line, int yourScore, int previousWeeklyTotal,
                                   int lastPlayedDay) {
  const Player p = player_();
  const UtcTime now = services_.clock.now();
  const int total =
      weeklyChallengeTotal(previousWeeklyTotal, lastPlayedDay, yourScore, services_.culture, now);
  if (!canPost(p)) return total;
  // The day's letters or numbers, the player's line and the day's year, in one change of the day:
  // a day of this number from another year is replaced whole, its old players with it.
  const std::string year = std::to_string(yearOfDay(p.dayOfYear, now));
  const DatabaseReference day = nodes_.challengeDay(kind, p.dayOfYear);
  const std::string submittedKey = nodes_.challengeSubmitted(kind, p.dayOfYear).key();
  const std::string lineKey = nodes_.challengePlayer(kind, p.dayOfYear, p.displayname, p.localeVal).key();
  const std::string yearKey = nodes_.challengeDayYear(kind, p.dayOfYear).key();
  ++pending_;
  day.update(
      [=](const TreeSnapshot& held) -> std::optional<TreeValue> {
        const bool keep = !readYearMarker(held.child(yearKey)).has_value() ||
                          *readYearMarker(held.child(yearKey)) == year;
        TreeValue value = keep ? valueOf(held) : TreeValue();
        TreeValue players = keep ? valueOf(held.child("players")) : TreeValue();
        players.with(lineKey, TreeValue::text(line));
        value.with(submittedKey, TreeValue::textList(submitted))
            .with("players", std::move(players))
            .with(yearKey, TreeValue::text(year));
        return value;
      },
      [this, alive = std::weak_ptr<int>(alive_), kind](const UpdateResult& result) {
        if (alive.expired()) return;
        --pending_;
        if (!result.stored) services_.log.error("community: the daily challenge result was not kept");
        // Read once the line is in, so the day's results show it.
        if (challengeGame(kind) == Game::letters) {
          readChallengeDays(Challenge::letters);
          readChallengeDays(Challenge::advancedLetters);
        } else {
          readChallengeDays(kind);
        }
      });

  // Compared with the week's best as the database holds it, not with the copy read earlier:
  // another player may have beaten it since.
  const std::string week = weekOfYearKey(services_.culture, now);
  ++pending_;
  nodes_.weeklyBest(kind, week)
      .update(
          [total, key = playerKey(p.displayname, p.localeVal)](const TreeSnapshot& stored) -> std::optional<TreeValue> {
            auto beaten = beatenWeeklyBest(weeklyBestOf(stored), total, key);
            if (!beaten) return std::nullopt;
            return TreeValue::text(*beaten);
          },
          [this, alive = std::weak_ptr<int>(alive_), kind, week](const UpdateResult& result) {
            if (alive.expired()) return;
            --pending_;
            if (!result.stored) {
              services_.log.error("community: the weekly total was not compared with the week's best");
              return;
            }
            caches_.bestWeekly(kind) = weeklyBestOf(result.value);
            caches_.bestWeeklyReadForWeek[size_t(kind)] = week;
            delivered();
          });
  return total;
}

void Community::addWordToDictionary(const std::string& word) {
  // push makes a new key each time, so the same word sent twice gives two entries.
  nodes_.wordsToAdd().push().setValue(word);
}

void Community::postDayEntry(const DatabaseReference& marker, const DatabaseReference& day,
                             const DatabaseReference& entry, const std::string& value) {
  const int year = yearOfDay(player_().dayOfYear, services_.clock.now());
  ++pending_;
  marker.read([this, alive = std::weak_ptr<int>(alive_), marker, day, entry, value,
               year](const ReadResult& result) {
    if (alive.expired()) return;
    --pending_;
    if (!result) return entry.setValue(value);  // the year unknown: the entry as before the markers
    const std::optional<std::string> found = readYearMarker(*result);
    if (found && !markedOtherYear(found, year)) return entry.setValue(value);
    if (!found) {
      // A day from before the markers reads as this year's.
      marker.setValue(std::to_string(year));
      return entry.setValue(value);
    }
    claimDayForThisYear(marker, day, entry, value, year);
  });
}

// The marker and the day are two top-level nodes, which no one update spans, so the day goes to
// this year in three steps. The day is read first. Then one atomic update of the marker claims the
// day: of all players who found it marked with another year, only the one whose update moves it
// to this year replaces the day; everyone else writes an entry as on any day of this year. Since
// the marker was still last year's after the read, the read holds last year's entries only, and
// the claimer's atomic update of the day removes just those still there unchanged, and adds its
// own: the entries the others wrote meanwhile stay.
// FIXME(an atomic update over two top-level nodes in the tree database, or the day's year kept in
// the day itself once every client reads it there): an entry of this year equal to the same
// player's entry of last year, written between the claim and the claimer's update, is taken for
// last year's; and a claimer gone between the two leaves last year's entries under this year's mark.
void Community::claimDayForThisYear(const DatabaseReference& marker, const DatabaseReference& day,
                                    const DatabaseReference& entry, const std::string& value, int year) {
  ++pending_;
  day.read([this, alive = std::weak_ptr<int>(alive_), marker, day, entry, value,
            year](const ReadResult& lastYears) {
    if (alive.expired()) return;
    --pending_;
    if (!lastYears) {
      services_.log.error("community: the day's first entry of the year was not kept: its day could not be read");
      return;
    }
    // The update's change may run on the database's thread, more than once: the last run decides.
    auto claimed = std::make_shared<std::atomic<bool>>(false);
    ++pending_;
    marker.update(
        [claimed, year](const TreeSnapshot& now) -> std::optional<TreeValue> {
          const std::optional<std::string> found = readYearMarker(now);
          claimed->store(found && markedOtherYear(found, year));
          if (found && !markedOtherYear(found, year)) return std::nullopt;
          return TreeValue::text(std::to_string(year));
        },
        [this, alive = std::weak_ptr<int>(alive_), claimed, day, entry, value,
         lastYears = *lastYears](const UpdateResult& result) {
          if (alive.expired()) return;
          --pending_;
          if (!result.stored) {
            services_.log.error("community: the day's first entry of the year was not kept: its year was not marked");
            return;
          }
          if (!claimed->load()) return entry.setValue(value);  // another player's claim won
          TreePath place(entry.path().begin() + std::ptrdiff_t(day.path().size()), entry.path().end());
          ++pending_;
          day.update(
              [lastYears, place, value](const TreeSnapshot& now) -> std::optional<TreeValue> {
                const NodePtr thisYears = withoutLeavesAlike(now.node(), lastYears.node());
                return valueOf(TreeSnapshot(now.key(), withSubtree(thisYears, place, makeTextNode(value))));
              },
              [this, alive = std::weak_ptr<int>(alive_)](const UpdateResult& written) {
                if (alive.expired()) return;
                --pending_;
                if (!written.stored) services_.log.error("community: the day's first entry of the year was not kept");
              });
        });
  });
}

void Community::postBadges(int totalBadges) {
  const Player p = player_();
  if (!canPost(p)) return;
  const std::string key = playerKey(p.displayname, p.localeVal), value = badgeValue(totalBadges);
  const DatabaseReference entry = nodes_.badgesPlayer(p.dayOfYear, key);
  postDayEntry(nodes_.badgesDayYear(p.dayOfYear), nodes_.badgesDay(p.dayOfYear), entry, value);
}

void Community::postPercentage(Game type, int level, int64_t yourScore,
                               int64_t deviceScore, int64_t wordmixSolved) {
  const Player p = player_();
  if (!canPost(p)) return;
  const int64_t percentage = percentageAgainstDevice(type, yourScore, deviceScore, wordmixSolved);
  const std::string key = playerKey(p.displayname, p.localeVal), value = percentageValue(type, percentage);
  const int slot = percentageLevelSlot(type, level);
  const DatabaseReference entry = nodes_.percentagePlayer(p.dayOfYear, int(type), slot, key);
  postDayEntry(nodes_.percentageDayYear(p.dayOfYear), nodes_.percentageDay(p.dayOfYear), entry, value);
}

void Community::postComboScore(bool advanced, int yourComboScore) {
  const Player p = player_();
  const std::string key = playerKey(p.displayname, p.localeVal), value = comboScoreValue(yourComboScore);
  // The region code is part of the key too: a key the database can't hold writes nothing, not
  // even the day's year.
  if (!canPost(p) || !isValidKey(key)) return;
  const DatabaseReference entry = nodes_.comboPlayer(advanced, p.dayOfYear, key);
  postDayEntry(nodes_.comboDayYear(advanced, p.dayOfYear), nodes_.comboDay(advanced, p.dayOfYear), entry, value);
}

void Community::postHallOfFame(Game kind) {
  const Player p = player_();
  if (hasForbiddenCharacter(p.displayname)) return;
  nodes_.hallOfFamePlayer(kind, playerKey(p.displayname, p.localeVal)).setValue("", refusalLogged("the hall of fame entry"));
}

int Community::removeOldPostedGames() {
  if (!isAdministrator()) return 0;
  int removed = 0;
  const auto removeAll = [&](Game kind, const std::optional<TextList>& keys) {
    if (!keys || keys->empty()) return;
    services_.log.debug("number of games to delete" + std::to_string(keys->size()));
    for (const std::string& key : *keys) {
      services_.log.debug("removing game " + key);
      nodes_.postedGame(kind, key).removeValue();
      ++removed;
    }
  };
  removeAll(Game::letters, caches_.gamestoDelete);
  removeAll(Game::numbers, caches_.numbergamestoDelete);
  return removed;
}

}  // namespace quorvalle::community
