// Link hand-over: one running game per data folder takes the links that later starts of the game
// were given (`quorvalle --open-link URL`), so an invitation opened while the game runs reaches it.
// The running game holds the data folder's lock (DataFolderLock) and listens on the Unix socket
// <folder>/links.sock; a later start connects, sends the link and exits once the game has taken
// it. Only processes of the same user are listened to, several at a time: a connection that sends
// nothing is dropped after a second and never holds up the next. The listener's thread calls the
// sink; DeepLinks::receive is one.
//
// A start of the game, in the app:
//   auto started = LinkListener::start(dataFolder, [&](auto l) { return deepLinks.receive(l); }, log);
//   if (started.outcome == LinkListener::Outcome::kAnotherGameRuns && link)
//     return handLinkToRunningGame(dataFolder, *link, log) ? 0 : 1;   // the running game has it
//   if (link) deepLinks.receive(*link);   // this start is the game: its own link waits for the menu
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/log.h"

namespace quorvalle {

// Takes one handed-over link on the listener's thread; true when it was accepted.
using LinkSink = std::function<bool(std::string_view link)>;

class LinkListener {
 public:
  enum class Outcome { kListening, kAnotherGameRuns, kFailed };
  struct Started {
    Outcome outcome = Outcome::kFailed;
    std::unique_ptr<LinkListener> listener;  // set when kListening
    std::string error;                       // set when kFailed
  };

  // Makes this process the folder's running game, unless another already is. `sink` and `log`
  // must outlive the listener.
  static Started start(const std::filesystem::path& folder, LinkSink sink, Log& log);

  // Stops listening and joins the thread; removes the socket, releases the lock.
  ~LinkListener();
  LinkListener(const LinkListener&) = delete;
  LinkListener& operator=(const LinkListener&) = delete;

 private:
  LinkListener(int lockFd, int listenFd, int stopFd, std::filesystem::path socketPath, LinkSink sink, Log& log);
  // A start that has connected and is sending its link.
  struct Connection {
    int fd;
    std::string link;  // what has arrived so far
    std::chrono::steady_clock::time_point deadline;
  };
  void run();
  // Reads what has arrived; true when the connection is finished with (answered or failed).
  bool readFrom(Connection& connection);

  int lockFd_;
  int listenFd_;
  int stopFd_;  // an eventfd: written to stop the thread
  std::filesystem::path socketPath_;
  LinkSink sink_;
  Log& log_;
  std::thread thread_;  // last: starts once everything above is set
};

// The later start's side: hands `link` to the game running on `folder`. True once that game has
// taken it; false when none answers within `timeout` or it refused the link.
bool handLinkToRunningGame(const std::filesystem::path& folder, std::string_view link, Log& log,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace quorvalle
