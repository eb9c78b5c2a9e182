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
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, colon);
  const auto portText = rest.substr(colon + 1);
  unsigned port = 0;
  auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (ec != std::errc() || p != portText.data() + portText.size() || port == 0 || port > 65535) return std::nullopt;
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) {
    host = host.substr(1, host.size() - 2);
    in6_addr v6{};
    if (inet_pton(AF_INET6, std::string(host).c_str(), &v6) != 1) return std::nullopt;
  } else {
    const bool hostOk = !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '.' || c == '-';
    });
    if (!hostOk) return std::nullopt;
  }
  ServiceEndpoint endpoint;
  endpoint.host = std::string(host);
  endpoint.port = uint16_t(port);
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
    if (!endpoint || endpoints.size() == kMaxServiceProcesses) return std::nullopt;
    endpoints.push_back(std::move(*endpoint));
    if (comma == std::string_view::npos) return endpoints;
    rest = rest.substr(comma + 1);
  }
}

namespace {

using SteadyClock = std::chrono::steady_clock;

class Waiter {
 public:
  void signal(bool ok) {
    std::lock_guard lock(mutex_);
    if (done_) return;
    done_ = true;
    ok_ = ok;
    cv_.notify_all();
  }
  bool wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return done_; }) && ok_;
  }
  bool signalled(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool ok_ = false;
};

size_t writeBytes(const TreePath& path, const NodePtr& value) {
  size_t bytes = 64;
  for (const auto& key : path) bytes += key.size() + 1;
  const TreeMeasure m = measureTree(value);
  return bytes + m.bytes + 16 * m.leaves;
}

// Server texts go to the log with their control characters spelled out and their length capped.
std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, 200)) {
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  if (text.size() > 200) out += "...";
  return out;
}

struct Op {
  enum class Type { kWrite, kRead, kAttach, kDetach, kSettle, kUpdate, kAnswers };
  Type type = Type::kWrite;
  uint64_t seq = 0;  // issue order; also the request's id on the wire
  TreePath path;
  NodePtr value;  // kWrite; kUpdate: the answer last sent
  ReadContinuation done;
  std::shared_ptr<ListenerRegistration> registration;
  std::shared_ptr<Waiter> waiter;
  size_t bytes = 0;
  bool again = false;  // sent before, and the connection broke before the server answered
  WriteDone writeDone;
  UpdateFn change;
  UpdateDone updateDone;
  int attempts = 0;
  bool conditionalSent = false;  // kUpdate: `expected` and `value` went out as a conditional write
  NodePtr expected;
};

// One connection attempt's transport: WebSocket, plain or through TLS. Everything on the I/O
// thread; the callbacks stop once close() was called.
class Wire : public std::enable_shared_from_this<Wire> {
 public:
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

template <typename Ws>
class WireOver final : public Wire {
 public:
  template <typename... Args>
  explicit WireOver(asio::io_context& io, Args&&... args) : resolver_(io), ws_(std::forward<Args>(args)...) {}

  void start(const ServiceEndpoint& endpoint, const ServiceTreeOptions& options, Callbacks callbacks) override {
    callbacks_ = std::move(callbacks);
    endpoint_ = endpoint;
    options_ = options;
    beast::get_lowest_layer(ws_).expires_after(options_.connectTimeout);
    resolver_.async_resolve(endpoint_.host, std::to_string(endpoint_.port),
                            [self = me()](beast::error_code ec, tcp::resolver::results_type found) {
                              if (ec) return self->fail("can't find the server: " + ec.message());
                              beast::get_lowest_layer(self->ws_).async_connect(
                                  found, [self](beast::error_code ec, const tcp::endpoint&) {
                                    if (ec) return self->fail(ec.message());
                                    self->secure();
                                  });
                            });
  }

  void send(std::string text) override {
    if (closed_) return;
    out_.push_back(std::move(text));
    if (!writing_ && open_) writeNext();
  }

  void close() override {
    if (closed_) return;
    closed_ = true;
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

 private:
  std::shared_ptr<WireOver> me() { return std::static_pointer_cast<WireOver>(shared_from_this()); }

  void fail(const std::string& why) {
    if (closed_) return;
    close();
    callbacks_.closed(why);
  }

  void secure() {
    if constexpr (std::is_same_v<Ws, websocket::stream<beast::ssl_stream<beast::tcp_stream>>>) {
      SSL* ssl = ws_.next_layer().native_handle();
      const std::string& host = endpoint_.host;
      in6_addr v6{};
      in_addr v4{};
      const bool literal = inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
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
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeout;
    timeout.handshake_timeout = options_.connectTimeout;
    timeout.idle_timeout = options_.commandTimeout;  // pings the server when idle; silence ends the connection
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.read_message_max(kMaxServiceAnswerBytes);
    ws_.text(true);
    ws_.async_handshake(endpoint_.host, "/", [self = me()](beast::error_code ec) {
      if (ec) return self->fail("WebSocket: " + ec.message());
      if (self->closed_) return;
      self->open_ = true;
      self->callbacks_.opened();
      self->readNext();
      if (!self->out_.empty() && !self->writing_) self->writeNext();
    });
  }

  void readNext() {
    ws_.async_read(buffer_, [self = me()](beast::error_code ec, size_t) {
      if (ec) return self->fail(ec == websocket::error::closed ? "the server closed the connection" : ec.message());
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (self->closed_) return;
      self->callbacks_.message(std::move(text));
      if (!self->closed_) self->readNext();
    });
  }

  void writeNext() {
    writing_ = true;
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
  std::deque<std::string> out_;
  bool writing_ = false;
  bool open_ = false;
  bool closed_ = false;
};

}  // namespace

class ServiceTreeDatabase::Link final : public ListenerDetacher, public std::enable_shared_from_this<Link> {
 public:
  Link(ServiceTreeOptions options, MainThreadQueue& queue, Log& log)
      : options_(std::move(options)), queue_(queue), log_(log), guard_(asio::make_work_guard(io_)),
        reconnectTimer_(io_), watchTimer_(io_), quitTimer_(io_) {
    where_ = processAddress(options_.endpoints.at(0));
    // One TLS context checks every process's certificate: each CA file named is trusted.
    tls_.set_verify_mode(asio::ssl::verify_peer);
    std::set<std::string> caFiles;
    for (const auto& endpoint : options_.endpoints)
      if (endpoint.tls) caFiles.insert(endpoint.caFile);
    for (const auto& caFile : caFiles) {
      boost::system::error_code ec;
      if (caFile.empty())
        tls_.set_default_verify_paths(ec);
      else
        tls_.load_verify_file(caFile, ec);
      if (ec) log_.error("tree database: can't load the CA certificates " + (caFile.empty() ? std::string("of the system") : caFile) + ": " + ec.message());
    }
    loadIdentity();
  }

  void start() {
    asio::post(io_, [this] {
      connect();
      watch();
    });
    thread_ = std::thread([this] { io_.run(); });
  }

  void stop() {
    asio::post(io_, [this] { beginQuit(); });
    if (thread_.joinable()) thread_.join();
    // The device's client is gone: deliveries it already queued must not run either.
    for (auto& [key, listener] : listeners_) listener.registration->active.store(false, std::memory_order_release);
  }

  void submit(Op op) {
    std::lock_guard lock(submitMutex_);
    op.seq = ++nextSeq_;
    asio::post(io_, [this, op = std::move(op)]() mutable { accept(std::move(op)); });
  }

  void detach(const std::shared_ptr<ListenerRegistration>& registration) override {
    Op op;
    op.type = Op::Type::kDetach;
    op.registration = registration;
    submit(std::move(op));
  }

  bool online() const { return onlineFlag_.load(std::memory_order_acquire); }

 private:
  struct Listener {
    std::shared_ptr<ListenerRegistration> registration;
    bool known = false;  // `tree` is what the listener last saw
    NodePtr tree;
    uint64_t attachSeq = 0;  // the attach operation, done once the server listens
  };

  // What the server owes an answer for, by request id.
  struct InFlight {
    enum class Kind { kWrite, kRead, kUpdateRead, kUpdateWrite, kListen, kBarrier } kind;
    Op op;                  // kWrite, kRead: kept to send again or fail
    uint64_t listener = 0;  // kListen
    std::shared_ptr<Waiter> waiter;  // kBarrier
    bool ok = true;                  // kBarrier: what the waiter is told
    SteadyClock::time_point sentAt;
  };

  // The outbox holds writes, reads, updates and listens in issue order: a listen waits behind an
  // update at work like any operation, so its first value holds every write issued before it.
  struct Queued {
    enum class Kind { kWrite, kRead, kUpdate, kListen } kind;
    Op op;
    uint64_t listener = 0;
  };

  // ---- connection ----------------------------------------------------------------------------

  // Operations wait while a connection is being made, as they would for a server that is slow
  // to answer; only a server known to be away fails reads at once.
  bool reachable() const { return online_ || connecting_; }

  void connect() {
    if (stopping_ || wire_) return;
    connecting_ = true;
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
    ServiceJson hello = {{"op", "hello"}, {"version", kServiceProtocolVersion}};
    if (!deviceId_.empty()) {
      hello["device"] = deviceId_;
      hello["secret"] = deviceSecret_;
    }
    send(hello);
  }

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
    greeting_ = false;
    connecting_ = false;
    online_ = true;
    onlineFlag_.store(true, std::memory_order_release);
    if (reportedOutage_)
      log_.info("tree database: connected to the service at " + where_ + " again; sending " + std::to_string(unsent_) +
                " waiting writes and reading " + std::to_string(listeners_.size()) + " listened nodes anew");
    if (dropped_)
      log_.error("tree database: " + std::to_string(dropped_) +
                 " writes made while the service was away were dropped: too many were waiting");
    reportedOutage_ = false;
    reportedFull_ = false;
    dropped_ = 0;
    // Every listener listens anew, after the waiting writes, so its first value holds them.
    std::erase_if(outbox_, [](const Queued& q) { return q.kind == Queued::Kind::kListen; });
    for (auto& [key, listener] : listeners_) outbox_.push_back(Queued{Queued::Kind::kListen, Op{}, key});
    pump();
    checkSettles();
    checkAnswers();
  }

  // The connection could not be made, or broke: what the server did not answer is sent again
  // (writes, updates) or fails (reads), and the client tries again after reconnectDelay.
  void lost(const std::string& why) {
    if (wire_) wire_->close();
    wire_.reset();
    const bool wasOnline = online_;
    online_ = false;
    connecting_ = false;
    greeting_ = false;
    std::deque<Queued> again;
    std::map<uint64_t, InFlight> owed;
    owed.swap(inFlight_);
    for (auto& [id, f] : owed) {
      switch (f.kind) {
        case InFlight::Kind::kWrite:
          // FIXME(the service applies a write sent again at most once, by device and issue number,
          // as qv_put does for the Redis backend): a write the service applied before the
          // connection broke is applied again, over any newer write another device made meanwhile.
          f.op.again = true;
          again.push_back(Queued{Queued::Kind::kWrite, std::move(f.op), 0});
          break;
        case InFlight::Kind::kRead:
          failRead(std::move(f.op.done));
          complete(id);
          break;
        case InFlight::Kind::kListen: {
          auto it = listeners_.find(f.listener);
          if (it != listeners_.end() && it->second.attachSeq) complete(std::exchange(it->second.attachSeq, 0));
          break;
        }
        case InFlight::Kind::kBarrier:
          f.waiter->signal(false);
          break;
        case InFlight::Kind::kUpdateRead:
        case InFlight::Kind::kUpdateWrite:
          break;  // the update at work goes on where it was
      }
    }
    if (update_) {
      update_->again = update_->conditionalSent;
      again.push_back(Queued{Queued::Kind::kUpdate, std::move(*update_), 0});
      update_.reset();
    }
    for (auto& q : outbox_) {
      if (q.kind == Queued::Kind::kWrite || q.kind == Queued::Kind::kUpdate) {
        again.push_back(std::move(q));
      } else if (q.kind == Queued::Kind::kRead) {
        failRead(std::move(q.op.done));
        complete(q.op.seq);
      }
    }
    outbox_.swap(again);
    for (auto& [key, listener] : listeners_)
      if (listener.attachSeq) complete(std::exchange(listener.attachSeq, 0));
    const std::string line = (wasOnline ? "tree database: lost the connection to the service at " + where_ + " ("
                                        : "tree database: can't reach the service at " + where_ + " (") +
                             printable(why) + "); the game goes on offline, keeps " + std::to_string(unsent_) +
                             " writes to send and tries again every " + std::to_string(options_.reconnectDelay.count()) +
                             " ms" + (options_.endpoints.size() > 1 ? ", each time the service's next process" : "");
    if (!reportedOutage_ || wasOnline) log_.warning(line);
    else log_.debug(line);
    reportedOutage_ = true;
    onlineFlag_.store(false, std::memory_order_release);
    checkSettles();
    checkAnswers();
    if (stopping_) return finishQuit();
    process_ = (process_ + 1) % options_.endpoints.size();
    reconnectTimer_.expires_after(options_.reconnectDelay);
    reconnectTimer_.async_wait([this](boost::system::error_code ec) {
      if (!ec) connect();
    });
  }

  // A server that holds an answer longer than the command time-out is treated as gone.
  void watch() {
    const auto period = std::max(std::chrono::milliseconds(50), options_.commandTimeout / 4);
    watchTimer_.expires_after(period);
    watchTimer_.async_wait([this](boost::system::error_code ec) {
      if (ec || stopping_) return;
      if (online_) {
        auto oldest = SteadyClock::time_point::max();
        for (const auto& [id, f] : inFlight_) oldest = std::min(oldest, f.sentAt);
        if (oldest != SteadyClock::time_point::max() && SteadyClock::now() - oldest >= options_.commandTimeout)
          lost("no answer for " + std::to_string(options_.commandTimeout.count()) + " ms");
      }
      watch();
    });
  }

  void send(const ServiceJson& message) {
    if (wire_) wire_->send(dumpServiceMessage(message));
  }

  // ---- operations ----------------------------------------------------------------------------

  void accept(Op op) {
    switch (op.type) {
      case Op::Type::kWrite:
      case Op::Type::kUpdate: {
        outstanding_.insert(op.seq);
        const size_t bytes = writeBytes(op.path, op.value);
        if (stopping_ || unsent_ >= options_.maxWaitingWrites || unsentBytes_ + bytes > options_.maxWaitingBytes) {
          if (!reportedFull_)
            log_.error("tree database: " + std::to_string(unsent_) +
                       " writes already wait for the service, as many as the game keeps; further writes are "
                       "dropped until it answers (the first: " + joinPath(op.path) + ")");
          reportedFull_ = true;
          ++dropped_;
          failed_.insert(op.seq);
          if (op.updateDone) queue_.post([done = std::move(op.updateDone)] { done(UpdateResult{}); });
          if (op.writeDone) queue_.post([done = std::move(op.writeDone)] { done(false); });
          complete(op.seq);
          return;
        }
        op.bytes = bytes;
        ++unsent_;
        unsentBytes_ += bytes;
        outbox_.push_back(Queued{op.type == Op::Type::kUpdate ? Queued::Kind::kUpdate : Queued::Kind::kWrite, std::move(op), 0});
        pump();
        return;
      }
      case Op::Type::kRead:
        outstanding_.insert(op.seq);
        if (!reachable()) {
          failRead(std::move(op.done));
          complete(op.seq);
          return;
        }
        outbox_.push_back(Queued{Queued::Kind::kRead, std::move(op), 0});
        pump();
        return;
      case Op::Type::kAttach: {
        const uint64_t key = op.seq;
        Listener& listener = listeners_[key];
        listener.registration = op.registration;
        byRegistration_[op.registration.get()] = key;
        if (!reachable()) return;  // it listens once the server is reached
        outstanding_.insert(key);
        listener.attachSeq = key;
        outbox_.push_back(Queued{Queued::Kind::kListen, Op{}, key});
        pump();
        return;
      }
      case Op::Type::kDetach: {
        auto found = byRegistration_.find(op.registration.get());
        if (found == byRegistration_.end()) return;
        const uint64_t key = found->second;
        byRegistration_.erase(found);
        auto it = listeners_.find(key);
        if (it->second.attachSeq) complete(it->second.attachSeq);
        listeners_.erase(it);
        if (online_) send({{"op", "unlisten"}, {"id", key}});
        return;
      }
      case Op::Type::kSettle:
        settleWaiting_.emplace_back(op.seq, std::move(op.waiter));
        checkSettles();
        return;
      case Op::Type::kAnswers:
        answerWaiting_.emplace_back(op.seq, std::move(op.waiter));
        checkAnswers();
        return;
    }
  }

  void failRead(ReadContinuation done) {
    if (done) queue_.post([done = std::move(done)] { done(std::nullopt); });
  }

  void complete(uint64_t seq) {
    outstanding_.erase(seq);
    checkSettles();
    checkAnswers();
  }

  void finishQuitWhenSent() {
    if (stopping_ && unsent_ == 0) finishQuit();
  }

  // Once the server has answered every operation issued before it, a barrier makes sure the
  // events those operations raised have arrived too.
  void barrier(std::shared_ptr<Waiter> waiter, bool ok) {
    uint64_t id;
    {
      std::lock_guard lock(submitMutex_);
      id = ++nextSeq_;
    }
    InFlight f{InFlight::Kind::kBarrier, Op{}, 0, std::move(waiter), ok, SteadyClock::now()};
    inFlight_.emplace(id, std::move(f));
    send({{"op", "barrier"}, {"id", id}});
  }

  bool doneBefore(uint64_t seq) const { return outstanding_.empty() || *outstanding_.begin() > seq; }

  void checkAnswers() {
    if (connecting_) return;
    while (!answerWaiting_.empty() && (!online_ || doneBefore(answerWaiting_.front().first))) {
      auto waiter = std::move(answerWaiting_.front().second);
      answerWaiting_.pop_front();
      if (online_) barrier(std::move(waiter), true);
      else waiter->signal(true);
    }
  }

  void checkSettles() {
    if (connecting_) return;
    while (!settleWaiting_.empty() && doneBefore(settleWaiting_.front().first)) {
      const uint64_t seq = settleWaiting_.front().first;
      auto waiter = std::move(settleWaiting_.front().second);
      settleWaiting_.pop_front();
      const bool ok = (failed_.empty() || *failed_.begin() > seq);
      failed_.erase(failed_.begin(), failed_.upper_bound(seq));
      if (online_) barrier(std::move(waiter), ok);
      else waiter->signal(ok);
    }
  }

  void pump() {
    while (online_ && !update_ && !outbox_.empty()) {
      Queued q = std::move(outbox_.front());
      outbox_.pop_front();
      const uint64_t id = q.kind == Queued::Kind::kListen ? q.listener : q.op.seq;
      switch (q.kind) {
        case Queued::Kind::kUpdate:
          update_ = std::move(q.op);
          sendUpdate();
          return;
        case Queued::Kind::kListen: {
          auto it = listeners_.find(q.listener);
          if (it == listeners_.end()) break;
          send({{"op", "listen"}, {"id", id}, {"path", joinPath(it->second.registration->path)}});
          inFlight_.emplace(id, InFlight{InFlight::Kind::kListen, Op{}, q.listener, nullptr, true, SteadyClock::now()});
          break;
        }
        case Queued::Kind::kWrite:
          send({{"op", "set"}, {"id", id}, {"path", joinPath(q.op.path)}, {"value", nodeToJson(q.op.value)}});
          inFlight_.emplace(id, InFlight{InFlight::Kind::kWrite, std::move(q.op), 0, nullptr, true, SteadyClock::now()});
          break;
        case Queued::Kind::kRead:
          send({{"op", "read"}, {"id", id}, {"path", joinPath(q.op.path)}});
          inFlight_.emplace(id, InFlight{InFlight::Kind::kRead, std::move(q.op), 0, nullptr, true, SteadyClock::now()});
          break;
      }
    }
  }

  // ---- the update at work ----------------------------------------------------------------------
  // It reads its node, works out its answer here and sends it as a conditional write, which the
  // server stores only if the node still holds what was read; otherwise the answer carries the
  // node as it is now, and the change runs again on that.

  void sendUpdate() {
    Op& u = *update_;
    const std::string path = joinPath(u.path);
    if (u.conditionalSent) {
      send({{"op", "update"}, {"id", u.seq}, {"path", path}, {"expected", nodeToJson(u.expected)},
            {"value", nodeToJson(u.value)}});
      inFlight_.emplace(u.seq, InFlight{InFlight::Kind::kUpdateWrite, Op{}, 0, nullptr, true, SteadyClock::now()});
    } else {
      send({{"op", "read"}, {"id", u.seq}, {"path", path}});
      inFlight_.emplace(u.seq, InFlight{InFlight::Kind::kUpdateRead, Op{}, 0, nullptr, true, SteadyClock::now()});
    }
  }

  void attemptUpdate(const NodePtr& now) {
    Op& u = *update_;
    const std::string path = joinPath(u.path);
    // Sent again after a lost connection, and the node holds our answer: the first send landed.
    if (u.again && u.conditionalSent && sameTree(now, u.value)) return finishUpdate(true, now);
    u.again = false;
    if (++u.attempts > kMaxUpdateAttempts) {
      log_.error("tree database: gave up the update of " + path + ": it was written by others " +
                 std::to_string(kMaxUpdateAttempts) + " times in a row meanwhile");
      return finishUpdate(false, nullptr);
    }
    const TreeMeasure m = measureTree(now);
    if (m.leaves > kMaxLeavesPerWrite || m.bytes > kMaxWriteBytes) {
      log_.error("tree database: refused the update of " + path + ": the node is larger than one write may be");
      return finishUpdate(false, nullptr);
    }
    const std::optional<TreeValue> answer = u.change(TreeSnapshot(u.path.back(), now));
    if (!answer) return finishUpdate(true, now);
    NodePtr value = answer->toNode();
    const std::string problem = TreeDatabase::writeProblem(value, u.path.size());
    if (!problem.empty()) {
      log_.error("tree database: refused the update of " + path + ": " + problem);
      return finishUpdate(false, nullptr);
    }
    if (sameTree(value, now)) return finishUpdate(true, now);
    u.expected = now;
    u.value = std::move(value);
    u.conditionalSent = true;
    sendUpdate();
  }

  void finishUpdate(bool stored, NodePtr value) {
    Op u = std::move(*update_);
    update_.reset();
    --unsent_;
    unsentBytes_ -= std::min(unsentBytes_, u.bytes);
    if (!stored) failed_.insert(u.seq);
    queue_.post([done = std::move(u.updateDone), result = UpdateResult{stored, TreeSnapshot(u.path.back(), std::move(value))}] {
      done(result);
    });
    complete(u.seq);
    pump();
  }

  // ---- answers -------------------------------------------------------------------------------

  void onMessage(const std::string& text) {
    answer(text);
    finishQuitWhenSent();
  }

  void answer(const std::string& text) {
    ServiceJson message = ServiceJson::parse(text, nullptr, false);
    const std::string op = messageOp(message);
    if (op.empty()) return lost("the service sent a message this game can't read");
    if (op == "error") {
      auto identity = message.find("identity");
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
      if (op != "welcome") return lost("the service answered the hello with " + printable(op));
      return welcomed(message);
    }
    const auto id = messageId(message);
    if (!id) return lost("the service sent an answer without a valid id");
    if (op == "event") return onEvent(*id, message);
    auto it = inFlight_.find(*id);
    if (it == inFlight_.end()) return lost("the service answered a request nobody made");
    InFlight f = std::move(it->second);
    inFlight_.erase(it);
    switch (f.kind) {
      case InFlight::Kind::kWrite: return onWriteAnswer(*id, f, op, message);
      case InFlight::Kind::kRead: return onReadAnswer(*id, f, op, message);
      case InFlight::Kind::kUpdateRead:
      case InFlight::Kind::kUpdateWrite: return onUpdateAnswer(*id, f, op, message);
      case InFlight::Kind::kListen: {
        auto listener = listeners_.find(f.listener);
        if (op == "failed")
          log_.error("tree database: the service would not listen to " +
                     (listener != listeners_.end() ? joinPath(listener->second.registration->path) : std::string("a node")) +
                     ": " + reasonOf(message));
        else if (op != "listening")
          return lost("the service answered a listen with " + printable(op));
        if (listener != listeners_.end() && listener->second.attachSeq)
          complete(std::exchange(listener->second.attachSeq, 0));
        return;
      }
      case InFlight::Kind::kBarrier:
        if (op != "passed") return lost("the service answered a barrier with " + printable(op));
        f.waiter->signal(f.ok);
        return;
    }
  }

  static std::string reasonOf(const ServiceJson& message) {
    auto reason = message.find("reason");
    return reason != message.end() && reason->is_string() ? printable(reason->get<std::string>()) : "no reason given";
  }

  static std::optional<bool> storedOf(const ServiceJson& message) {
    auto stored = message.find("stored");
    if (stored == message.end() || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
  }

  void onWriteAnswer(uint64_t id, InFlight& f, const std::string& op, const ServiceJson& message) {
    const auto stored = op == "done" ? storedOf(message) : std::nullopt;
    if (!stored) return lost("the service answered a write with " + printable(op));
    if (!*stored) {
      log_.error("tree database: the service refused the write to " + joinPath(f.op.path) + ": " + reasonOf(message));
      failed_.insert(id);
    }
    if (f.op.writeDone) queue_.post([done = std::move(f.op.writeDone), s = *stored] { done(s); });
    --unsent_;
    unsentBytes_ -= std::min(unsentBytes_, f.op.bytes);
    complete(id);
  }

  void onReadAnswer(uint64_t id, InFlight& f, const std::string& op, const ServiceJson& message) {
    const std::string path = joinPath(f.op.path);
    auto value = message.find("value");
    if (op == "value" && value != message.end()) {
      size_t skipped = 0;
      NodePtr node = nodeFromJson(*value, f.op.path.size(), skipped);
      noteSkipped(skipped, path);
      queue_.post([done = std::move(f.op.done), snapshot = TreeSnapshot(f.op.path.back(), std::move(node))] {
        done(snapshot);
      });
    } else {
      log_.error("tree database: the read of " + path + " failed: " + (op == "failed" ? reasonOf(message) : printable(op)));
      failRead(std::move(f.op.done));
    }
    complete(id);
  }

  void onUpdateAnswer(uint64_t, InFlight& f, const std::string& op, const ServiceJson& message) {
    if (!update_) return;
    const size_t keys = update_->path.size();
    const std::string path = joinPath(update_->path);
    size_t skipped = 0;
    if (f.kind == InFlight::Kind::kUpdateRead) {
      auto value = message.find("value");
      if (op != "value" || value == message.end()) {
        log_.error("tree database: the update of " + path + " failed: " + (op == "failed" ? reasonOf(message) : printable(op)));
        return finishUpdate(false, nullptr);
      }
      NodePtr node = nodeFromJson(*value, keys, skipped);
      noteSkipped(skipped, path);
      return attemptUpdate(node);
    }
    if (op == "changed") {
      auto now = message.find("now");
      if (now == message.end()) return lost("the service answered an update without the node");
      NodePtr node = nodeFromJson(*now, keys, skipped);
      noteSkipped(skipped, path);
      return attemptUpdate(node);
    }
    const auto stored = op == "done" ? storedOf(message) : std::nullopt;
    if (!stored) return lost("the service answered an update with " + printable(op));
    if (!*stored) log_.error("tree database: the service refused the update of " + path + ": " + reasonOf(message));
    finishUpdate(*stored, *stored ? update_->value : nullptr);
  }

  void onEvent(uint64_t id, const ServiceJson& message) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) return;  // detached meanwhile
    auto value = message.find("value");
    if (value == message.end()) return lost("the service sent an event without a value");
    Listener& listener = it->second;
    size_t skipped = 0;
    NodePtr node = nodeFromJson(*value, listener.registration->path.size(), skipped);
    noteSkipped(skipped, joinPath(listener.registration->path));
    if (listener.known)
      postChangeEvents(listener.registration, listener.tree, node);  // also what changed while offline
    else
      postAttachEvents(listener.registration, node);
    listener.known = true;
    listener.tree = std::move(node);
  }

  void noteSkipped(size_t skipped, const std::string& path) {
    if (skipped)
      log_.warning("tree database: " + std::to_string(skipped) + " unreadable values under " + path + " were left out");
  }

  // ---- the device identity ------------------------------------------------------------------
  // The file holds three lines: the service's address (an identity is the service's own), the
  // id, the secret. Anything else in it is not this game's and is ignored. The address is the
  // first process the game was given; every process of a service knows the same identities, so
  // the file is this service's when it names any process of the list.

  std::string identityAddress() const { return "qvs://" + processAddress(options_.endpoints.front()); }

  bool ownAddress(const std::string& address) const {
    return std::any_of(options_.endpoints.begin(), options_.endpoints.end(),
                       [&](const ServiceEndpoint& endpoint) { return address == "qvs://" + processAddress(endpoint); });
  }

  void loadIdentity() {
    const auto& file = options_.identityFile;
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return;
    if (const std::string problem = narrowToPrivate(file); !problem.empty())
      log_.warning("tree database: the device identity file " + file.string() + ": " + problem);
    std::ifstream in(file);
    std::string address, id, secret;
    std::getline(in, address);
    std::getline(in, id);
    std::getline(in, secret);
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
    deviceId_ = id;
    deviceSecret_ = secret;
    const auto& file = options_.identityFile;
    if (file.empty()) return;
    const std::filesystem::path fresh = file.string() + ".new";
    ::unlink(fresh.c_str());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::string text = identityAddress() + "\n" + id + "\n" + secret + "\n";
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(fresh.c_str(), file.c_str()) == 0;
    if (!ok) {
      ::unlink(fresh.c_str());
      log_.error("tree database: can't keep the device identity in " + file.string() +
                 "; this run plays with it, the next asks for a new one");
    }
  }

  void forgetIdentity() {
    deviceId_.clear();
    deviceSecret_.clear();
    if (!options_.identityFile.empty()) ::unlink(options_.identityFile.c_str());
  }

  // ---- quitting ------------------------------------------------------------------------------

  void beginQuit() {
    stopping_ = true;
    reconnectTimer_.cancel();
    if (!online_ || unsent_ == 0) return finishQuit();
    quitTimer_.expires_after(options_.quitGrace);
    quitTimer_.async_wait([this](boost::system::error_code ec) {
      if (!ec) finishQuit();
    });
  }

  void finishQuit() {
    if (quitDone_) return;
    quitDone_ = true;
    std::vector<std::string> unsent;
    for (const auto& [id, f] : inFlight_)
      if (f.kind == InFlight::Kind::kWrite) unsent.push_back(joinPath(f.op.path));
    if (update_) unsent.push_back(joinPath(update_->path));
    for (const auto& q : outbox_)
      if (q.kind == Queued::Kind::kWrite || q.kind == Queued::Kind::kUpdate) unsent.push_back(joinPath(q.op.path));
    if (!unsent.empty()) {
      log_.warning("tree database: the game quit with " + std::to_string(unsent.size()) +
                   " writes the service has not confirmed" + (online_ ? "" : " (it was away)"));
      constexpr size_t kListed = 50;
      for (size_t i = 0; i < unsent.size() && i < kListed; ++i) log_.warning("tree database: not confirmed: " + unsent[i]);
      if (unsent.size() > kListed) log_.warning("tree database: and " + std::to_string(unsent.size() - kListed) + " more");
    }
    for (auto& [id, f] : inFlight_)
      if (f.waiter) f.waiter->signal(false);
    for (auto& w : settleWaiting_) w.second->signal(false);
    for (auto& w : answerWaiting_) w.second->signal(false);
    ++generation_;  // no callback of the connection runs any more
    if (wire_) wire_->close();
    wire_.reset();
    online_ = false;
    onlineFlag_.store(false, std::memory_order_release);
    reconnectTimer_.cancel();
    watchTimer_.cancel();
    quitTimer_.cancel();
    guard_.reset();
    io_.stop();
  }

  // ---- state ---------------------------------------------------------------------------------

  asio::io_context io_;  // first: the connection's handlers go with it, after everything else
  const ServiceTreeOptions options_;
  MainThreadQueue& queue_;
  Log& log_;
  std::string where_;  // the process connected to or tried last
  size_t process_ = 0;  // which of options_.endpoints; the I/O thread's
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::ssl::context tls_{asio::ssl::context::tls_client};
  asio::steady_timer reconnectTimer_;
  asio::steady_timer watchTimer_;
  asio::steady_timer quitTimer_;
  std::thread thread_;
  std::atomic<bool> onlineFlag_{false};

  std::mutex submitMutex_;
  uint64_t nextSeq_ = 0;

  // Everything below belongs to the I/O thread.
  std::shared_ptr<Wire> wire_;
  uint64_t generation_ = 0;
  bool online_ = false;
  bool connecting_ = false;
  bool greeting_ = false;  // the hello went out; the welcome has not come yet
  std::string deviceId_;
  std::string deviceSecret_;
  bool stopping_ = false;
  bool quitDone_ = false;
  bool reportedOutage_ = false;
  bool reportedFull_ = false;
  size_t dropped_ = 0;
  size_t unsent_ = 0;  // writes and updates the server has not confirmed
  size_t unsentBytes_ = 0;
  std::map<uint64_t, Listener> listeners_;
  std::map<const ListenerRegistration*, uint64_t> byRegistration_;
  std::deque<Queued> outbox_;
  std::map<uint64_t, InFlight> inFlight_;
  std::optional<Op> update_;
  std::set<uint64_t> outstanding_;
  std::set<uint64_t> failed_;  // writes and updates refused or dropped, not yet reported by a settle
  std::deque<std::pair<uint64_t, std::shared_ptr<Waiter>>> settleWaiting_;
  std::deque<std::pair<uint64_t, std::shared_ptr<Waiter>>> answerWaiting_;
};

ServiceTreeDatabase::ServiceTreeDatabase(ServiceTreeOptions options, MainThreadQueue& queue, Log& log, const Clock& clock)
    : TreeDatabase(queue, log, clock), link_(std::make_shared<Link>(std::move(options), queue, log)) {
  link_->start();
}

ServiceTreeDatabase::~ServiceTreeDatabase() { link_->stop(); }

bool ServiceTreeDatabase::doSettle(std::chrono::milliseconds timeout) {
  auto waiter = std::make_shared<Waiter>();
  Op op;
  op.type = Op::Type::kSettle;
  op.waiter = waiter;
  link_->submit(std::move(op));
  return waiter->wait(timeout);
}

bool ServiceTreeDatabase::awaitAnswers(std::chrono::milliseconds timeout) {
  auto waiter = std::make_shared<Waiter>();
  Op op;
  op.type = Op::Type::kAnswers;
  op.waiter = waiter;
  link_->submit(std::move(op));
  return waiter->signalled(timeout);
}

bool ServiceTreeDatabase::online() const { return link_->online(); }

void ServiceTreeDatabase::doWrite(const TreePath& path, NodePtr value, WriteDone done) {
  Op op;
  op.type = Op::Type::kWrite;
  op.path = path;
  op.value = std::move(value);
  op.writeDone = std::move(done);
  link_->submit(std::move(op));
}

void ServiceTreeDatabase::doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) {
  Op op;
  op.type = Op::Type::kUpdate;
  op.path = path;
  op.change = std::move(change);
  op.updateDone = std::move(done);
  link_->submit(std::move(op));
}

void ServiceTreeDatabase::doRead(const TreePath& path, ReadContinuation done) {
  Op op;
  op.type = Op::Type::kRead;
  op.path = path;
  op.done = std::move(done);
  link_->submit(std::move(op));
}

ListenerHandle ServiceTreeDatabase::doListen(std::shared_ptr<ListenerRegistration> registration) {
  Op op;
  op.type = Op::Type::kAttach;
  op.registration = registration;
  link_->submit(std::move(op));
  return ListenerHandle(std::move(registration), link_);
}

}  // namespace quorvalle
