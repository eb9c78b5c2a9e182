#include "platform/link_hand_over.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/deep_links.h"

namespace quorvalle {

namespace fs = std::filesystem;

namespace {

// How long the listener waits for a connected start to send its whole link.
constexpr int kReadTimeoutMs = 2000;

std::string lastError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool socketAddress(const fs::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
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
  const fs::path lockPath = folder / "links.lock";
  const fs::path socketPath = folder / "links.sock";
  sockaddr_un address;
  if (!socketAddress(socketPath, address)) {
    started.error = "the data folder's path is too long for the link socket";
    return started;
  }
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) {
    started.error = lastError("cannot open links.lock");
    return started;
  }
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    started.error = held ? "" : lastError("cannot lock links.lock");
    started.outcome = held ? Outcome::kAnotherGameRuns : Outcome::kFailed;
    ::close(lockFd);
    return started;
  }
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

LinkListener::LinkListener(int lockFd, int listenFd, int stopFd, fs::path socketPath, LinkSink sink, Log& log)
    : lockFd_(lockFd),
      listenFd_(listenFd),
      stopFd_(stopFd),
      socketPath_(std::move(socketPath)),
      sink_(std::move(sink)),
      log_(log),
      thread_([this] { run(); }) {}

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
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      log_.error(lastError("link listener: poll"));
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    serve(connection);
    ::close(connection);
  }
}

void LinkListener::serve(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
    log_.warning("link listener: ignored a connection from another user");
    return;
  }
  std::string link;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  char buffer[512];
  for (;;) {
    pollfd fd{connection, POLLIN, 0};
    if (::poll(&fd, 1, msUntil(deadline)) <= 0) {
      log_.warning("link listener: a handed-over link did not arrive in time");
      return;
    }
    const ssize_t n = ::read(connection, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n == 0) break;  // the sender has sent everything
    link.append(buffer, static_cast<size_t>(n));
    if (link.size() > kMaxLinkLength) {
      log_.warning("link listener: refused a handed-over link longer than " + std::to_string(kMaxLinkLength));
      const char no = 'n';
      (void)::send(connection, &no, 1, MSG_NOSIGNAL);
      return;
    }
  }
  const char answer = sink_(link) ? 'y' : 'n';
  (void)::send(connection, &answer, 1, MSG_NOSIGNAL);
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
    const bool answered = sent == link.size() && ::poll(&p, 1, msUntil(deadline)) > 0 && ::read(fd, &answer, 1) == 1;
    ::close(fd);
    if (!answered) log.info("link hand-over: the running game did not answer");
    else if (answer != 'y') log.info("link hand-over: the running game refused the link");
    return answered && answer == 'y';
  }
}

}  // namespace quorvalle
