#include "platform/treedb/redis_connection.h"

#include <hiredis/hiredis.h>

#include <charconv>

namespace quorvalle {

namespace {

timeval toTimeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<decltype(tv.tv_sec)>(ms.count() / 1000);
  tv.tv_usec = static_cast<decltype(tv.tv_usec)>((ms.count() % 1000) * 1000);
  return tv;
}

RedisReply copyReply(const redisReply* r) {
  RedisReply out;
  switch (r->type) {
    case REDIS_REPLY_STRING: out.type = RedisReply::Type::kString; break;
    case REDIS_REPLY_ARRAY: out.type = RedisReply::Type::kArray; break;
    case REDIS_REPLY_INTEGER: out.type = RedisReply::Type::kInteger; break;
    case REDIS_REPLY_STATUS: out.type = RedisReply::Type::kStatus; break;
    case REDIS_REPLY_ERROR: out.type = RedisReply::Type::kError; break;
    default: out.type = RedisReply::Type::kNil; break;
  }
  if (r->str && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR))
    out.text.assign(r->str, r->len);
  out.integer = r->integer;
  if (r->type == REDIS_REPLY_ARRAY) {
    out.elements.reserve(r->elements);
    for (size_t i = 0; i < r->elements; ++i) out.elements.push_back(copyReply(r->element[i]));
  }
  return out;
}

std::string contextError(const redisContext* c) {
  return c && c->err ? std::string(c->errstr) : std::string("connection failed");
}

}  // namespace

std::optional<RedisEndpoint> parseRedisUrl(std::string_view url) {
  constexpr std::string_view scheme = "redis://";
  if (url.substr(0, scheme.size()) == scheme) url.remove_prefix(scheme.size());
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  const size_t colon = url.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view host = url.substr(0, colon);
  const std::string_view port = url.substr(colon + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) return std::nullopt;
  if (host.find_first_of("/@ ") != std::string_view::npos) return std::nullopt;
  return RedisEndpoint{std::string(host), uint16_t(value)};
}

std::unique_ptr<RedisConnection> RedisConnection::open(const RedisEndpoint& endpoint,
                                                       const RedisCredentials& credentials,
                                                       std::chrono::milliseconds connectTimeout,
                                                       std::chrono::milliseconds commandTimeout,
                                                       std::string& error) {
  redisContext* c = redisConnectWithTimeout(endpoint.host.c_str(), endpoint.port, toTimeval(connectTimeout));
  if (!c || c->err) {
    error = contextError(c);
    if (c) redisFree(c);
    return nullptr;
  }
  std::unique_ptr<RedisConnection> connection(new RedisConnection(c));
  if (redisSetTimeout(c, toTimeval(commandTimeout)) != REDIS_OK) {
    error = contextError(c);
    return nullptr;
  }
  redisEnableKeepAlive(c);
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

RedisConnection::~RedisConnection() { redisFree(context_); }

int RedisConnection::fd() const { return context_->fd; }

std::optional<RedisReply> RedisConnection::command(const std::vector<std::string>& args, std::string& error) {
  append(args);
  if (!flush(error)) return std::nullopt;
  void* raw = nullptr;
  if (redisGetReply(context_, &raw) != REDIS_OK || !raw) {
    error = contextError(context_);
    return std::nullopt;
  }
  RedisReply reply = copyReply(static_cast<redisReply*>(raw));
  freeReplyObject(raw);
  return reply;
}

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
  while (!done) {
    if (redisBufferWrite(context_, &done) != REDIS_OK) {
      error = contextError(context_);
      return false;
    }
  }
  return true;
}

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
    out.push_back(copyReply(static_cast<redisReply*>(raw)));
    freeReplyObject(raw);
  }
}

}  // namespace quorvalle
