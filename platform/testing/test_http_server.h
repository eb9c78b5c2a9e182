// A tiny HTTP/1.1 server on a loopback port for the platform tests: answers every request with
// the reply a test sets, or holds it unanswered (a server that never replies), and records what it
// was sent. One connection at a time; stops and joins in its destructor. Test code only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvalle::testing {

// One background thread waits on the listening socket and on an eventfd that signals the stop, and
// serve() handles one request per connection. The mutex guards the reply settings and the recorded
// requests, which the test uses from its own thread; the descriptors and the port are set before
// the thread starts.
class TestHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  TestHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() reads back below for url().
    address.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 8);
    socklen_t size = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    // Started last, because run() uses both descriptors from its first step.
    thread_ = std::thread([this] { run(); });
  }

  ~TestHttpServer() {
    // Nothing ever reads the eventfd, so it stays readable and wakes run() as well as a serve()
    // that is holding a request. The join comes before the closes, since the thread still polls
    // these descriptors.
    const uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::close(listenFd_);
    ::close(stopFd_);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void reply(int status, std::string body, std::string contentType = "application/json") {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
    contentType_ = std::move(contentType);
  }
  // Holds every request unanswered until the server stops.
  void neverReply() {
    std::lock_guard lock(mutex_);
    // reply() does not clear this: once silent, the server stays silent.
    silent_ = true;
  }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void run() {
    for (;;) {
      pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      // A failed poll, such as one interrupted by a signal, is tried again.
      if (::poll(fds, 2, -1) < 0) continue;
      // Checked before accepting, so connections still waiting in the backlog do not delay the
      // stop.
      if (fds[1].revents) return;
      const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      const bool stop = serve(c);
      ::close(c);
      if (stop) return;
    }
  }

  // Returns true when the server was stopped while holding the request.
  bool serve(int c) {
    std::string data;
    char buffer[4096];
    size_t headerEnd;
    // The head may arrive in several reads, so bytes are gathered until the blank line. Body bytes
    // that came along stay in data and are picked up further down.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      // A client that leaves before its head is complete is not recorded.
      if (n <= 0) return false;
      data.append(buffer, static_cast<size_t>(n));
    }
    Request request;
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    request.method = first.substr(0, first.find(' '));
    // Takes what lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3
    // and 6, so two characters from position 4 give "/a".
    request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
    while (lineEnd != std::string::npos) {
      const size_t start = lineEnd + 2;
      lineEnd = head.find("\r\n", start);
      const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      // Header names are case-insensitive, so one spelling makes the lookup of "content-length"
      // work for every client. The cast to unsigned char is needed because tolower() is undefined
      // for negative values.
      for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    const size_t length = request.headers.count("content-length")
                              ? std::strtoul(request.headers["content-length"].c_str(), nullptr, 10)
                              : 0;
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      // A client that closes early leaves a short body, which is still recorded.
      if (n <= 0) break;
      request.body.append(buffer, static_cast<size_t>(n));
    }
    std::string response;
    bool silent;
    {
      // The request is recorded before the answer goes out, so a test that has its response finds
      // the request in requests(). Building the response under the same lock keeps status, type
      // and body from one reply() call together.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      silent = silent_;
      response = "HTTP/1.1 " + std::to_string(status_) + " Answer\r\nContent-Type: " + contentType_ +
                 "\r\nContent-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
    }
    if (silent) {
      // Keep the connection open without a word until the test ends.
      pollfd fds[2] = {{c, POLLRDHUP, 0}, {stopFd_, POLLIN, 0}};
      while (::poll(fds, 2, -1) >= 0) {
        // True makes run() return at once instead of polling again.
        if (fds[1].revents) return true;
        if (fds[0].revents) return false;  // the client gave up
      }
      return false;
    }
    (void)!::write(c, response.data(), response.size());
    return false;
  }

  int listenFd_ = -1;
  int stopFd_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::string contentType_ = "application/json";
  bool silent_ = false;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace quorvalle::testing
