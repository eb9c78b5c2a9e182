#include "platform/treedb/remote_tree_client.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace quorvalle {

void SettleWaiter::signal(bool ok) {
  std::lock_guard lock(mutex_);
  if (done_) return;
  done_ = true;
  ok_ = ok;
  cv_.notify_all();
}

bool SettleWaiter::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return done_; }) && ok_;
}

bool SettleWaiter::signalled(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [&] { return done_; });
}

std::string printableServerText(std::string_view text) { return printableText(text, 200); }

std::string newClientRunId() {
  std::random_device random;
  std::string id;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) id += kHex[random() % 16];
  return id;
}

namespace {

// Roughly what a write costs to keep while it waits: its path and its leaves.
size_t writeBytes(const TreePath& path, const NodePtr& value) {
  size_t bytes = 64;
  for (const auto& key : path) bytes += key.size() + 1;
  const TreeMeasure m = measureTree(value);
  return bytes + m.bytes + 16 * m.leaves;
}

}  // namespace

RemoteTreeClient::RemoteTreeClient(Settings settings, MainThreadQueue& queue, Log& log)
    : queue_(queue), log_(log), settings_(std::move(settings)) {}

// ---- the operations, from any thread -------------------------------------------------------

bool RemoteTreeClient::awaitBarrier(Op::Type type, std::chrono::milliseconds timeout, bool untilSignalled) {
  auto waiter = std::make_shared<SettleWaiter>();
  Op op;
  op.type = type;
  op.waiter = waiter;
  submit(std::move(op));
  return untilSignalled ? waiter->signalled(timeout) : waiter->wait(timeout);
}

bool RemoteTreeClient::settle(std::chrono::milliseconds timeout) { return awaitBarrier(Op::Type::kSettle, timeout, false); }

// A barrier lost with the connection was given up on too.
bool RemoteTreeClient::awaitAnswers(std::chrono::milliseconds timeout) {
  return awaitBarrier(Op::Type::kAnswers, timeout, true);
}

bool RemoteTreeClient::awaitDeliveries(std::chrono::milliseconds timeout) {
  return awaitBarrier(Op::Type::kDeliveries, timeout, true);
}

void RemoteTreeClient::write(const TreePath& path, NodePtr value, WriteDone done, WriteOrigin origin) {
  Op op;
  op.type = Op::Type::kWrite;
  op.path = path;
  op.value = std::move(value);
  op.writeDone = std::move(done);
  op.origin = std::move(origin);
  submit(std::move(op));
}

void RemoteTreeClient::read(const TreePath& path, ReadContinuation done) {
  Op op;
  op.type = Op::Type::kRead;
  op.path = path;
  op.done = std::move(done);
  submit(std::move(op));
}

void RemoteTreeClient::update(const TreePath& path, UpdateFn change, UpdateDone done, WriteOrigin origin) {
  Op op;
  op.type = Op::Type::kUpdate;
  op.path = path;
  op.change = std::move(change);
  op.updateDone = std::move(done);
  op.origin = std::move(origin);
  submit(std::move(op));
}

void RemoteTreeClient::listen(std::shared_ptr<ListenerRegistration> registration) {
  Op op;
  op.type = Op::Type::kAttach;
  op.registration = std::move(registration);
  submit(std::move(op));
}

void RemoteTreeClient::detach(const std::shared_ptr<ListenerRegistration>& registration) {
  Op op;
  op.type = Op::Type::kDetach;
  op.registration = registration;
  submit(std::move(op));
}

void RemoteTreeClient::submit(Op op) {
  std::lock_guard lock(issueMutex_);
  op.seq = ++nextSeq_;
  handOver(std::move(op));
}

uint64_t RemoteTreeClient::nextNumber() {
  std::lock_guard lock(issueMutex_);
  return ++nextSeq_;
}

// ---- operations on the I/O thread ----------------------------------------------------------

void RemoteTreeClient::accept(Op op) {
  switch (op.type) {
    case Op::Type::kWrite:
    case Op::Type::kUpdate: {
      outstanding_.insert(op.seq);
      const size_t bytes = writeBytes(op.path, op.value);
      if (quitting_ || unsentWrites_ >= settings_.maxWaitingWrites || unsentBytes_ + bytes > settings_.maxWaitingBytes)
        return drop(std::move(op));
      op.bytes = bytes;
      ++unsentWrites_;
      unsentBytes_ += bytes;
      const auto kind = op.type == Op::Type::kUpdate ? Queued::Kind::kUpdate : Queued::Kind::kWrite;
      outbox_.push_back(Queued{kind, std::move(op), 0});
      break;
    }
    case Op::Type::kRead:
      outstanding_.insert(op.seq);
      if (!reachable()) {
        failRead(std::move(op.done));
        complete(op.seq);
        return;
      }
      outbox_.push_back(Queued{Queued::Kind::kRead, std::move(op), 0});
      break;
    case Op::Type::kAttach: {
      const uint64_t key = op.seq;
      Listener& listener = listeners_[key];
      listener.registration = op.registration;
      byRegistration_[op.registration.get()] = key;
      listenerAdded(key, listener);
      if (!reachable()) return;  // it listens once the store is reached
      outstanding_.insert(key);
      listener.attachSeq = key;
      outbox_.push_back(Queued{Queued::Kind::kListen, Op{}, key});
      break;
    }
    case Op::Type::kDetach: {
      auto found = byRegistration_.find(op.registration.get());
      if (found == byRegistration_.end()) return;
      const uint64_t key = found->second;
      byRegistration_.erase(found);
      auto it = listeners_.find(key);
      const std::shared_ptr<ListenerRegistration> registration = it->second.registration;
      if (it->second.attachSeq) complete(it->second.attachSeq);
      listeners_.erase(it);
      listenerRemoved(key, registration);
      return;
    }
    case Op::Type::kSettle:
      lastSettleSeq_ = op.seq;
      settleWaiting_.emplace_back(op.seq, std::move(op.waiter));
      checkSettles();
      return;
    case Op::Type::kAnswers:
      answerWaiting_.emplace_back(op.seq, std::move(op.waiter));
      checkAnswers();
      return;
    case Op::Type::kDeliveries:
      // Not behind the operations at work: only behind what the store has sent already.
      if (isOnline()) sendBarrier(std::move(op.waiter), true);
      else op.waiter->signal(true);
      return;
  }
  pump();
}

// Past the bound a write is dropped: the game hears it was not stored, and the next settle says so.
void RemoteTreeClient::drop(Op op) {
  if (!reportedFull_)
    log_.error("tree database: " + std::to_string(unsentWrites_) + " writes already wait for " + settings_.store +
               ", as many as the game keeps; further writes are dropped until it answers (the first: " +
               joinPath(op.path) + ")");
  else
    log_.debug("tree database: dropped the write to " + joinPath(op.path) + ": too many writes wait");
  reportedFull_ = true;
  ++droppedWrites_;
  // Drops between two settles make one range: a long outage costs no memory per drop.
  if (!dropped_.empty() && dropped_.back().second > lastSettleSeq_) dropped_.back().second = op.seq;
  else dropped_.emplace_back(op.seq, op.seq);
  if (op.updateDone) queue_.post([done = std::move(op.updateDone)] { done(UpdateResult{}); });
  if (op.writeDone) queue_.post([done = std::move(op.writeDone)] { done(false); });
  complete(op.seq);
}

void RemoteTreeClient::failRead(ReadContinuation done) {
  if (done) queue_.post([done = std::move(done)] { done(std::nullopt); });
}

void RemoteTreeClient::complete(uint64_t seq) {
  outstanding_.erase(seq);
  checkSettles();
  checkAnswers();
}

// An answers wait is done once every operation issued before it is, or at once while offline
// (the waiting writes are not answers anyone waits for); online, a barrier brings in the changes
// those operations made.
void RemoteTreeClient::checkAnswers() {
  if (isConnecting()) return;
  while (!answerWaiting_.empty() &&
         (!isOnline() || outstanding_.empty() || *outstanding_.begin() > answerWaiting_.front().first)) {
    auto waiter = std::move(answerWaiting_.front().second);
    answerWaiting_.pop_front();
    if (isOnline()) sendBarrier(std::move(waiter), true);
    else waiter->signal(true);
  }
}

// A settle is done once every operation issued before it is (a write is done when the store
// confirmed it, or when it was dropped); then a barrier makes sure the changes of those writes
// have arrived too. It says false when a write issued before it was dropped or refused (and no
// earlier settle said so already).
void RemoteTreeClient::checkSettles() {
  if (isConnecting()) return;
  while (!settleWaiting_.empty() && (outstanding_.empty() || *outstanding_.begin() > settleWaiting_.front().first)) {
    const uint64_t seq = settleWaiting_.front().first;
    auto waiter = std::move(settleWaiting_.front().second);
    settleWaiting_.pop_front();
    const bool ok = (dropped_.empty() || dropped_.front().first > seq) && (refused_.empty() || *refused_.begin() > seq);
    while (!dropped_.empty() && dropped_.front().second <= seq) dropped_.pop_front();
    refused_.erase(refused_.begin(), refused_.upper_bound(seq));
    if (isOnline()) sendBarrier(std::move(waiter), ok);
    else waiter->signal(ok);
  }
}

void RemoteTreeClient::pump() {
  while (isOnline() && !update_ && !outbox_.empty()) {
    Queued& head = outbox_.front();
    if ((head.kind == Queued::Kind::kWrite || head.kind == Queued::Kind::kUpdate) && holdsWrites()) return;
    switch (head.kind) {
      case Queued::Kind::kUpdate:
        update_ = std::move(head.op);
        outbox_.pop_front();
        sendUpdate();
        return;
      case Queued::Kind::kListen: {
        auto it = listeners_.find(head.listener);
        if (it != listeners_.end() && !sendListen(it->first, it->second)) return;  // the head waits
        outbox_.pop_front();
        break;
      }
      case Queued::Kind::kWrite:
      case Queued::Kind::kRead: {
        Op op = std::move(head.op);
        outbox_.pop_front();
        if (op.type == Op::Type::kWrite) sendWrite(op);
        else sendRead(op);
        const uint64_t seq = op.seq;
        sent_.emplace(seq, std::move(op));
        break;
      }
    }
  }
}

// ---- the connection ------------------------------------------------------------------------

void RemoteTreeClient::connecting() { state_ = State::kConnecting; }

void RemoteTreeClient::cameOnline(const std::string& again) {
  state_ = State::kOnline;
  onlineFlag_.store(true, std::memory_order_release);
  if (reportedOutage_)
    log_.info("tree database: connected to " + again + " again; sending " + std::to_string(unsentWrites_) +
              " waiting writes and reading " + std::to_string(listeners_.size()) + " listened nodes anew");
  if (droppedWrites_)
    log_.error("tree database: " + std::to_string(droppedWrites_) + " writes made while " + settings_.store +
               " was away were dropped: too many were waiting");
  reportedOutage_ = false;
  reportedFull_ = false;
  droppedWrites_ = 0;
  onlineAgain();
  // Every listener listens anew, after the waiting writes, so its first value holds them.
  std::erase_if(outbox_, [](const Queued& q) { return q.kind == Queued::Kind::kListen; });
  for (auto& [key, listener] : listeners_) {
    listenerRestarts(key, listener);
    outbox_.push_back(Queued{Queued::Kind::kListen, Op{}, key});
  }
  pump();
  checkSettles();
  checkAnswers();
  if (std::exchange(onlineBefore_, true) && reconnected_) reconnected_();
}

void RemoteTreeClient::tellOutage(const std::string& line, bool always) {
  if (always || !reportedOutage_) log_.warning(line);
  else log_.debug(line);
  reportedOutage_ = true;
}

void RemoteTreeClient::connectionLost(const std::function<void()>& tell) {
  state_ = State::kOffline;
  // Writes the store has not confirmed go back to the head of the queue, in their order, and
  // are sent again when it is back.
  std::deque<Queued> again;
  std::map<uint64_t, Op> lost;
  lost.swap(sent_);
  // An update applied but not confirmed goes again as the conditional write it was, in its
  // place among the writes.
  for (auto& [seq, u] : applied_) lost.emplace(seq, std::move(u));
  applied_.clear();
  for (auto& [seq, op] : lost) {
    if (op.type == Op::Type::kUpdate) {
      if (!settings_.storeKnowsResentUpdates) op.again = true;
      again.push_back(Queued{Queued::Kind::kUpdate, std::move(op), 0});
    } else if (op.type == Op::Type::kWrite) {
      op.again = true;
      again.push_back(Queued{Queued::Kind::kWrite, std::move(op), 0});
    } else {
      failRead(std::move(op.done));
      complete(seq);
    }
  }
  // An update at work holds back everything issued after it: it goes on where it was (its
  // conditional write, if sent, is sent again as it was).
  if (update_) {
    if (!settings_.storeKnowsResentUpdates) update_->again = update_->conditionalSent;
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
  tell();
  reportedOutage_ = true;
  // Whoever sees the game offline finds the outage in the log already.
  onlineFlag_.store(false, std::memory_order_release);
  for (auto& [key, listener] : listeners_)
    if (listener.attachSeq) complete(std::exchange(listener.attachSeq, 0));
  checkSettles();
  checkAnswers();  // offline, nothing more is answered
}

// ---- answers -------------------------------------------------------------------------------

void RemoteTreeClient::writeAnswered(uint64_t seq, bool stored, const std::string& reason) {
  auto it = sent_.find(seq);
  if (it == sent_.end()) return;
  Op op = std::move(it->second);
  sent_.erase(it);
  if (!stored) {
    log_.error("tree database: " + settings_.store + " refused the write to " + joinPath(op.path) + ": " + reason);
    refused_.insert(seq);
  }
  if (op.writeDone) queue_.post([done = std::move(op.writeDone), stored] { done(stored); });
  --unsentWrites_;
  unsentBytes_ -= std::min(unsentBytes_, op.bytes);
  complete(seq);
}

void RemoteTreeClient::readAnswered(uint64_t seq, NodePtr node) {
  auto it = sent_.find(seq);
  if (it == sent_.end()) return;
  Op op = std::move(it->second);
  sent_.erase(it);
  queue_.post([done = std::move(op.done), snapshot = TreeSnapshot(op.path.back(), std::move(node))] { done(snapshot); });
  complete(seq);
}

void RemoteTreeClient::readFailed(uint64_t seq, const std::string& why) {
  auto it = sent_.find(seq);
  if (it == sent_.end()) return;
  Op op = std::move(it->second);
  sent_.erase(it);
  log_.error("tree database: the read of " + joinPath(op.path) + " failed: " + why);
  failRead(std::move(op.done));
  complete(seq);
}

void RemoteTreeClient::noteSkipped(size_t skipped, const std::string& path) {
  if (skipped)
    log_.warning("tree database: " + std::to_string(skipped) + " unreadable values under " + path + " were left out");
}

void RemoteTreeClient::deliver(Listener& listener, NodePtr node) {
  if (listener.known)
    postChangeEvents(listener.registration, listener.tree, node);  // also what changed while offline
  else
    postAttachEvents(listener.registration, node);
  listener.known = true;
  listener.tree = std::move(node);
}

void RemoteTreeClient::listenerAttached(Listener& listener) {
  if (listener.attachSeq) complete(std::exchange(listener.attachSeq, 0));
}

// ---- the update at work --------------------------------------------------------------------
// It reads its node, works out its answer here and sends it as a conditional write, which the
// store applies only if the node still holds what was read; otherwise the answer carries the
// node as it is now, and the change runs again on that.

void RemoteTreeClient::sendUpdate() {
  if (update_->conditionalSent) sendUpdateWrite(*update_);
  else sendUpdateRead(*update_);
}

void RemoteTreeClient::updateRead(uint64_t seq, const NodePtr& now) {
  if (isUpdateAtWork(seq)) attemptUpdate(now);
}

void RemoteTreeClient::updateStored(uint64_t seq) {
  if (isUpdateAtWork(seq)) return finishUpdate(true, update_->value);  // stored now, or when it was sent before
  auto it = applied_.find(seq);
  if (it == applied_.end()) return;
  Op u = std::move(it->second);
  applied_.erase(it);
  NodePtr value = u.value;
  answerUpdate(std::move(u), true, std::move(value));
}

void RemoteTreeClient::updateApplied(uint64_t seq) {
  if (!isUpdateAtWork(seq)) return;
  const uint64_t at = update_->seq;
  applied_.emplace(at, std::move(*update_));
  update_.reset();
  pump();
}

void RemoteTreeClient::updateFailed(uint64_t seq, const std::string& why) {
  if (!isUpdateAtWork(seq)) return;
  log_.error("tree database: the update of " + joinPath(update_->path) + " failed: " + why);
  finishUpdate(false, nullptr);
}

void RemoteTreeClient::updateRefused(uint64_t seq, const std::string& reason) {
  if (!isUpdateAtWork(seq)) return;
  log_.error("tree database: " + settings_.store + " refused the update of " + joinPath(update_->path) + ": " + reason);
  finishUpdate(false, nullptr);
}

void RemoteTreeClient::attemptUpdate(const NodePtr& now) {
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
  // The conditional write carries the node as read: one that big can't travel in one request.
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

void RemoteTreeClient::finishUpdate(bool stored, NodePtr value) {
  Op u = std::move(*update_);
  update_.reset();
  answerUpdate(std::move(u), stored, std::move(value));
  pump();
}

void RemoteTreeClient::answerUpdate(Op u, bool stored, NodePtr value) {
  --unsentWrites_;
  unsentBytes_ -= std::min(unsentBytes_, u.bytes);
  if (!stored) refused_.insert(u.seq);
  queue_.post([done = std::move(u.updateDone), result = UpdateResult{stored, TreeSnapshot(u.path.back(), std::move(value))}] {
    done(result);
  });
  complete(u.seq);
}

// ---- quitting ------------------------------------------------------------------------------

// Say what never reached the store, so a player's lost moves are at least in the log.
void RemoteTreeClient::reportUnconfirmed() {
  std::vector<std::string> unsent;
  size_t unconfirmed = 0;  // sent, not answered
  for (const auto& [seq, op] : sent_)
    if (op.type == Op::Type::kWrite) {
      unsent.push_back(joinPath(op.path));
      ++unconfirmed;
    }
  for (const auto& [seq, u] : applied_) {
    unsent.push_back(joinPath(u.path));
    ++unconfirmed;
  }
  if (update_) {
    unsent.push_back(joinPath(update_->path));
    if (update_->conditionalSent) ++unconfirmed;
  }
  for (const auto& q : outbox_)
    if (q.kind == Queued::Kind::kWrite || q.kind == Queued::Kind::kUpdate) unsent.push_back(joinPath(q.op.path));
  if (unsent.empty()) return;
  log_.warning("tree database: the game quit with " + std::to_string(unsent.size()) + " writes " + settings_.store +
               " has not confirmed (" + std::to_string(unsent.size() - unconfirmed) +
               (isOnline() ? " not sent yet)" : " not sent: " + settings_.store + " was away)"));
  constexpr size_t kListed = 50;
  for (size_t i = 0; i < unsent.size() && i < kListed; ++i) log_.warning("tree database: not confirmed: " + unsent[i]);
  if (unsent.size() > kListed) log_.warning("tree database: and " + std::to_string(unsent.size() - kListed) + " more");
}

void RemoteTreeClient::failWaiters() {
  for (auto& w : settleWaiting_) w.second->signal(false);
  for (auto& w : answerWaiting_) w.second->signal(false);
}

void RemoteTreeClient::forgetOperations() {
  sent_.clear();
  outbox_.clear();
  update_.reset();
  applied_.clear();
}

void RemoteTreeClient::deactivateListeners() {
  for (auto& [key, listener] : listeners_) listener.registration->active.store(false, std::memory_order_release);
}

// ---- the backend ----------------------------------------------------------------------------

RemoteTreeDatabase::RemoteTreeDatabase(std::shared_ptr<RemoteTreeClient> client, MainThreadQueue& queue, Log& log,
                                       const Clock& clock)
    : TreeDatabase(queue, log, clock), client_(std::move(client)) {
  client_->reconnected_ = [this] { noteReconnected(); };
  client_->start();
}

RemoteTreeDatabase::~RemoteTreeDatabase() { client_->stop(); }

bool RemoteTreeDatabase::doSettle(std::chrono::milliseconds timeout) { return client_->settle(timeout); }

bool RemoteTreeDatabase::awaitAnswers(std::chrono::milliseconds timeout) { return client_->awaitAnswers(timeout); }

bool RemoteTreeDatabase::awaitDeliveries(std::chrono::milliseconds timeout) { return client_->awaitDeliveries(timeout); }

bool RemoteTreeDatabase::online() const { return client_->online(); }

void RemoteTreeDatabase::doWrite(const TreePath& path, NodePtr value, WriteDone done) {
  client_->write(path, std::move(value), std::move(done));
}

void RemoteTreeDatabase::doRead(const TreePath& path, ReadContinuation done) { client_->read(path, std::move(done)); }

ListenerHandle RemoteTreeDatabase::doListen(std::shared_ptr<ListenerRegistration> registration) {
  client_->listen(registration);
  return ListenerHandle(std::move(registration), client_);
}

void RemoteTreeDatabase::doUpdate(const TreePath& path, UpdateFn change, UpdateDone done) {
  client_->update(path, std::move(change), std::move(done));
}

void RemoteTreeDatabase::doWriteFor(const WriteOrigin& origin, const TreePath& path, NodePtr value, WriteDone done) {
  client_->write(path, std::move(value), std::move(done), origin);
}

void RemoteTreeDatabase::confirmThroughClient(const WriteOrigin& origin, const TreePath& path, WriteDone done) {
  client_->write(path, nullptr, std::move(done), origin);
}

void RemoteTreeDatabase::doUpdateFor(const WriteOrigin& origin, const TreePath& path, UpdateFn change, UpdateDone done) {
  client_->update(path, std::move(change), std::move(done), origin);
}

}  // namespace quorvalle
