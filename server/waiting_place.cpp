#include "server/waiting_place.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <boost/asio/steady_timer.hpp>

#include "platform/treedb/service_wire.h"
#include "server/device_identity.h"
#include "server/service_nodes.h"

namespace quorvalle::server {

namespace {

constexpr std::string_view kWaitingPlace = "waitingPlayers/player1";

std::string markPath(const std::string& device) { return serviceEntryPath(kServiceConnectionsKey, device); }

// The node holds exactly this text.
bool holdsText(const TreeSnapshot& now, const std::string& text) {
  return now.exists() && !now.hasChildren() && now.node()->kind == TreeNode::Kind::kText && now.text() == text;
}

// A connection's mark as stored: the mark, a blank, the UTC second.
std::string markText(const std::string& mark) { return mark + " " + std::to_string(serviceUnixNow()); }

// The node holds this connection's mark, written at any time.
bool holdsMark(const TreeSnapshot& now, const std::string& mark) {
  if (!now.exists() || now.hasChildren() || now.node()->kind != TreeNode::Kind::kText) return false;
  const std::string& text = now.node()->text;
  return text.size() > mark.size() && text.compare(0, mark.size(), mark) == 0 && text[mark.size()] == ' ';
}

}  // namespace

WaitingPlace::WaitingPlace(boost::asio::io_context& io, std::chrono::milliseconds grace, Log& log)
    : io_(io),
      grace_(grace),
      markLife_(std::max<std::chrono::seconds>(std::chrono::hours(1),
                                               2 * std::chrono::ceil<std::chrono::seconds>(grace))),
      log_(log) {}

WaitingPlace::~WaitingPlace() = default;

std::string WaitingPlace::connected(TreeDatabase& db, const std::string& device) {
  std::string mark = randomHex(16);
  db.reference(markPath(device)).setValue(markText(mark), [this, alive = std::weak_ptr<char>(alive_), device](bool stored) {
    if (!stored && !alive.expired())
      log_.warning("service: device " + device + "'s connection could not be marked; its queue entry outlives it");
  });
  return mark;
}

std::optional<std::string> WaitingPlace::entryWritten(const TreePath& path, const NodePtr& value) {
  if (joinPath(path) != kWaitingPlace) return std::nullopt;
  if (!value || value->kind != TreeNode::Kind::kText) return std::string();
  return value->text;
}

void WaitingPlace::disconnected(TreeDatabase& db, const std::string& device, const std::string& mark,
                                const std::string& queuedKey) {
  if (device.empty() || mark.empty()) return;
  if (queuedKey.empty()) return forget(db, device, mark);
  // The mark is dated anew, so no sweep takes it before the grace period ends: a connection may
  // have been open for longer than a mark lives. A mark the sweep took already is written again;
  // another connection's stays.
  db.reference(markPath(device)).update([mark, text = markText(mark)](const TreeSnapshot& now) -> std::optional<TreeValue> {
    if (!now.exists() || holdsMark(now, mark)) return TreeValue::text(text);
    return std::nullopt;
  });
  auto timer = std::make_shared<boost::asio::steady_timer>(io_, grace_);
  timer->async_wait([this, alive = std::weak_ptr<char>(alive_), timer, &db, device, mark,
                     queuedKey](boost::system::error_code ec) {
    if (ec || alive.expired()) return;
    graceEnded(db, device, mark, queuedKey);
  });
}

// The device's mark, if it is still this connection's, goes: the node holds only the devices that
// are connected or were a moment ago.
void WaitingPlace::forget(TreeDatabase& db, const std::string& device, const std::string& mark) {
  db.reference(markPath(device))
      .update([mark](const TreeSnapshot& now) -> std::optional<TreeValue> {
        if (holdsMark(now, mark)) return TreeValue();
        return std::nullopt;
      });
}

void WaitingPlace::graceEnded(TreeDatabase& db, const std::string& device, const std::string& mark,
                              const std::string& key) {
  db.reference(markPath(device)).read([this, alive = std::weak_ptr<char>(alive_), &db, device, mark, key](const ReadResult& r) {
    if (alive.expired()) return;
    if (!r) {
      log_.warning("service: can't tell whether device " + device + " is back; its queue entry is kept");
      return;
    }
    if (!holdsMark(*r, mark)) {
      log_.debug("service: device " + device + " connected again; its queue entry is kept");
      return;
    }
    // Only the key this connection put there: a finder may have paired with it and another
    // player queued since.
    auto removed = std::make_shared<std::atomic<bool>>(false);
    db.reference(std::string(kWaitingPlace))
        .update(
            [key, removed](const TreeSnapshot& now) -> std::optional<TreeValue> {
              removed->store(holdsText(now, key));
              if (removed->load()) return TreeValue();
              return std::nullopt;
            },
            [this, alive, device, key, removed](const UpdateResult& done) {
              if (alive.expired()) return;
              if (!done.stored)
                log_.warning("service: the queue entry of device " + device + " could not be removed");
              else if (removed->load())
                log_.info("service: device " + device + " is gone; its queue entry " + key + " was removed");
            });
    forget(db, device, mark);
  });
}

std::function<bool(const TreeSnapshot&, int64_t)> WaitingPlace::markOver() const {
  return [life = markLife_.count()](const TreeSnapshot& mark, int64_t unixNow) {
    if (mark.hasChildren()) return true;
    const std::string text = mark.text();
    const size_t blank = text.rfind(' ');
    int64_t at = 0;
    if (blank == std::string::npos || blank + 1 == text.size() || text.size() - blank > 19) return true;
    for (size_t i = blank + 1; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return true;
      at = at * 10 + (text[i] - '0');
    }
    return unixNow - at >= life;
  };
}

}  // namespace quorvalle::server
