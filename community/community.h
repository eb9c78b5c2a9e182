// Community: the shared half of the game — the reads that fill a device's Caches from the tree
// database, the posts of results, games, boards and weekly bests, the combo boards' live listener,
// the once-a-day rule, the combo top-five reward and the administrator's maintenance.
// One per device, owned beside its Caches, which it fills and must not outlive. Main thread only:
// every read's continuation reaches it there (the database delivers on the main thread); a
// continuation that arrives after the Community is gone does nothing.
//
// A read issues one one-shot read and returns at once. When it delivers, the new values are built
// whole, each then replacing one field or one slot; a failed read changes nothing (placeholders
// stay) and starts nothing that depends on it. Ranking a week of boards takes a while, so that
// work is cut into pieces (a day, a board) that run in later frames through the device's queue,
// a few milliseconds of them per frame, in the order the reads delivered.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "community/caches.h"
#include "community/nodes.h"
#include "platform/clock.h"
#include "platform/culture.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/treedb/tree_database.h"

namespace quorvalle::community {

// What the community needs to know of the player, asked afresh whenever it is needed (a read's
// continuation takes the day of the year when it runs).
struct Player {
  std::string displayname;  // "Anon" until chosen; "notoleaderboards" opted out
  std::string localeVal;    // two-letter region code
  int dayOfYear = 1;        // today's UTC day of the year, as the game holds it
  std::optional<Game> postedGamePlayed;  // the posted games chosen to replay, letters or numbers
};

struct CommunityServices {
  DatabaseReference base;  // the database root in the game; a node of its own in a test
  const Culture& culture;
  const Clock& clock;
  Log& log;
  // The device's main-thread queue: the ranking of what a read delivered is spread over frames.
  MainThreadQueue& queue;
  // The administrator's display name from the configuration; none configured: no maintenance.
  std::optional<std::string> administratorName;
  // Called on the main thread each time delivered values have gone into the caches (a read, a
  // piece of its work, the combo listener, a post's answer): the game raises kCachesFilled.
  std::function<void()> delivered = {};
};

// The outcome of choosing a combo challenge kind.
struct TopFiveOutcome {
  enum class Step {
    kWaiting,        // yesterday's board has not arrived since the panel opened: do nothing
    kAlreadyPlayed,  // `message` is the already-played text; stop
    kRewarded,       // `message` congratulates; pay `coins` and store `rewardDay` with them
    kNoReward,       // `message` explains the reward; go on to the challenge
  };
  Step step = Step::kWaiting;
  std::string message;
  int coins = 0;
  int rewardDay = 0;  // the reward day to store (unchanged unless kRewarded)
};

// The already-played text of a kind when it was last played today (`lastPlayedDay` equal to
// `dayOfYear`, in `year`: a `lastPlayedYear` of 0 is not known and counts as this year); empty
// when it may be played. The same day of last year never refuses it.
std::optional<std::string> alreadyPlayedMessage(Challenge kind, int lastPlayedDay, int dayOfYear,
                                                int lastPlayedYear = 0, int year = 0);

// The combo top-five rule on yesterday's board (slot 1 of the kind's combo board): the played test
// first, then a place among the first five under the player's key pays 50 coins once per UTC day
// per kind. `rewardDay` is the kind's stored reward day ("received50Coins" or
// "received50AdvancedCoins"). The caller adds the coins and stores them together with the new
// reward day, so leaving during the count-up loses nothing.
TopFiveOutcome comboTopFiveReward(bool advanced, const Caches& caches, std::string_view playerKey,
                                  int lastPlayedDay, int rewardDay, int dayOfYear,
                                  int lastPlayedYear = 0, int year = 0);

class Community {
 public:
  Community(CommunityServices services, Caches& caches, std::function<Player()> player);
  Community(const Community&) = delete;
  Community& operator=(const Community&) = delete;
  ~Community();

  const CommunityNodes& nodes() const { return nodes_; }
  // The player as the community knows them now.
  Player player() const { return player_(); }
  // The reads issued and not yet delivered (a failed one counts as delivered), and the pieces of
  // their work still waiting for a frame.
  int pendingReads() const { return pending_ + int(work_.size()); }
  // The configured administrator is playing: the reads also clear old days.
  bool isAdministrator() const;

  // ---- the menu's fetch -----------------------------------------------------------------------
  // After a successful readiness check: the six challenge arrays that do not exist yet get 14
  // placeholder records each, both combo boards get seven fresh placeholder lists.
  void writePlaceholders();
  // Then, unless the player opted out: the twelve start-up reads (letters, numbers and supreme
  // numbers challenges, both combo boards, badges, percentages, three halls of fame, both kinds
  // of posted games). Each challenge read is followed by its weekly-best read.
  void startUpFetch();

  // ---- daily challenges -----------------------------------------------------------------------
  // `kind` is a challenge with a day game (one of kDayGameChallenges).
  // The days 0..6 back of a kind (this year's only), each read on its own, fill their slots (a day
  // without a node keeps its slot); then the week's best is read. The administrator reads the
  // whole root instead, and older days, and last year's, are removed. A delivery before the
  // arrays exist fills nothing (the weekly best is still read). The reads fail or deliver as one.
  void readChallengeDays(Challenge kind);
  void readWeeklyBest(Challenge kind);
  void getCurrentLetterChallengeGames() { readChallengeDays(Challenge::letters); }
  void getCurrentAdvancedLetterChallengeGames() {
    readChallengeDays(Challenge::advancedLetters);
  }
  void getCurrentNumberChallengeGames() { readChallengeDays(Challenge::numbers); }
  void getCurrentAdvancedNumberChallengeGames() {
    readChallengeDays(Challenge::advancedNumbers);
  }
  void getCurrentSupremeNumberChallengeGames() {
    readChallengeDays(Challenge::supremeNumbers);
  }
  void getCurrentAdvancedSupremeNumberChallengeGames() {
    readChallengeDays(Challenge::advancedSupremeNumbers);
  }

  // ---- posted games ---------------------------------------------------------------------------
  // `kind` is a game with posted games (letters, numbers).
  // All games of a kind: the delivery publishes the games (in key order, malformed ones left out)
  // and the deletion list (the keys beyond the newest 50, for the administrator).
  void readPostedGames(Game kind);
  // The player's own choice of a kind of posted games: reads as above, then calls `arrived` (the
  // menu opens the table) when the kind's posted-games mode is still on. Only this read opens the
  // table: the start-up reads that land later never open it again.
  void readPostedGamesForTable(Game kind, std::function<void()> arrived);
  void getCurrentLetterGames() { readPostedGames(Game::letters); }
  void getCurrentNumberGames() { readPostedGames(Game::numbers); }
  // One game again, by its id: the delivery replaces the record with that id in the current list
  // (wherever it now is); nothing when the list no longer holds it or the game is gone.
  void readPostedGame(Game kind, const std::string& gameid);

  // ---- boards ---------------------------------------------------------------------------------
  void getCurrentBadges();
  void getPercentage();
  // The days 0..6 back of a board (this year's only), each read on its own after the board's
  // years, fill their slots; the administrator reads the whole root and removes the old days.
  void readComboBoards(bool advanced);
  void getCurrentComboChallengeGames() { readComboBoards(false); }
  void getCurrentAdvancedComboChallengeGames() { readComboBoards(true); }
  // Yesterday's board into slot 1 (empty when there is none), then the kind's updated flag.
  void readYesterdaysComboBoard(bool advanced);
  void getYesterdaysComboChallengeGames() { readYesterdaysComboBoard(false); }
  void getYesterdaysAdvancedComboChallengeGames() { readYesterdaysComboBoard(true); }
  void readHallOfFame(Game kind);

  // Today's combo board kept current while a combo challenge is played: each child of
  // (Advanced)ComboChallengeNew / today joins slot 0 once, ranked. Attaching again while attached
  // to the same day does nothing; on another day it moves. Detaching uses the handle it was
  // attached with, whatever the date is by then.
  void attachComboListener(bool advanced);
  void detachComboListener(bool advanced);
  bool comboListenerAttached(bool advanced) const;

  // ---- posts ----------------------------------------------------------------------------------
  // Fire and forget. None posts for a name with a character database keys can't hold.
  //
  // Day keys carry no year, so each day keeps its year beside it (a challenge day in its child
  // "year", a combo, badges or percentage day in the sibling root of years). The reads leave out a
  // day marked with another year (an old day); a day without a marker reads as this year's. The
  // day's first result or entry of the year marks it, and replaces last year's day of that number.
  //
  // A new posted game: reads the kind's games afresh, then pushes the game with the poster's line.
  // Returns its id (empty when nothing was posted).
  std::string postGame(Game kind, const TextList& submitted, const std::string& line);
  // The result of a replayed posted game, known by id from the current list: the game is read
  // again, then overwritten with its players plus this one and its first n lines (n players) plus
  // this line, ranked; then the game's record in the list is read again. A game removed meanwhile
  // is not written again; when the read fails, the list's copy is used. False (nothing written)
  // when the list does not hold the game.
  bool postGameResult(Game kind, const std::string& gameid, const TextList& submitted,
                      const std::string& line);
  // A daily-challenge result: the day's letters or numbers and the player's line; the weekly
  // total (returned: the caller stores it under the kind's key) and, when it beats the week's
  // known best, the new best; then the kind's days are read again (both letters kinds after a
  // letters result).
  int postChallengeResult(Challenge kind, const TextList& submitted, const std::string& line,
                          int yourScore, int previousWeeklyTotal, int lastPlayedDay);
  void postBadges(int totalBadges);
  void postPercentage(Game type, int level, int64_t yourScore, int64_t deviceScore,
                      int64_t wordmixSolved = 0);
  // Today's entry on a combo board under the player's key; nothing for a key the database can't
  // hold (its region code included).
  void postComboScore(bool advanced, int yourComboScore);
  // The player's entry in a hall of fame (an empty text under the player's key). Only a name that
  // can't name a node is refused: a player still named "Anon" is entered under that name.
  void postHallOfFame(Game kind);
  // A word the online dictionary credited, as the player entered it, pushed under wordsToAdd.
  // Nothing in the game reads the list back.
  void addWordToDictionary(const std::string& word);

  // ---- the administrator's maintenance ---------------------------------------------------------
  // Only for the configured administrator: the posted games beyond the newest 50 of each kind, as
  // the last reads listed them, are removed. Returns how many removals were issued.
  int removeOldPostedGames();

 private:
  template <class Continue>
  void issueRead(const DatabaseReference& ref, Continue&& done);
  // Reads every node of `refs` at once, counted as one read; `done` gets them in the order of
  // `refs` once all are in, and is not called when any of them failed.
  void issueReads(std::vector<DatabaseReference> refs,
                  std::function<void(const std::vector<TreeSnapshot>&)> done);
  // The days of a challenge or board (under `root`, day `n` at `dayAt(n)`): each day of the window
  // a read of its own, or the root whole for the administrator, whose maintenance must see the
  // days outside the window too. `take` gets each day that exists, seen on day `today` of `year`;
  // `then` runs once all are taken.
  using TakeDay = std::function<void(const TreeSnapshot& day, int today, int year, bool admin)>;
  void readWindowDays(const DatabaseReference& root, const std::function<DatabaseReference(int)>& dayAt, TakeDay take,
                      std::function<void()> then);
  // One day node of a challenge read, seen on day `today` of `year`: a day of the window goes to
  // its slot in a piece of work of its own; an old day is removed when `admin`.
  void takeChallengeDay(Challenge kind, const TreeSnapshot& day, int today, int year, bool admin);
  // One day node of a combo board's read, its year in `years` (the board's root of years): as
  // above.
  void takeComboDay(bool advanced, const TreeSnapshot& day, const TreeSnapshot& years, int today,
                    int year, bool admin);
  void schedule(std::function<void()> work);
  void pump();
  // `arrived` is the table's, empty for the other reads.
  void readPostedGames(Game kind, std::function<void()> arrived);
  void publishPostedGames(Game kind, const TreeSnapshot& root, const std::function<void()>& arrived);
  void handleComboChild(bool advanced, const TreeSnapshot& child);
  void removeOtherDays(const DatabaseReference& root);
  void delivered() const;
  WriteDone refusalLogged(std::string what);
  // The week's best a node holds, as the caches keep it.
  static std::string weeklyBestOf(const TreeSnapshot& best);

  CommunityServices services_;
  CommunityNodes nodes_;
  Caches& caches_;
  std::function<Player()> player_;
  int pending_ = 0;
  std::deque<std::function<void()>> work_;
  bool pumpPosted_ = false;
  // Reads the day's year marker, then (unless it names another year) the day; `done` gets the
  // day, or nothing when it is another year's. A failed read calls nothing.
  void readThisYearsDay(const DatabaseReference& marker, const DatabaseReference& day,
                        std::function<void(std::optional<TreeSnapshot>)> done);
  // Writes `value` at `entry`, an entry of today below `day`, whose year lives in a sibling root
  // at `marker`: the day's first entry of the year marks the day, and replaces last year's entries
  // when the day held them.
  void postDayEntry(const DatabaseReference& marker, const DatabaseReference& day,
                    const DatabaseReference& entry, const std::string& value);
  // The day is marked with another year: last year's entries, as read while that mark was still
  // on, give way to this year's, whoever among the players posting at once is first.
  void claimDayForThisYear(const DatabaseReference& marker, const DatabaseReference& day,
                           const DatabaseReference& entry, const std::string& value, int year);
  struct ComboWatch {
    ListenerHandle handle, yearHandle;
    int day = 0;
    bool yearKnown = false, otherYear = false;
    std::vector<TreeSnapshot> waiting;  // entries that came before the day's year
  };
  ComboWatch comboWatch_[2];
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvalle::community
