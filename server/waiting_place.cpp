#include "server/waiting_place.h"

#include <atomic>

#include <boost/asio/steady_timer.hpp>

#include "platform/treedb/service_wire.h"
#include "server/device_identity.h"

namespace quorvalle::server {

namespace {

constexpr std::string_view kWaitingPlace = "waitingPlayers/player1";

std::string markPath(const std::string& device) { return std::string(kServiceConnectionsKey) + "/" + device; }

// The node holds exactly this text.
bool holdsText(const TreeSnapshot& now, const std::string& text) {
  return now.exists() && !now.hasChildren() && now.node()->kind == TreeNode::Kind::kText && now.text() == text;
}

}  // namespace

WaitingPlace::WaitingPlace(boost::asio::io_context& io, std::chrono::milliseconds grace, Log& log)
    : io_(io), grace_(grace), log_(log) {}

WaitingPlace::~WaitingPlace() = default;

std::string WaitingPlace::connected(TreeDatabase& db, const std::string& device) {
  std::string mark = randomHex(16);
  db.reference(markPath(device)).setValue(mark, [this, alive = std::weak_ptr<char>(alive_), device](bool stored) {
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
        if (holdsText(now, mark)) return TreeValue();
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
    if (!holdsText(*r, mark)) {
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

}  // namespace quorvalle::server
