/*
 * Carries a game's tree reads, writes, updates, listens and key claims to a service as JSON
 * messages over a WebSocket, one process of the service at a time. Work asked on other threads is
 * posted to one I/O thread, which owns the connection, the table of unanswered requests and the
 * timers. A connection goes through lookup, TCP, TLS for hosts other than loopback, the WebSocket
 * handshake and a hello, and requests follow once the welcome has come. Each answer is matched to
 * its request by id and handed to the base client. A broken, silent or nonsensical connection ends
 * in one place, which moves on to the next process after a delay.
 */
#include "platform/treedb/service_tree_database.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/data_folder.h"
#include "platform/treedb/remote_tree_client.h"
#include "platform/treedb/service_wire.h"

namespace quorvalle {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost") return true;
  std::string literal(host);
  if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']') literal = literal.substr(1, literal.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, literal.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, literal.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

namespace {

// One process's "HOST:PORT".
std::optional<ServiceEndpoint> parseServiceProcess(std::string_view rest) {
  // The last colon splits host from port, because an IPv6 literal has colons of its own:
  // "[::1]:7000" gives "[::1]" and "7000".
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, colon);
  const auto portText = rest.substr(colon + 1);
  unsigned port = 0;
  auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // The number must use up the whole text and lie in 1 to 65535. So "80x", "-1", "0", "65536" and
  // an empty port are all refused.
  if (ec != std::errc() || p != portText.data() + portText.size() || port == 0 || port > 65535) return std::nullopt;
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) {
    host = host.substr(1, host.size() - 2);
    in6_addr v6{};
    if (inet_pton(AF_INET6, std::string(host).c_str(), &v6) != 1) return std::nullopt;
  } else {
    // A colon is not among the allowed characters, so an IPv6 address without brackets is refused
    // here: "::1:7000" leaves the host "::1". The unsigned char parameter matters, since isalnum
    // is undefined for negative values.
    const bool hostOk = !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '.' || c == '-';
    });
    if (!hostOk) return std::nullopt;
  }
  ServiceEndpoint endpoint;
  endpoint.host = std::string(host);
  endpoint.port = uint16_t(port);
  // The URL has no switch for TLS; the host alone decides. The brackets are gone by now, which is
  // also the form the resolver and the certificate check need.
  endpoint.tls = !isLoopbackHost(endpoint.host);
  return endpoint;
}

// How the log and the identity file name a process.
std::string processAddress(const ServiceEndpoint& endpoint) {
  return endpoint.host + ":" + std::to_string(endpoint.port);
}

}  // namespace

std::optional<std::vector<ServiceEndpoint>> parseServiceUrl(std::string_view url) {
  constexpr std::string_view kScheme = "qvs://";
  if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  std::vector<ServiceEndpoint> endpoints;
  std::string_view rest = url.substr(kScheme.size());
  while (true) {
    const auto comma = rest.find(',');
    auto endpoint = parseServiceProcess(rest.substr(0, comma));
    // The count is checked before the entry is added, so a list of exactly kMaxServiceProcesses
    // passes and one more is refused.
    if (!endpoint || endpoints.size() == kMaxServiceProcesses) return std::nullopt;
    endpoints.push_back(std::move(*endpoint));
    // Without a comma, substr(0, npos) above took all that was left, so this was the last entry. A
    // returned list therefore has at least one endpoint, which Link relies on.
    if (comma == std::string_view::npos) return endpoints;
    rest = rest.substr(comma + 1);
  }
}

namespace {

using SteadyClock = std::chrono::steady_clock;

RemoteTreeClient::Settings remoteSettings(const ServiceTreeOptions& options) {
  RemoteTreeClient::Settings settings;
  settings.store = "the service";
  settings.maxWaitingWrites = options.maxWaitingWrites;
  settings.maxWaitingBytes = options.maxWaitingBytes;
  return settings;
}

// One connection attempt and the connection it leads to, with TLS hidden from Link. It is used
// once: after a failure or close() a new one is made. It must be held by a shared_ptr, since
// pending handlers keep it alive through shared_from_this.
class Wire : public std::enable_shared_from_this<Wire> {
 public:
  // `opened` comes before any `message`. `closed` may come without `opened` when the attempt
  // fails, comes at most once, and does not come after the owner's own close().
  struct Callbacks {
    std::function<void()> opened;
    std::function<void(std::string)> message;
    std::function<void(std::string)> closed;  // why
  };
  virtual ~Wire() = default;
  virtual void start(const ServiceEndpoint& endpoint, const ServiceTreeOptions& options, Callbacks callbacks) = 0;
  virtual void send(std::string text) = 0;
  virtual void close() = 0;
};

// Runs the steps as a chain of handlers, each starting the next: start, secure, handshake, then a
// read loop, with a write loop running whenever out_ holds something. There is no lock, so calls
// and handlers must all be on the thread that runs the io_context.
template <typename Ws>
class WireOver final : public Wire {
 public:
  // The arguments after `io` build the stream itself: the io_context for a plain one, the
  // io_context and the TLS context for an encrypted one.
  template <typename... Args>
  explicit WireOver(asio::io_context& io, Args&&... args) : resolver_(io), ws_(std::forward<Args>(args)...) {}

  void start(const ServiceEndpoint& endpoint, const ServiceTreeOptions& options, Callbacks callbacks) override {
    callbacks_ = std::move(callbacks);
    endpoint_ = endpoint;
    options_ = options;
    // One deadline, counted from here, for the TCP connect and the TLS handshake together;
    // handshake() lifts it.
    beast::get_lowest_layer(ws_).expires_after(options_.connectTimeout);
    resolver_.async_resolve(endpoint_.host, std::to_string(endpoint_.port),
                            [self = me()](beast::error_code ec, tcp::resolver::results_type found) {
                              // `self` holds the object until the handler has run, even if Link
                              // has dropped its pointer meanwhile. After a close() the handler
                              // still comes, and fail() then does nothing.
                              if (ec) return self->fail("can't find the server: " + ec.message());
                              beast::get_lowest_layer(self->ws_).async_connect(
                                  found, [self](beast::error_code ec, const tcp::endpoint&) {
                                    if (ec) return self->fail(ec.message());
                                    // A signal is a few bytes that must leave at once: without
                                    // this, one sent while the last is unacknowledged waits for
                                    // the server's delayed acknowledgement (some 40 ms).
                                    beast::error_code ignored;
                                    beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true), ignored);
                                    self->secure();
                                  });
                            });
  }

  void send(std::string text) override {
    // Text sent after the end is dropped. Text sent before the handshake is done waits in out_,
    // and the handshake's handler starts writing it.
    if (closed_) return;
    out_.push_back(std::move(text));
    // The stream allows one write at a time, so while one is under way the text just waits in the
    // queue and the write's handler takes it from there.
    if (!writing_ && open_) writeNext();
  }

  void close() override {
    if (closed_) return;
    // Set before the socket closes: the pending operations then end with an error, and fail() must
    // find the flag set to keep quiet about a close the owner asked for.
    closed_ = true;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

 private:
  std::shared_ptr<WireOver> me() { return std::static_pointer_cast<WireOver>(shared_from_this()); }

  // The single way an error ends the connection. A failing read and a failing write may both
  // arrive here; the first one reports its reason and the second finds closed_ set.
  void fail(const std::string& why) {
    if (closed_) return;
    // Closing comes before the callback because the callback may drop the owner's pointer and plan
    // a new connection.
    close();
    callbacks_.closed(why);
  }

  void secure() {
    // Must be decided at compile time: a plain stream has no TLS layer, so the first branch would
    // not compile for it.
    if constexpr (std::is_same_v<Ws, websocket::stream<beast::ssl_stream<beast::tcp_stream>>>) {
      SSL* ssl = ws_.next_layer().native_handle();
      const std::string& host = endpoint_.host;
      in6_addr v6{};
      in_addr v4{};
      const bool literal = inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
      // An address literal is compared with the certificate's IP entries. A name is compared with
      // its host names and also sent as the server name (SNI), which is defined for names and not
      // for addresses.
      const bool named = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1
                                 : SSL_set1_host(ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
      if (!named) return fail("can't check the certificate against " + host);
      ws_.next_layer().async_handshake(asio::ssl::stream_base::client, [self = me()](beast::error_code ec) {
        if (ec) return self->fail("TLS: " + ec.message());
        self->handshake();
      });
    } else {
      handshake();
    }
  }

  void handshake() {
    // From here the WebSocket stream keeps time itself. If the connect deadline stayed in force,
    // it would cut a healthy connection once connectTimeout had passed.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout;
    timeout.handshake_timeout = options_.connectTimeout;
    timeout.idle_timeout = options_.commandTimeout;  // pings the server when idle; silence ends the connection
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    // A longer message makes the read fail, which ends the connection through fail() instead of
    // filling memory.
    ws_.read_message_max(kMaxServiceAnswerBytes);
    ws_.text(true);
    ws_.async_handshake(endpoint_.host, "/", [self = me()](beast::error_code ec) {
      if (ec) return self->fail("WebSocket: " + ec.message());
      if (self->closed_) return;
      // Set before opened(), which sends the hello at once: send() starts a write only when open_
      // is true.
      self->open_ = true;
      self->callbacks_.opened();
      self->readNext();
      // Writes what was queued before the handshake ended. If opened() has already started a
      // write, that write's handler empties the queue, and a second write here would overlap it.
      if (!self->out_.empty() && !self->writing_) self->writeNext();
    });
  }

  // Keeps one read outstanding and starts the next after the message has been handled, so messages
  // reach Link one by one in the order they came.
  void readNext() {
    ws_.async_read(buffer_, [self = me()](beast::error_code ec, size_t) {
      if (ec) return self->fail(ec == websocket::error::closed ? "the server closed the connection" : ec.message());
      std::string text = beast::buffers_to_string(self->buffer_.data());
      // The next read appends to the buffer, so what was just copied out has to be removed first,
      // or the next message would begin with this one.
      self->buffer_.consume(self->buffer_.size());
      if (self->closed_) return;
      self->callbacks_.message(std::move(text));
      // The message callback may have closed this connection, for instance over an answer Link
      // could not accept.
      if (!self->closed_) self->readNext();
    });
  }

  void writeNext() {
    writing_ = true;
    // asio::buffer only points at the string, so the front must stay in the queue until the write
    // has ended. Adding at the back of a deque leaves references to its elements valid, so send()
    // may queue more meanwhile.
    ws_.async_write(asio::buffer(out_.front()), [self = me()](beast::error_code ec, size_t) {
      self->writing_ = false;
      if (ec) return self->fail(ec.message());
      self->out_.pop_front();
      if (!self->out_.empty() && !self->closed_) self->writeNext();
    });
  }

  tcp::resolver resolver_;
  Ws ws_;
  ServiceEndpoint endpoint_;
  ServiceTreeOptions options_;
  Callbacks callbacks_;
  beast::flat_buffer buffer_;
  // While writing_ is true, the front is the message being written.
  std::deque<std::string> out_;
  bool writing_ = false;
  bool open_ = false;
  bool closed_ = false;
};

}  // namespace

// The transport: one WebSocket at a time, to one of the service's processes, on an Asio I/O
// thread. The waiting writes, the update at work, settles and the listeners' values are
// RemoteTreeClient's.
class ServiceTreeDatabase::Link final : public RemoteTreeClient {
 public:
  // The base gets its settings before `options` is moved into options_. The work guard keeps
  // io_.run() from returning in moments when nothing is pending, such as right after the thread
  // starts.
  Link(ServiceTreeOptions options, MainThreadQueue& queue, Log& log)
      : RemoteTreeClient(remoteSettings(options), queue, log), options_(std::move(options)),
        guard_(asio::make_work_guard(io_)), reconnectTimer_(io_), watchTimer_(io_), quitTimer_(io_) {
    // at() throws on an empty list, so Link can't exist without an endpoint, and front() and the
    // index in connect() rely on that.
    where_ = processAddress(options_.endpoints.at(0));
    // One TLS context checks every process's certificate: each CA file named is trusted.
    tls_.set_verify_mode(asio::ssl::verify_peer);
    // A set, so a file shared by several processes is loaded once. An empty name stands for the
    // system's certificates, and a list of loopback hosts alone loads nothing.
    std::set<std::string> caFiles;
    for (const auto& endpoint : options_.endpoints)
      if (endpoint.tls) caFiles.insert(endpoint.caFile);
    for (const auto& caFile : caFiles) {
      boost::system::error_code ec;
      if (caFile.empty())
        tls_.set_default_verify_paths(ec);
      else
        tls_.load_verify_file(caFile, ec);
      // Logged and no more: the game starts anyway, and a handshake with a process whose
      // certificate can't be verified fails like any other connection.
      if (ec) log_.error("tree database: can't load the CA certificates " + (caFile.empty() ? std::string("of the system") : caFile) + ": " + ec.message());
    }
    // Runs before the I/O thread exists, so the identity needs no lock although that thread uses
    // it afterwards.
    loadIdentity();
  }

  void start() override {
    asio::post(io_, [this] {
      connect();
      watch();
    });
    thread_ = std::thread([this] { io_.run(); });
  }

  // Blocks until the I/O thread has ended, which with unsent writes may take up to quitGrace. The
  // listeners are deactivated after the join, when no handler can run any more.
  void stop() override {
    asio::post(io_, [this] { beginQuit(); });
    if (thread_.joinable()) thread_.join();
    deactivateListeners();
  }

  // Any thread: the claim goes to the I/O thread.
  void claim(std::string playerKey, KeyClaimDone done) {
    {
      // Counted on the caller's thread, before the post, so an awaitClaims() right after claim()
      // already waits for it even if the I/O thread has not seen it.
      std::lock_guard lock(claimsMutex_);
      ++claimsOpen_;
    }
    asio::post(io_, [this, key = std::move(playerKey), done = std::move(done)]() mutable {
      // Three cases: online, it is sent now; while a connection is being made, it waits for
      // onlineAgain() or lost(); otherwise it is answered at once. Either way it is answered
      // without waiting out a reconnect delay.
      if (isOnline()) return sendClaim(std::move(key), std::move(done));
      if (isConnecting() && !stopping_) {
        claimsWaiting_.emplace_back(std::move(key), std::move(done));
        return;
      }
      answerClaim(std::move(done), KeyClaim::kCannotAsk);  // the service is known to be away
    });
  }

  // Until every claim asked before has its answer posted; false when `timeout` ran out first.
  bool awaitClaims(std::chrono::milliseconds timeout) {
    std::unique_lock lock(claimsMutex_);
    // The condition is that no claim is open at all, so one asked by another thread during the
    // wait prolongs it.
    return claimsCv_.wait_for(lock, timeout, [&] { return claimsOpen_ == 0; });
  }

 private:
  // What the server owes an answer for, by request id.
  struct InFlight {
    // The kind decides in answer() which replies are acceptable and which base method gets the
    // result.
    enum class Kind { kWrite, kRead, kUpdateRead, kUpdateWrite, kListen, kBarrier, kClaim } kind;
    TreePath path;                   // kWrite, kRead, kUpdateRead, kUpdateWrite
    uint64_t listener = 0;           // kListen
    std::shared_ptr<SettleWaiter> waiter;  // kBarrier
    bool ok = true;                  // kBarrier: what the waiter is told
    SteadyClock::time_point sentAt;
  };

  // Moves the operation to the I/O thread, where accept() may use the connection and the tables
  // without locks.
  void handOver(Op op) override {
    asio::post(io_, [this, op = std::move(op)]() mutable { accept(std::move(op)); });
  }

  // ---- connection ----------------------------------------------------------------------------

  void connect() {
    // A wire that exists, whether still connecting or up, makes this a no-op; lost() clears it
    // before a new attempt is planned.
    if (stopping_ || wire_) return;
    connecting();
    // Each callback carries the number of its own attempt. If attempt 3 is lost and attempt 4
    // begins, a late callback of 3 compares 3 with 4 and does nothing, so it can't end the new
    // connection.
    const uint64_t generation = ++generation_;
    const ServiceEndpoint& endpoint = options_.endpoints[process_];
    where_ = processAddress(endpoint);
    if (endpoint.tls)
      wire_ = std::make_shared<WireOver<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>>(io_, io_, tls_);
    else
      wire_ = std::make_shared<WireOver<websocket::stream<beast::tcp_stream>>>(io_, io_);
    Wire::Callbacks callbacks;
    callbacks.opened = [this, generation] {
      if (generation == generation_) opened();
    };
    callbacks.message = [this, generation](std::string text) {
      if (generation == generation_) onMessage(text);
    };
    callbacks.closed = [this, generation](std::string why) {
      if (generation == generation_) lost(why);
    };
    wire_->start(endpoint, options_, std::move(callbacks));
  }

  // The connection is up: the hello names this game's identity (or asks for one), and nothing
  // else goes out before the welcome.
  void opened() {
    greeting_ = true;
    helloSentAt_ = SteadyClock::now();
    // `run` stays the same through every reconnect of this Link. Without `device` and `secret` the
    // hello asks for a new identity.
    ServiceJson hello = {{"op", "hello"}, {"version", kServiceProtocolVersion}, {"run", run_}};
    if (!deviceId_.empty()) {
      hello["device"] = deviceId_;
      hello["secret"] = deviceSecret_;
    }
    send(hello);
  }

  // With a secret in it the welcome hands out a new identity, which is kept. Without one it must
  // repeat the id the hello named, so a game that sent none needs a secret here.
  void welcomed(const ServiceJson& message) {
    auto device = message.find("device");
    auto secret = message.find("secret");
    if (device == message.end() || !device->is_string() || !isDeviceIdText(device->get_ref<const std::string&>()) ||
        (secret != message.end() && (!secret->is_string() || !isDeviceSecretText(secret->get_ref<const std::string&>()))))
      return lost("the service's welcome names no device identity this game can keep");
    if (secret != message.end()) {
      keepIdentity(device->get<std::string>(), secret->get<std::string>());
    } else if (device->get_ref<const std::string&>() != deviceId_) {
      return lost("the service welcomed another device identity than this game's");
    }
    // Cleared before the client goes online: from now on answer() reads messages as events and
    // replies with ids, not as replies to the hello.
    greeting_ = false;
    cameOnline("the service at " + where_);
  }

  // The connection could not be made, or broke: what the server did not answer is sent again
  // (writes, updates) or fails (reads), and the client tries again after reconnectDelay, with
  // the service's next process.
  void lost(const std::string& why) {
    // The wire's own close() calls nothing back, so lost() does not enter itself. Resetting the
    // pointer is what lets connect() make another.
    if (wire_) wire_->close();
    wire_.reset();
    // Read before connectionLost(), so the log can tell a broken connection from one that was
    // never made.
    const bool wasOnline = isOnline();
    greeting_ = false;
    std::map<uint64_t, InFlight> owed;
    // The table is emptied in one step. Barriers get their answer from here; claims have their
    // callbacks in claims_ and are answered below, and reads, writes and updates are left to
    // connectionLost().
    owed.swap(inFlight_);
    for (auto& [id, f] : owed)
      if (f.kind == InFlight::Kind::kBarrier) f.waiter->signal(false);
    // Nobody can say whose a key is while the service is away.
    for (auto& [id, claim] : claims_) answerClaim(std::move(claim.second), KeyClaim::kCannotAsk);
    claims_.clear();
    for (auto& claim : claimsWaiting_) answerClaim(std::move(claim.second), KeyClaim::kCannotAsk);
    claimsWaiting_.clear();
    // A write goes out again marked "again": the service writes each game's writes on the run's
    // record in the store by their issue numbers, so whichever process gets it applies it only
    // if no process did before.
    connectionLost([&] {
      const std::string line = (wasOnline ? "tree database: lost the connection to the service at " + where_ + " ("
                                          : "tree database: can't reach the service at " + where_ + " (") +
                               printableServerText(why) + "); the game goes on offline, keeps " +
                               std::to_string(unsentWrites()) + " writes to send and tries again every " +
                               std::to_string(options_.reconnectDelay.count()) + " ms" +
                               (options_.endpoints.size() > 1 ? ", each time the service's next process" : "");
      tellOutage(line, wasOnline);
    });
    // While quitting there is no further attempt: the quit ends here, whatever is still unsent.
    if (stopping_) return finishQuit();
    // Moves on after every loss, also that of a connection that worked. With three processes the
    // index goes 0, 1, 2 and then (2 + 1) % 3 = 0; with one it stays 0.
    process_ = (process_ + 1) % options_.endpoints.size();
    reconnectTimer_.expires_after(options_.reconnectDelay);
    reconnectTimer_.async_wait([this](boost::system::error_code ec) {
      if (!ec) connect();
    });
  }

  // A server that holds an answer longer than the command time-out is treated as gone.
  void watch() {
    // Checks four times per time-out, but not more often than every 50 ms. With a commandTimeout
    // of 2000 ms it looks every 500 ms, so silence is noticed after roughly 2000 to 2500 ms.
    const auto period = std::max(std::chrono::milliseconds(50), options_.commandTimeout / 4);
    watchTimer_.expires_after(period);
    watchTimer_.async_wait([this](boost::system::error_code ec) {
      // Once quitting has begun this watch ends, and quitTimer_ bounds the wait instead.
      if (ec || stopping_) return;
      if (isOnline()) {
        auto oldest = SteadyClock::time_point::max();
        // All entries are compared because ids don't tell the order of sending: a write sent again
        // keeps its old number but has a new time.
        for (const auto& [id, f] : inFlight_) oldest = std::min(oldest, f.sentAt);
        if (oldest != SteadyClock::time_point::max() && SteadyClock::now() - oldest >= options_.commandTimeout)
          lost("no answer for " + std::to_string(options_.commandTimeout.count()) + " ms");
      } else if (greeting_ && SteadyClock::now() - helloSentAt_ >= options_.commandTimeout) {
        // A process that took the connection and never welcomes the game (its store stalls)
        // would keep it waiting for ever; another process, or this one later, may answer.
        lost("no welcome for " + std::to_string(options_.commandTimeout.count()) + " ms");
      }
      // Armed again even after lost(), so one chain of waits serves every connection.
      watch();
    });
  }

  void send(const ServiceJson& message) {
    if (wire_) wire_->send(dumpServiceMessage(message));
  }

  // Stamps the time itself, so callers leave sentAt empty. The id must not be in the table
  // already: emplace would keep the older entry and drop this one.
  void owe(uint64_t id, InFlight f) {
    f.sentAt = SteadyClock::now();
    inFlight_.emplace(id, std::move(f));
  }

  // ---- what RemoteTreeClient sends; the issue number is the request's id ---------------------

  void sendWrite(const Op& op) override {
    ServiceJson set = {{"op", "set"}, {"id", op.seq}, {"path", joinPath(op.path)}, {"value", nodeToJson(op.value)}};
    if (op.again) set["again"] = true;
    send(set);
    // Recording after sending is no race: the reply is handled by a later handler on this same
    // thread.
    owe(op.seq, InFlight{InFlight::Kind::kWrite, op.path, 0, nullptr, true, {}});
  }

  void sendRead(const Op& op) override {
    send({{"op", "read"}, {"id", op.seq}, {"path", joinPath(op.path)}});
    owe(op.seq, InFlight{InFlight::Kind::kRead, op.path, 0, nullptr, true, {}});
  }

  bool sendListen(uint64_t key, Listener& listener) override {
    send({{"op", "listen"}, {"id", key}, {"path", joinPath(listener.registration->path)}});
    // The listener's key is the request's id and later also the id of its events. The path is left
    // empty because the answer finds it through the listener.
    owe(key, InFlight{InFlight::Kind::kListen, {}, key, nullptr, true, {}});
    return true;
  }

  void sendUpdateRead(const Op& u) override {
    send({{"op", "read"}, {"id", u.seq}, {"path", joinPath(u.path)}});
    owe(u.seq, InFlight{InFlight::Kind::kUpdateRead, u.path, 0, nullptr, true, {}});
  }

  void sendUpdateWrite(const Op& u) override {
    // `expected` is the node the new value was worked out from. The service answers "done", or
    // "changed" with the present node, which answer() passes to updateRead() as if it had just
    // been read.
    send({{"op", "update"}, {"id", u.seq}, {"path", joinPath(u.path)}, {"expected", nodeToJson(u.expected)},
          {"value", nodeToJson(u.value)}});
    owe(u.seq, InFlight{InFlight::Kind::kUpdateWrite, u.path, 0, nullptr, true, {}});
  }

  // Once the server has answered every operation issued before it, a barrier makes sure the
  // events those operations raised have arrived too.
  void sendBarrier(std::shared_ptr<SettleWaiter> waiter, bool ok) override {
    const uint64_t id = nextNumber();
    // The waiter is told `ok` when the barrier passes, and false if the connection is lost first.
    owe(id, InFlight{InFlight::Kind::kBarrier, {}, 0, std::move(waiter), ok, {}});
    send({{"op", "barrier"}, {"id", id}});
  }

  void listenerRemoved(uint64_t key, const std::shared_ptr<ListenerRegistration>&) override {
    // No answer is owed for this, so nothing goes into inFlight_. Events already on their way find
    // no listener and are dropped in onEvent().
    if (isOnline()) send({{"op", "unlisten"}, {"id", key}});
  }

  void onlineAgain() override {
    auto waiting = std::move(claimsWaiting_);
    // A moved-from vector has no promised content, so it is cleared before anything new can be
    // added.
    claimsWaiting_.clear();
    for (auto& [key, done] : waiting) sendClaim(std::move(key), std::move(done));
  }

  // ---- whose a player key is -----------------------------------------------------------------

  void sendClaim(std::string key, KeyClaimDone done) {
    const uint64_t id = nextNumber();
    send({{"op", "claim"}, {"id", id}, {"key", key}});
    owe(id, InFlight{InFlight::Kind::kClaim, {}, 0, nullptr, true, {}});
    // A claim stands in two tables under one id: inFlight_ gives it the time-out and recognises
    // the answer, claims_ holds the key and the callback. The key is moved only here, after the
    // message took its copy.
    claims_.emplace(id, std::make_pair(std::move(key), std::move(done)));
  }

  void answerClaim(KeyClaimDone done, KeyClaim claim) {
    // Posted before the count drops, so when awaitClaims() returns true the answers are already in
    // the queue. The callback runs from that queue, not on this thread.
    if (done) queue_.post([done = std::move(done), claim] { done(claim); });
    std::lock_guard lock(claimsMutex_);
    if (claimsOpen_ > 0) --claimsOpen_;
    claimsCv_.notify_all();
  }

  // The service says whose the key is; a claim it could not settle (its store away, a key it
  // refused) leaves the question open, as an absent service does.
  void claimAnswered(uint64_t id, const std::string& op, const ServiceJson& message) {
    auto it = claims_.find(id);
    if (it == claims_.end()) return;
    // Taken out of the table before any answer is given, so a lost() further down can't answer the
    // same claim twice.
    auto [key, done] = std::move(it->second);
    claims_.erase(it);
    auto yours = message.find("yours");
    if (op == "claimed" && yours != message.end() && yours->is_boolean())
      return answerClaim(std::move(done), yours->get<bool>() ? KeyClaim::kYours : KeyClaim::kTaken);
    // Answered before the lost() below, which no longer finds this claim in claims_ and would
    // leave it open.
    answerClaim(std::move(done), KeyClaim::kCannotAsk);
    if (op != "failed") return lost("the service answered a claim with " + printableServerText(op));
    log_.warning("tree database: the service could not say whose the player key " + printableServerText(key) +
                 " is: " + reasonOf(message));
  }

  // ---- answers -------------------------------------------------------------------------------

  void onMessage(const std::string& text) {
    answer(text);
    // Any answer may have confirmed the last write a quit is waiting for, so this is checked after
    // each message.
    finishQuitWhenSent();
  }

  void answer(const std::string& text) {
    // Parses without exceptions: broken text gives a value without a usable op, which the check
    // below turns into a lost connection.
    ServiceJson message = ServiceJson::parse(text, nullptr, false);
    const std::string op = messageOp(message);
    if (op.empty()) return lost("the service sent a message this game can't read");
    if (op == "error") {
      auto identity = message.find("identity");
      // Counts only as a reply to a hello that named an identity. The next hello then goes out
      // without one, and its welcome brings a new id and secret to keep.
      if (greeting_ && identity != message.end() && identity->is_boolean() && identity->get<bool>() && !deviceId_.empty()) {
        log_.warning("tree database: the service at " + where_ + " does not know this game's device identity (" +
                     reasonOf(message) + "); the game asks for a new one");
        forgetIdentity();
        return;
      }
      log_.error("tree database: the service at " + where_ + " ended the connection: " + reasonOf(message));
      return;
    }
    if (greeting_) {
      if (op != "welcome") return lost("the service answered the hello with " + printableServerText(op));
      return welcomed(message);
    }
    const auto id = messageId(message);
    if (!id) return lost("the service sent an answer without a valid id");
    // Sorted out before the table is searched, because an event's id is a listener's key and
    // answers no request.
    if (op == "event") return onEvent(*id, message);
    auto it = inFlight_.find(*id);
    if (it == inFlight_.end()) return lost("the service answered a request nobody made");
    InFlight f = std::move(it->second);
    // Removed before the result is handled. An update's next step is sent under the same id, and
    // owe() could not record it while the old entry was there. A second answer to one request is
    // thus also one nobody made.
    inFlight_.erase(it);
    switch (f.kind) {
      case InFlight::Kind::kWrite: {
        // Three outcomes: true is stored, false is a refusal with a reason, and nothing means the
        // answer makes no sense, which costs the connection.
        const auto stored = op == "done" ? storedOf(message) : std::nullopt;
        if (!stored) return lost("the service answered a write with " + printableServerText(op));
        return writeAnswered(*id, *stored, *stored ? std::string() : reasonOf(message));
      }
      case InFlight::Kind::kRead: {
        auto value = message.find("value");
        // Unlike a write, a read with an unfitting answer just fails, and the connection stays.
        if (op != "value" || value == message.end())
          return readFailed(*id, op == "failed" ? reasonOf(message) : printableServerText(op));
        return readAnswered(*id, nodeOf(*value, f.path));
      }
      case InFlight::Kind::kUpdateRead: {
        auto value = message.find("value");
        if (op != "value" || value == message.end())
          return updateFailed(*id, op == "failed" ? reasonOf(message) : printableServerText(op));
        return updateRead(*id, nodeOf(*value, f.path));
      }
      case InFlight::Kind::kUpdateWrite: {
        if (op == "changed") {
          // Say the game read 5 and sent 6 with 5 expected, while another client had stored 7: the
          // answer carries 7, and the update goes on from there.
          auto now = message.find("now");
          if (now == message.end()) return lost("the service answered an update without the node");
          return updateRead(*id, nodeOf(*now, f.path));
        }
        const auto stored = op == "done" ? storedOf(message) : std::nullopt;
        if (!stored) return lost("the service answered an update with " + printableServerText(op));
        if (!*stored) return updateRefused(*id, reasonOf(message));
        return updateStored(*id);
      }
      case InFlight::Kind::kListen: {
        auto listener = listeners().find(f.listener);
        if (op == "failed")
          log_.error("tree database: the service would not listen to " +
                     (listener != listeners().end() ? joinPath(listener->second.registration->path) : std::string("a node")) +
                     ": " + reasonOf(message));
        else if (op != "listening")
          return lost("the service answered a listen with " + printableServerText(op));
        // Looked up again by key because it may have been removed since. A refused listen also
        // ends as attached; the refusal is told in the log.
        if (listener != listeners().end()) listenerAttached(listener->second);
        return;
      }
      case InFlight::Kind::kBarrier:
        if (op != "passed") return lost("the service answered a barrier with " + printableServerText(op));
        f.waiter->signal(f.ok);
        return;
      case InFlight::Kind::kClaim: return claimAnswered(*id, op, message);
    }
  }

  static std::string reasonOf(const ServiceJson& message) {
    auto reason = message.find("reason");
    return reason != message.end() && reason->is_string() ? printableServerText(reason->get<std::string>())
                                                          : "no reason given";
  }

  // Keeps a missing or non-boolean field apart from false: the first breaks the protocol, the
  // second is a refusal.
  static std::optional<bool> storedOf(const ServiceJson& message) {
    auto stored = message.find("stored");
    if (stored == message.end() || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
  }

  // A node the server sent for `path`; values this game can't read are left out, and said so.
  NodePtr nodeOf(const ServiceJson& value, const TreePath& path) {
    size_t skipped = 0;
    NodePtr node = nodeFromJson(value, path.size(), skipped);
    noteSkipped(skipped, joinPath(path));
    return node;
  }

  void onEvent(uint64_t id, const ServiceJson& message) {
    auto it = listeners().find(id);
    if (it == listeners().end()) return;  // detached meanwhile
    Listener& listener = it->second;
    const TreePath& path = listener.registration->path;
    auto value = message.find("value");
    // An event brings either the whole node, which replaces what the listener had, or just the
    // changes, which need that earlier node to be applied to.
    if (value != message.end()) return deliver(listener, nodeOf(*value, path));  // also what changed while offline
    // What changed since the value this listener was sent last.
    auto changes = message.find("changes");
    if (changes == message.end()) return lost("the service sent an event without a value");
    // `known` must be set by an earlier whole value; without one the changes have no base, and the
    // connection is given up.
    if (!listener.known) return lost("the service sent a change before the node it changes");
    size_t skipped = 0;
    auto node = applyJsonChanges(listener.tree, *changes, path.size(), skipped);
    if (!node) return lost("the service sent changes this game can't read");
    noteSkipped(skipped, joinPath(path));
    deliver(listener, std::move(*node));
  }

  // ---- the device identity ------------------------------------------------------------------
  // The file holds three lines: the service's address (an identity is the service's own), the
  // id, the secret. Anything else in it is not this game's and is ignored. The address is the
  // first process the game was given; every process of a service knows the same identities, so
  // the file is this service's when it names any process of the list.

  std::string identityAddress() const { return "qvs://" + processAddress(options_.endpoints.front()); }

  // If the file was written for "a:1" and the list is now "b:2,a:1", the identity still counts.
  // The comparison is by text, so the same machine under another name does not match.
  bool ownAddress(const std::string& address) const {
    return std::any_of(options_.endpoints.begin(), options_.endpoints.end(),
                       [&](const ServiceEndpoint& endpoint) { return address == "qvs://" + processAddress(endpoint); });
  }

  void loadIdentity() {
    const auto& file = options_.identityFile;
    std::error_code ec;
    // No file is the ordinary first start and passes without a word; the hello then asks for an
    // identity.
    if (file.empty() || !std::filesystem::exists(file, ec)) return;
    if (const std::string problem = narrowToPrivate(file); !problem.empty())
      log_.warning("tree database: the device identity file " + file.string() + ": " + problem);
    std::ifstream in(file);
    std::string address, id, secret;
    // A missing line leaves its string empty, so a short file is caught by the checks below.
    std::getline(in, address);
    std::getline(in, id);
    std::getline(in, secret);
    // The file is left as it is until an identity from this service replaces it.
    if (!ownAddress(address)) return;  // another service's
    if (!isDeviceIdText(id) || !isDeviceSecretText(secret)) {
      log_.warning("tree database: the device identity file " + file.string() +
                   " is not in the game's form; the game asks the service for a new identity");
      return;
    }
    deviceId_ = id;
    deviceSecret_ = secret;
  }

  // Written whole to a new file (0600 from the start) that then takes the old one's place, so a
  // crash leaves either identity, never half of one.
  void keepIdentity(const std::string& id, const std::string& secret) {
    // Set in memory first, so reconnects of this run use the identity even if the file can't be
    // written.
    deviceId_ = id;
    deviceSecret_ = secret;
    const auto& file = options_.identityFile;
    if (file.empty()) return;
    const std::filesystem::path fresh = file.string() + ".new";
    ::unlink(fresh.c_str());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::string text = identityAddress() + "\n" + id + "\n" + secret + "\n";
    // The order matters: the content is forced to disk before the rename, or a crash could leave
    // the final name on an incomplete file. A short write counts as a failure.
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    // close() stands first in the expression so the descriptor is released even when the write
    // failed.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(fresh.c_str(), file.c_str()) == 0;
    if (!ok) {
      ::unlink(fresh.c_str());
      log_.error("tree database: can't keep the device identity in " + file.string() +
                 "; this run plays with it, the next asks for a new one");
    }
  }

  // Removes the file as well, so neither the next hello nor the next start offers the refused
  // identity.
  void forgetIdentity() {
    deviceId_.clear();
    deviceSecret_.clear();
    if (!options_.identityFile.empty()) ::unlink(options_.identityFile.c_str());
  }

  // ---- quitting ------------------------------------------------------------------------------

  void beginQuit() {
    stopping_ = true;
    stopTakingWrites();
    reconnectTimer_.cancel();
    // Offline, or with nothing left to send, there is nothing to wait for. Otherwise the quit ends
    // at the first of three: the last write is answered, quitGrace runs out, or the connection is
    // lost.
    if (!isOnline() || unsentWrites() == 0) return finishQuit();
    quitTimer_.expires_after(options_.quitGrace);
    quitTimer_.async_wait([this](boost::system::error_code ec) {
      if (!ec) finishQuit();
    });
  }

  void finishQuitWhenSent() {
    if (stopping_ && unsentWrites() == 0) finishQuit();
  }

  void finishQuit() {
    // The grace timer, the last answer and a lost connection can each lead here, one after
    // another; the first does the work.
    if (quitDone_) return;
    quitDone_ = true;
    reportUnconfirmed();
    // Waiters are released with false, so a thread blocked on a settle does not outwait the
    // connection.
    for (auto& [id, f] : inFlight_)
      if (f.waiter) f.waiter->signal(false);
    failWaiters();
    ++generation_;  // no callback of the connection runs any more
    if (wire_) wire_->close();
    wire_.reset();
    reconnectTimer_.cancel();
    watchTimer_.cancel();
    quitTimer_.cancel();
    guard_.reset();
    // Makes run() return without the handlers still pending, which lets the join in stop() finish.
    io_.stop();
  }

  // ---- state ---------------------------------------------------------------------------------

  asio::io_context io_;  // first: the connection's handlers go with it, after everything else
  const ServiceTreeOptions options_;
  std::string where_;   // the process connected to or tried last
  size_t process_ = 0;  // which of options_.endpoints; the I/O thread's
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::ssl::context tls_{asio::ssl::context::tls_client};
  asio::steady_timer reconnectTimer_;
  asio::steady_timer watchTimer_;
  asio::steady_timer quitTimer_;
  std::thread thread_;

  // Everything below belongs to the I/O thread.
  std::shared_ptr<Wire> wire_;
  // Counts connection attempts; a callback carrying another number is stale.
  uint64_t generation_ = 0;
  bool greeting_ = false;  // the hello went out; the welcome has not come yet
  SteadyClock::time_point helloSentAt_;
  const std::string run_ = newClientRunId();  // this start of the game, named in every hello
  std::string deviceId_;
  std::string deviceSecret_;
  bool stopping_ = false;
  bool quitDone_ = false;
  std::map<uint64_t, InFlight> inFlight_;
  std::map<uint64_t, std::pair<std::string, KeyClaimDone>> claims_;  // sent, by request id
  std::vector<std::pair<std::string, KeyClaimDone>> claimsWaiting_;   // for the connection being made

  // Guards claimsOpen_, which callers' threads and the I/O thread both change. The claim tables
  // above belong to the I/O thread and need no lock.
  std::mutex claimsMutex_;
  std::condition_variable claimsCv_;
  size_t claimsOpen_ = 0;  // asked and not answered yet
};

// Makes the Link first and delegates, because both the base class and link_ need the same one.
ServiceTreeDatabase::ServiceTreeDatabase(ServiceTreeOptions options, MainThreadQueue& queue, Log& log, const Clock& clock)
    : ServiceTreeDatabase(std::make_shared<Link>(std::move(options), queue, log), queue, log, clock) {}

// The base is initialised before link_, so it gets its copy of the pointer before the pointer is
// moved.
ServiceTreeDatabase::ServiceTreeDatabase(std::shared_ptr<Link> link, MainThreadQueue& queue, Log& log, const Clock& clock)
    : RemoteTreeDatabase(link, queue, log, clock), link_(std::move(link)) {}

void ServiceTreeDatabase::claimPlayerKey(const std::string& playerKey, KeyClaimDone done) {
  link_->claim(playerKey, std::move(done));
}

// Waits for the claims first and gives the base what is left of the time: with 500 ms and claims
// that took 200, the base gets 300. An overrun is cut to 0 so the base does not get a negative
// time.
bool ServiceTreeDatabase::awaitAnswers(std::chrono::milliseconds timeout) {
  const auto start = std::chrono::steady_clock::now();
  if (!link_->awaitClaims(timeout)) return false;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return RemoteTreeDatabase::awaitAnswers(std::max(timeout - spent, std::chrono::milliseconds(0)));
}

}  // namespace quorvalle
