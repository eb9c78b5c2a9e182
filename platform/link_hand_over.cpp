#include "platform/link_hand_over.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/data_folder.h"
#include "platform/deep_links.h"

namespace quorvalle {

namespace fs = std::filesystem;

namespace {

// How long the listener waits for a connected start to send its whole link. A real start sends
// it at once; a connection that sends nothing is dropped after this, and never holds up another.
constexpr int kReadTimeoutMs = 1000;

// Connections read at the same time. When one more arrives, the oldest is dropped to make room:
// the newest is the one most likely to be a real start.
constexpr size_t kMaxConnections = 16;

// Reads errno, so call it before any clean-up that may change it.
std::string lastError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool socketAddress(const fs::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The >= leaves room for the ending zero byte: Linux has 108 bytes here, so the longest path is
  // 107. A longer one is refused, since cutting it would name another file.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Milliseconds left until `deadline`, at least 0.
int msUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

LinkListener::Started LinkListener::start(const fs::path& folder, LinkSink sink, Log& log) {
  Started started;
  const fs::path socketPath = folder / "links.sock";
  sockaddr_un address;
  if (!socketAddress(socketPath, address)) {
    started.error = "the data folder's path is too long for the link socket";
    return started;
  }
  bool held = false;
  auto lock = DataFolderLock::take(folder, held, started.error);
  if (!lock) {
    started.outcome = held ? Outcome::kAnotherGameRuns : Outcome::kFailed;
    return started;
  }
  const int lockFd = lock->release();
  // With the lock held, a socket file left here belongs to a game that has gone.
  ::unlink(socketPath.c_str());
  const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int stopFd = ::eventfd(0, EFD_CLOEXEC);
  if (listenFd < 0 || stopFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listenFd, 8) != 0) {
    started.error = lastError("cannot listen on links.sock");
    if (listenFd >= 0) ::close(listenFd);
    if (stopFd >= 0) ::close(stopFd);
    ::unlink(socketPath.c_str());
    ::close(lockFd);
    return started;
  }
  started.outcome = Outcome::kListening;
  started.listener.reset(new LinkListener(lockFd, listenFd, stopFd, socketPath, std::move(sink), log));
  return started;
}

// thread_ must be declared after the members that run() uses: it starts using them at once, and
// members are set up in declaration order.
LinkListener::LinkListener(int lockFd, int listenFd, int stopFd, fs::path socketPath, LinkSink sink, Log& log)
    : lockFd_(lockFd),
      listenFd_(listenFd),
      stopFd_(stopFd),
      socketPath_(std::move(socketPath)),
      sink_(std::move(sink)),
      log_(log),
      thread_([this] { run(); }) {}

// Stops the thread before closing what it polls, and removes the socket file while the lock is
// still held; once the lock is free, the file at that path could belong to the next game.
LinkListener::~LinkListener() {
  const uint64_t one = 1;
  if (::write(stopFd_, &one, sizeof one) != sizeof one) log_.error(lastError("link listener: cannot stop"));
  thread_.join();
  ::unlink(socketPath_.c_str());
  ::close(listenFd_);
  ::close(stopFd_);
  ::close(lockFd_);  // releases the lock; the lock file stays for the next game
}

void LinkListener::run() {
  std::deque<Connection> connections;
  for (;;) {
    // Built anew each round: slot 0 is the listening socket, slot 1 the stop signal, and
    // connection i sits in slot i + 2.
    std::vector<pollfd> fds = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    // -1 waits without limit. With connections open the nearest deadline counts: 400 and 900 ms
    // left give a wait of 400.
    int timeout = -1;
    for (const auto& c : connections) {
      fds.push_back({c.fd, POLLIN, 0});
      const int left = msUntil(c.deadline);
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      log_.error(lastError("link listener: poll"));
      break;
    }
    if (fds[1].revents) break;
    // Read what arrived; a connection that is done (answered, refused or silent too long) goes.
    std::vector<bool> done(connections.size(), false);
    for (size_t i = 0; i < connections.size(); ++i) {
      if (fds[i + 2].revents) done[i] = readFrom(connections[i]);
      else if (msUntil(connections[i].deadline) == 0) {
        log_.warning("link listener: dropped a connection that sent no link in time");
        done[i] = true;
      }
    }
    std::deque<Connection> open;
    for (size_t i = 0; i < connections.size(); ++i) {
      if (done[i]) ::close(connections[i].fd);
      else open.push_back(std::move(connections[i]));
    }
    connections = std::move(open);
    // Accepting comes last, because a new connection has no slot in fds yet and would upset the i
    // + 2 match above.
    if (fds[0].revents & POLLIN) {
      // Non-blocking, so that readFrom() can take what is there and return to the loop.
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      ucred peer{};
      socklen_t size = sizeof peer;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        log_.warning("link listener: ignored a connection from another user");
        ::close(fd);
        continue;
      }
      if (connections.size() >= kMaxConnections) {
        log_.warning("link listener: too many connections at once; dropped the oldest");
        ::close(connections.front().fd);
        connections.pop_front();
      }
      // The deadline is set once, here; arriving bytes do not move it.
      connections.push_back({fd, {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs)});
    }
  }
  for (const auto& c : connections) ::close(c.fd);
}

// Returns true when the connection is finished and run() should close it, false when more may
// come. The parts gather in c.link across calls, and the sink runs on the listener's thread.
bool LinkListener::readFrom(Connection& c) {
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;  // wait for more, unless it failed
    if (n == 0) break;  // the sender has sent everything
    c.link.append(buffer, static_cast<size_t>(n));
    // Checked after each part, so an endless sender is stopped here and the stored link passes the
    // limit by at most 512 bytes.
    if (c.link.size() > kMaxLinkLength) {
      log_.warning("link listener: refused a handed-over link longer than " + std::to_string(kMaxLinkLength));
      const char no = 'n';
      (void)::send(c.fd, &no, 1, MSG_NOSIGNAL);
      return true;
    }
  }
  // MSG_NOSIGNAL below turns a sender that has already left into a failed call; without it SIGPIPE
  // could end the game.
  const char answer = sink_(c.link) ? 'y' : 'n';
  (void)::send(c.fd, &answer, 1, MSG_NOSIGNAL);
  return true;
}

bool handLinkToRunningGame(const fs::path& folder, std::string_view link, Log& log, std::chrono::milliseconds timeout) {
  sockaddr_un address;
  if (!socketAddress(folder / "links.sock", address)) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      // The running game may be a moment away from listening (it has the lock, not yet the socket).
      if ((errno == ENOENT || errno == ECONNREFUSED) && msUntil(deadline) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      log.info(lastError("link hand-over: no running game answers"));
      return false;
    }
    size_t sent = 0;
    while (sent < link.size()) {
      const ssize_t n = ::send(fd, link.data() + sent, link.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    pollfd p{fd, POLLIN, 0};
    // All three must hold, in this order: the whole link sent, something to read within the time
    // left, and one byte read. A read of 0 bytes means the game closed the connection without
    // answering.
    const bool answered = sent == link.size() && ::poll(&p, 1, msUntil(deadline)) > 0 && ::read(fd, &answer, 1) == 1;
    ::close(fd);
    if (!answered) log.info("link hand-over: the running game did not answer");
    else if (answer != 'y') log.info("link hand-over: the running game refused the link");
    return answered && answer == 'y';
  }
}

}  // namespace quorvalle
