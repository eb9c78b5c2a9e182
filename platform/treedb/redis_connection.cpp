/*
 * Opens connections to Redis through hiredis, sends commands and turns the answers into RedisReply
 * values. Without TLS, hiredis owns the TCP socket; with TLS, it talks plain protocol over a local
 * socket pair, and a TlsTunnel thread moves the bytes between that pair and an OpenSSL session.
 * RedisConnection::open sets up the reply builders and the command timeout before it logs in.
 * After that a caller either uses command() for one question and answer, or append(), flush() and
 * receive() to send several commands and collect their replies as they come. The URL parsers at
 * the end produce the endpoints.
 */
#include "platform/treedb/redis_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

namespace quorvalle {

namespace {

// Splits whole seconds from the rest: 1500 ms becomes 1 s and 500000 us.
timeval toTimeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<decltype(tv.tv_sec)>(ms.count() / 1000);
  tv.tv_usec = static_cast<decltype(tv.tv_usec)>((ms.count() % 1000) * 1000);
  return tv;
}

// hiredis builds each reply straight into a RedisReply: it makes no reply objects of its own for
// us to copy and free (a read of a large node is tens of thousands of strings). An element goes
// into its array's place, which is sized when the array starts.
RedisReply* replyFor(const redisReadTask* task) {
  // Only the outermost reply is allocated on its own. It belongs to the hiredis reader until
  // takeReply or freeReply deletes it.
  if (!task->parent) return new RedisReply;
  auto* array = static_cast<RedisReply*>(task->parent->obj);
  // The address stays valid while children are filled in, because createArrayReply sizes the
  // vector once, before any of them is parsed.
  return &array->elements[size_t(task->idx)];
}

void* createStringReply(const redisReadTask* task, char* text, size_t length) {
  RedisReply* reply = replyFor(task);
  reply->type = task->type == REDIS_REPLY_ERROR    ? RedisReply::Type::kError
                : task->type == REDIS_REPLY_STATUS ? RedisReply::Type::kStatus
                                                   : RedisReply::Type::kString;
  // The text lies in the reader's own buffer, which is reused, so it is copied by length; it may
  // hold zero bytes.
  reply->text.assign(text, length);
  return reply;
}

void* createArrayReply(const redisReadTask* task, int elements) {
  RedisReply* reply = replyFor(task);
  reply->type = RedisReply::Type::kArray;
  reply->elements.resize(size_t(std::max(elements, 0)));
  return reply;
}

void* createIntegerReply(const redisReadTask* task, long long value) {
  RedisReply* reply = replyFor(task);
  reply->type = RedisReply::Type::kInteger;
  reply->integer = value;
  return reply;
}

void* createNilReply(const redisReadTask* task) {
  RedisReply* reply = replyFor(task);
  reply->type = RedisReply::Type::kNil;
  return reply;
}

// hiredis frees only a whole reply (one it gives up on), never an element.
void freeReply(void* reply) { delete static_cast<RedisReply*>(reply); }

// Filled by position, so the entries must keep the order of hiredis's struct. It holds no state of
// a connection, which lets all of them share it.
redisReplyObjectFunctions replyFunctions = {createStringReply, createArrayReply, createIntegerReply, createNilReply,
                                            freeReply};

// Moves the contents out and deletes the emptied outer object. `raw` must be a non-null outermost
// reply made by the builders above.
RedisReply takeReply(void* raw) {
  const std::unique_ptr<RedisReply> reply(static_cast<RedisReply*>(raw));
  return std::move(*reply);
}

// hiredis returns a null context when it can't allocate one, hence the general text.
std::string contextError(const redisContext* c) {
  return c && c->err ? std::string(c->errstr) : std::string("connection failed");
}

}  // namespace

// The TLS side of a "rediss://" connection: a TCP socket to the server with an OpenSSL session on
// it, and a thread carrying bytes between it and the local end of a socket pair.
class TlsTunnel {
 public:
  // Connects, checks the server's certificate and starts carrying. `hiredisFd` gets the other
  // end of the socket pair. nullptr with `error` set on failure.
  static std::unique_ptr<TlsTunnel> open(const RedisEndpoint& endpoint, std::chrono::milliseconds connectTimeout,
                                         std::chrono::milliseconds commandTimeout, int& hiredisFd, std::string& error);
  TlsTunnel(const TlsTunnel&) = delete;
  TlsTunnel& operator=(const TlsTunnel&) = delete;
  ~TlsTunnel();

 private:
  TlsTunnel() = default;
  void carry();

  // The empty values tell the destructor what was never set up, so open can give up at any step
  // and just drop the object.
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  int tcp_ = -1;
  int local_ = -1;  // the tunnel's end of the socket pair
  std::thread thread_;
};

namespace {

// Adds the oldest error in this thread's OpenSSL queue, then empties the queue: a leftover entry
// could make a later SSL_get_error report a failure that didn't happen.
std::string sslError(std::string_view what) {
  std::string out(what);
  const unsigned long code = ERR_get_error();
  if (code) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    out += ": ";
    out += buf;
  }
  ERR_clear_error();
  return out;
}

// The limit holds for each blocking read or write on the socket, not for a whole exchange of
// several.
void setTimeouts(int fd, std::chrono::milliseconds timeout) {
  const timeval tv = toTimeval(timeout);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A TCP connection to host:port within `timeout`; -1 with `error` set.
int connectTcp(const RedisEndpoint& endpoint, std::chrono::milliseconds timeout, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(endpoint.port);
  if (const int rc = getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    error = std::string("can't resolve ") + endpoint.host + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  error = "connection refused";
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    // Non-blocking, so that connect returns at once and poll below sets how long to wait, rather
    // than the system's own, much longer limit.
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int soError = 0;
      socklen_t len = sizeof soError;
      // A writable socket only means that the attempt has ended; SO_ERROR tells how. When poll
      // runs out of time, soError is still 0, which selects the timeout text.
      rc = poll(&p, 1, int(timeout.count())) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                   soError == 0
               ? 0
               : -1;
      if (rc != 0) error = soError ? std::strerror(soError) : "connection timed out";
    } else if (rc != 0) {
      error = std::strerror(errno);
    }
    if (rc != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    // Back to blocking: the handshake in TlsTunnel::open calls SSL_connect once and relies on
    // socket timeouts, which have no effect on a non-blocking socket.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // Sends small commands at once instead of holding them back to be joined with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

}  // namespace

// The steps go from context to socket to session to handshake, and the thread starts last, when
// all the fields it uses are set. On success the caller owns `hiredisFd`.
std::unique_ptr<TlsTunnel> TlsTunnel::open(const RedisEndpoint& endpoint, std::chrono::milliseconds connectTimeout,
                                           std::chrono::milliseconds commandTimeout, int& hiredisFd,
                                           std::string& error) {
  std::unique_ptr<TlsTunnel> t(new TlsTunnel());
  t->context_ = SSL_CTX_new(TLS_client_method());
  if (!t->context_) {
    error = sslError("TLS is not available");
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(t->context_, TLS1_2_VERSION);
  // An OpenSSL client doesn't check the server's certificate by default; with this, a failed check
  // ends the handshake.
  SSL_CTX_set_verify(t->context_, SSL_VERIFY_PEER, nullptr);
  // Without a CA file the system's default certificate locations are used.
  const bool trusted = endpoint.caFile.empty()
                           ? SSL_CTX_set_default_verify_paths(t->context_) == 1
                           : SSL_CTX_load_verify_locations(t->context_, endpoint.caFile.c_str(), nullptr) == 1;
  if (!trusted) {
    error = sslError("can't read the CA file " + endpoint.caFile);
    return nullptr;
  }
  t->tcp_ = connectTcp(endpoint, connectTimeout, error);
  if (t->tcp_ < 0) return nullptr;
  t->ssl_ = SSL_new(t->context_);
  if (!t->ssl_) {
    error = sslError("TLS is not available");
    return nullptr;
  }
  // The certificate must name the host we asked for: its name, or its address for an IP literal.
  in6_addr scratch{};
  // Only the return values matter; `scratch` is an in6_addr because that has room for either kind
  // of address.
  const bool literal = inet_pton(AF_INET, endpoint.host.c_str(), &scratch) == 1 ||
                       inet_pton(AF_INET6, endpoint.host.c_str(), &scratch) == 1;
  const bool named = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(t->ssl_), endpoint.host.c_str()) == 1
                             : SSL_set1_host(t->ssl_, endpoint.host.c_str()) == 1 &&
                                   SSL_set_tlsext_host_name(t->ssl_, endpoint.host.c_str()) == 1;
  if (!named || SSL_set_fd(t->ssl_, t->tcp_) != 1) {
    error = sslError("can't set up TLS for " + endpoint.host);
    return nullptr;
  }
  // The handshake still counts as connecting, so a server that accepts the socket and then says
  // nothing is given up on.
  setTimeouts(t->tcp_, connectTimeout);
  if (SSL_connect(t->ssl_) != 1) {
    // Tells a certificate that failed its check from other handshake failures, for which the
    // OpenSSL queue has the reason.
    const long verify = SSL_get_verify_result(t->ssl_);
    error = verify != X509_V_OK ? std::string("the server's certificate is refused: ") +
                                      X509_verify_cert_error_string(verify)
                                : sslError("the TLS handshake failed");
    ERR_clear_error();
    return nullptr;
  }
  // A record that stops half-way counts as a server that stopped answering.
  setTimeouts(t->tcp_, commandTimeout);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::string("no local socket for TLS: ") + std::strerror(errno);
    return nullptr;
  }
  hiredisFd = pair[0];
  t->local_ = pair[1];
  // The raw pointer outlives moves of the unique_ptr, as the object itself stays where it is, and
  // the destructor joins the thread before the object goes away.
  t->thread_ = std::thread([raw = t.get()] { raw->carry(); });
  return t;
}

// The order matters: the shutdowns end the thread's wait, the join makes sure it has stopped, and
// only then are the session and descriptors released. Closing earlier could let the thread use a
// descriptor number already given to another file.
TlsTunnel::~TlsTunnel() {
  if (tcp_ >= 0) shutdown(tcp_, SHUT_RDWR);  // wakes the carrying thread
  if (local_ >= 0) shutdown(local_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (ssl_) SSL_free(ssl_);
  if (context_) SSL_CTX_free(context_);
  if (tcp_ >= 0) close(tcp_);
  if (local_ >= 0) close(local_);
}

void TlsTunnel::carry() {
  // Writing to a socket whose other end is gone raises SIGPIPE, which by default ends the process.
  // Blocked, the write fails with an error that the loop handles.
  blockBrokenPipeSignal();
  // Both sockets are non-blocking and each direction has a buffer, so neither side can stall
  // the other: a TLS record that arrives in parts, or the server's session tickets, only make
  // SSL_read ask to be called again.
  fcntl(tcp_, F_SETFL, fcntl(tcp_, F_GETFL) | O_NONBLOCK);
  fcntl(local_, F_SETFL, fcntl(local_, F_GETFL) | O_NONBLOCK);
  // toTls can grow, shrink and move in memory between two tries of a write. Without these modes
  // OpenSSL would refuse a retry from another address, and would report progress only once the
  // whole chunk was written.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // A side isn't read while the buffer it fills is at this limit, which slows the sender down
  // instead of using up memory. The size is checked before a read, so one read can pass it:
  // 1048575 bytes plus 16384 gives 1064959.
  constexpr size_t kMaxBuffered = 1 << 20;
  std::string toLocal, toTls;
  char buf[16 * 1024];
  bool open = true, tlsWantsRead = false, localOpen = true;
  // Once hiredis's end has closed, the loop goes on only for bytes still waiting to go to the
  // server.
  while (open && (localOpen || !toTls.empty())) {
    pollfd fds[2] = {{local_, 0, 0}, {tcp_, 0, 0}};
    if (localOpen && toTls.size() < kMaxBuffered) fds[0].events |= POLLIN;
    if (!toLocal.empty()) fds[0].events |= POLLOUT;
    if (toLocal.size() < kMaxBuffered || tlsWantsRead) fds[1].events |= POLLIN;
    // While OpenSSL waits for input, a writable socket doesn't help, and polling for it would make
    // the loop spin.
    if (!toTls.empty() && !tlsWantsRead) fds[1].events |= POLLOUT;
    // Bytes OpenSSL has already decrypted don't show up in poll on the TCP socket. Without this
    // check they could lie there until the server happened to send more.
    const bool buffered = SSL_pending(ssl_) > 0 && toLocal.size() < kMaxBuffered;
    // No time limit is needed: the destructor's shutdown of both sockets wakes it.
    if (!buffered && poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // From the server to hiredis.
    if (buffered || (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      tlsWantsRead = false;
      while (toLocal.size() < kMaxBuffered) {
        const int n = SSL_read(ssl_, buf, sizeof buf);
        if (n > 0) {
          toLocal.append(buf, size_t(n));
          continue;
        }
        // The two WANT results only mean try later. Anything else, an orderly close by the server
        // included, ends the tunnel.
        const int why = SSL_get_error(ssl_, n);
        if (why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE) open = false;
        break;
      }
    }
    // From hiredis to the server.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(local_, buf, sizeof buf);
      if (n > 0) toTls.append(buf, size_t(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR)) localOpen = false;
    }
    // Tried straight after reading, without waiting for poll to report room. With 20000 bytes
    // queued, a full first write takes 16384 and leaves 3616 for the next turn.
    while (open && !toTls.empty()) {
      const int n = SSL_write(ssl_, toTls.data(), int(std::min<size_t>(toTls.size(), sizeof buf)));
      if (n > 0) {
        toTls.erase(0, size_t(n));
        continue;
      }
      const int why = SSL_get_error(ssl_, n);
      if (why == SSL_ERROR_WANT_READ) tlsWantsRead = true;
      else if (why != SSL_ERROR_WANT_WRITE) open = false;
      break;
    }
    while (!toLocal.empty()) {
      const ssize_t n = ::write(local_, toLocal.data(), toLocal.size());
      if (n > 0) {
        toLocal.erase(0, size_t(n));
        continue;
      }
      // The local socket is full; what is left stays in toLocal and makes the next round poll for
      // POLLOUT.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      // hiredis's end is gone. Nobody is left to read toLocal, and emptying toTls as well lets the
      // outer loop end.
      localOpen = false;
      toLocal.clear();
      toTls.clear();
    }
  }
  ERR_clear_error();
  // hiredis reads the end of the stream as a closed connection.
  shutdown(local_, SHUT_RDWR);
}

// Changes the calling thread and the threads it starts afterwards, which inherit the mask; threads
// already running keep theirs.
void blockBrokenPipeSignal() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

std::optional<RedisEndpoint> parseRedisUrl(std::string_view url) {
  constexpr std::string_view scheme = "redis://";
  constexpr std::string_view tlsScheme = "rediss://";
  bool tls = false;
  if (url.substr(0, scheme.size()) == scheme) {
    url.remove_prefix(scheme.size());
  } else if (url.substr(0, tlsScheme.size()) == tlsScheme) {
    url.remove_prefix(tlsScheme.size());
    tls = true;
  }
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  // The last colon divides host from port, so "::1:6379" gives host ::1 and port 6379.
  const size_t colon = url.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view host = url.substr(0, colon);
  const std::string_view port = url.substr(colon + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The number must fill the whole port part and lie in 1 to 65535: "6379x", "0", "70000" and an
  // empty port are all refused.
  if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) return std::nullopt;
  // Refuses a URL with a login or a path in front of the port, such as "user@cache:6379", rather
  // than taking it as a host name; credentials are passed to open separately.
  if (host.find_first_of("/@ ") != std::string_view::npos) return std::nullopt;
  return RedisEndpoint{std::string(host), uint16_t(value), tls, {}};
}

std::optional<RedisEndpoint> parseRedisClusterUrl(std::string_view url) {
  for (std::string_view scheme : {"redis+cluster://", "rediss+cluster://"}) {
    if (url.substr(0, scheme.size()) != scheme) continue;
    const std::string plain = std::string(scheme.substr(0, scheme.find('+'))) + "://" +
                              std::string(url.substr(scheme.size()));
    return parseRedisUrl(plain);
  }
  return std::nullopt;
}

std::unique_ptr<RedisConnection> RedisConnection::open(const RedisEndpoint& endpoint,
                                                       const RedisCredentials& credentials,
                                                       std::chrono::milliseconds connectTimeout,
                                                       std::chrono::milliseconds commandTimeout,
                                                       std::string& error) {
  std::unique_ptr<TlsTunnel> tunnel;
  redisContext* c = nullptr;
  if (endpoint.tls) {
    int fd = -1;
    tunnel = TlsTunnel::open(endpoint, connectTimeout, commandTimeout, fd, error);
    if (!tunnel) return nullptr;
    c = redisConnectFd(fd);
  } else {
    c = redisConnectWithTimeout(endpoint.host.c_str(), endpoint.port, toTimeval(connectTimeout));
  }
  if (!c || c->err) {
    error = contextError(c);
    if (c) redisFree(c);
    return nullptr;
  }
  // Must come before the first reply is read. takeReply and freeReply treat what the reader
  // returns as a RedisReply, and hiredis's default builders make another type.
  c->reader->fn = &replyFunctions;
  // From here the connection owns the context and the tunnel, so the returns below need no
  // redisFree.
  std::unique_ptr<RedisConnection> connection(new RedisConnection(c, std::move(tunnel)));
  // Set before the login, so that AUTH too is bound by the command timeout.
  if (redisSetTimeout(c, toTimeval(commandTimeout)) != REDIS_OK) {
    error = contextError(c);
    return nullptr;
  }
  if (!endpoint.tls) redisEnableKeepAlive(c);  // the tunnel's TCP socket keeps itself alive
  // With no password nothing is sent, even if a user is set. A password alone uses the
  // one-argument AUTH, which logs in as the default user.
  if (!credentials.password.empty()) {
    std::vector<std::string> auth{"AUTH"};
    if (!credentials.user.empty()) auth.push_back(credentials.user);
    auth.push_back(credentials.password);
    auto reply = connection->command(auth, error);
    if (!reply) return nullptr;
    if (reply->isError()) {
      error = "login refused: " + reply->text;
      return nullptr;
    }
  }
  return connection;
}

RedisConnection::RedisConnection(redisContext* context, std::unique_ptr<TlsTunnel> tunnel)
    : context_(context), tunnel_(std::move(tunnel)) {}

RedisConnection::~RedisConnection() {
  // Closes hiredis's end of the socket pair before the tunnel is stopped and its thread joined.
  redisFree(context_);
  tunnel_.reset();
}

// The descriptor to wait on for replies. With TLS it is the local end of the socket pair, not the
// TCP socket.
int RedisConnection::fd() const { return context_->fd; }

// Returns the next reply in the stream, so no replies to earlier appended commands may be
// outstanding. An error sent by the server comes back as a reply; nullopt means that the
// connection itself failed.
std::optional<RedisReply> RedisConnection::command(const std::vector<std::string>& args, std::string& error) {
  append(args);
  if (!flush(error)) return std::nullopt;
  void* raw = nullptr;
  if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
    error = contextError(context_);
    return std::nullopt;
  }
  return takeReply(raw);
}

// Only formats the command into hiredis's output buffer; flush sends it. The lengths go along, so
// arguments may contain zero bytes, and `args` needn't outlive the call.
void RedisConnection::append(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  argv.reserve(args.size());
  lengths.reserve(args.size());
  for (const auto& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  redisAppendCommandArgv(context_, int(args.size()), argv.data(), lengths.data());
}

bool RedisConnection::flush(std::string& error) {
  int done = 0;
  // One call may write only part of the buffer; `done` turns 1 when nothing is left.
  while (!done) {
    if (redisBufferWrite(context_, &done) != REDIS_OK) {
      error = contextError(context_);
      return false;
    }
  }
  return true;
}

// Reads from the socket once, then takes out every reply that is complete. If two and a half
// replies have arrived, two are added to `out` and the half stays in the reader for the next call,
// so true doesn't promise a new reply. Replies added before a failure stay in `out`.
bool RedisConnection::receive(std::vector<RedisReply>& out, std::string& error) {
  if (redisBufferRead(context_) != REDIS_OK) {
    error = contextError(context_);
    return false;
  }
  while (true) {
    void* raw = nullptr;
    if (redisGetReplyFromReader(context_, &raw) != REDIS_OK) {
      error = contextError(context_);
      return false;
    }
    if (!raw) return true;
    out.push_back(takeReply(raw));
  }
}

}  // namespace quorvalle
