/*
 * Checks operations on the tree and passes the accepted ones to the backend's do... methods. A
 * DatabaseReference carries its path and, once a key or path was bad, the reason; its calls go to
 * TreeDatabase, where refuse() logs that reason and stops the operation. Refused reads, writes,
 * updates and confirmations are answered through queue_, not inside the call. Refused writes and
 * updates also set refusedSinceSettle_, which the next settle() reads and clears.
 */
#include "platform/treedb/tree_database.h"

#include <cstdio>

namespace quorvalle {

// `limit` counts bytes of the input, so the output can be longer: "a", a newline, "bc" with limit
// 2 becomes a\x0A... in the log. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text
// readable.
std::string printableText(std::string_view text, std::size_t limit) {
  std::string out;
  for (unsigned char c : text.substr(0, limit)) {
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

namespace {

std::string printable(std::string_view text) { return printableText(text); }

// Why a value can't be written at a path of `pathKeys` keys; empty when it can.
std::string valueProblem(const NodePtr& value, size_t pathKeys) {
  // Null stands for a removal, which has no keys or sizes to check.
  if (!value) return {};
  std::string problem;
  // A std::function, so that the lambda can call itself by name.
  std::function<void(const NodePtr&)> checkKeys = [&](const NodePtr& node) {
    if (!problem.empty() || node->kind != TreeNode::Kind::kBranch) return;
    for (const auto& [key, child] : node->children) {
      const std::string why = keyProblem(key);
      if (!why.empty()) {
        problem = "key \"" + printable(key) + "\" " + why;
        return;
      }
      checkKeys(child);
    }
  };
  checkKeys(value);
  if (!problem.empty()) return problem;
  const TreeMeasure m = measureTree(value);
  // Depth counts from the root: a path of 3 keys and a measured depth of 2 are checked as 5. A
  // value exactly at a limit passes, here and below.
  if (pathKeys + m.depth > kMaxDepth) return "value is deeper than " + std::to_string(kMaxDepth) + " keys";
  if (m.tooLongText) return "a text is longer than " + std::to_string(kMaxTextBytes) + " bytes";
  if (m.leaves > kMaxLeavesPerWrite)
    return "value holds more than " + std::to_string(kMaxLeavesPerWrite) + " texts and numbers";
  if (m.bytes > kMaxWriteBytes) return "value is larger than " + std::to_string(kMaxWriteBytes) + " bytes";
  return {};
}

}  // namespace

std::string TreeDatabase::writeProblem(const NodePtr& value, size_t pathKeys) { return valueProblem(value, pathKeys); }

ListenerHandle& ListenerHandle::operator=(ListenerHandle&& other) noexcept {
  // Without this test, assigning a handle to itself would detach its own listener.
  if (this != &other) {
    detach();
    registration_ = std::move(other.registration_);
    detacher_ = std::move(other.detacher_);
  }
  return *this;
}

// Does nothing on an empty handle, so it can be called again and the destructor may follow it.
void ListenerHandle::detach() {
  if (!registration_) return;
  // Cleared first and in every case, even when the database is gone and lock() below yields
  // nothing.
  registration_->active.store(false, std::memory_order_release);
  if (auto detacher = detacher_.lock()) detacher->detach(registration_);
  registration_.reset();
  detacher_.reset();
}

// The path grows even when the key is refused, so the log line can name the place that was asked
// for.
DatabaseReference DatabaseReference::child(std::string_view key) const {
  if (!db_) return {};
  TreePath path = path_;
  path.emplace_back(key);
  // The first reason stays: later keys are not checked and can't make the reference valid again.
  if (!refused_.empty()) return DatabaseReference(db_, std::move(path), refused_);
  std::string why = keyProblem(key);
  if (!why.empty()) why = "key \"" + printable(key) + "\" " + why;
  else if (path.size() > kMaxDepth) why = "path is deeper than " + std::to_string(kMaxDepth) + " keys";
  return DatabaseReference(db_, std::move(path), std::move(why));
}

// The new key passes through child(), so it obeys the same key and depth checks as a given one.
DatabaseReference DatabaseReference::push() const {
  if (!db_) return {};
  return child(db_->pushKeys_.next());
}

// Without a database this and the other operations do nothing and `done` is not called; the
// listener methods return an empty handle.
void DatabaseReference::setValue(std::string_view text, WriteDone done) const {
  if (db_) db_->write(*this, makeTextNode(std::string(text)), std::move(done));
}

void DatabaseReference::setValue(int64_t value, WriteDone done) const {
  if (db_) db_->write(*this, makeIntegerNode(value), std::move(done));
}

void DatabaseReference::setValue(const TreeValue& value, WriteDone done) const {
  if (db_) db_->write(*this, value.toNode(), std::move(done));
}

// A removal is a write of a null node and takes the same route and checks.
void DatabaseReference::removeValue(WriteDone done) const {
  if (db_) db_->write(*this, nullptr, std::move(done));
}

void DatabaseReference::update(UpdateFn change, UpdateDone done) const {
  if (db_) db_->update(*this, std::move(change), std::move(done));
}

void DatabaseReference::read(ReadContinuation done) const {
  if (db_) db_->read(*this, std::move(done));
}

ListenerHandle DatabaseReference::onValueChanged(ListenerFn handler) const {
  return db_ ? db_->listen(*this, ListenerKind::kValueChanged, std::move(handler)) : ListenerHandle();
}

ListenerHandle DatabaseReference::onChildChanged(ListenerFn handler) const {
  return db_ ? db_->listen(*this, ListenerKind::kChildChanged, std::move(handler)) : ListenerHandle();
}

ListenerHandle DatabaseReference::onChildAdded(ListenerFn handler) const {
  return db_ ? db_->listen(*this, ListenerKind::kChildAdded, std::move(handler)) : ListenerHandle();
}

DatabaseReference TreeDatabase::reference(std::string_view path) {
  std::string problem;
  if (auto parsed = parsePath(path, &problem)) return DatabaseReference(this, std::move(*parsed), {});
  // An empty reason would mark the reference as valid, so there must be some text.
  if (problem.empty()) problem = "path is refused";
  // Keep what can be kept of the path, for the log line.
  return DatabaseReference(this, TreePath{std::string(path)}, "path \"" + printable(path) + "\": " + printable(problem));
}

// True means the operation was logged and must stop; answering `done` is left to the caller. The
// root has no refusal reason of its own, so its empty path is tested separately.
bool TreeDatabase::refuse(const DatabaseReference& ref, std::string_view what) {
  if (!ref.refused_.empty()) {
    log_.error("tree database: refused " + std::string(what) + " at " + printable(ref.pathText()) +
               ": " + ref.refused_);
    return true;
  }
  if (ref.path_.empty()) {
    log_.error("tree database: refused " + std::string(what) + " at the root: name a top-level node");
    return true;
  }
  return false;
}

void TreeDatabase::claimPlayerKey(const std::string&, KeyClaimDone done) {
  if (done) done(KeyClaim::kCannotAsk);
}

bool TreeDatabase::settle(std::chrono::milliseconds timeout) {
  // The flag is taken before the wait, so a write refused during it counts for the next settle().
  const bool refusedBefore = refusedSinceSettle_.exchange(false, std::memory_order_acq_rel);
  // doSettle comes first because && would otherwise skip the wait after an earlier refusal.
  return doSettle(timeout) && !refusedBefore;
}

void TreeDatabase::writeFor(const WriteOrigin& origin, const DatabaseReference& ref, NodePtr value, WriteDone done) {
  write(ref, std::move(value), std::move(done), &origin);
}

void TreeDatabase::updateFor(const WriteOrigin& origin, const DatabaseReference& ref, UpdateFn change, UpdateDone done) {
  update(ref, std::move(change), std::move(done), &origin);
}

// A refusal here does not call noteRefused(): nothing was to be written, so settle() is not
// affected.
void TreeDatabase::confirmWrittenFor(const WriteOrigin& origin, const DatabaseReference& ref, WriteDone done) {
  if (!done) done = [](bool) {};
  // 0 is the number of an origin nobody filled in, so it can't name a write.
  if (refuse(ref, "a confirmation") || origin.writer.empty() || origin.number == 0)
    return queue_.post([done = std::move(done)] { done(false); });
  WriteOrigin confirming = origin;
  confirming.confirmOnly = true;
  doConfirmWrittenFor(confirming, ref.path_, std::move(done));
}

void TreeDatabase::doConfirmWrittenFor(const WriteOrigin&, const TreePath&, WriteDone done) {
  queue_.post([done = std::move(done)] { done(false); });
}

void TreeDatabase::write(const DatabaseReference& ref, NodePtr value, WriteDone done, const WriteOrigin* origin) {
  // Moves `done` away, so each use must return at once. The refusal is noted before the answer is
  // posted, so settle() sees it without a drain.
  auto refused = [&] {
    noteRefused();
    if (done) queue_.post([done = std::move(done)] { done(false); });
  };
  if (refuse(ref, value ? "a write" : "a removal")) return refused();
  if (origin && origin->confirmOnly) return refused();  // only confirmWrittenFor() asks that
  const std::string problem = valueProblem(value, ref.path_.size());
  if (!problem.empty()) {
    log_.error("tree database: refused a write at " + printable(ref.pathText()) + ": " + problem);
    return refused();
  }
  if (origin) return doWriteFor(*origin, ref.path_, std::move(value), std::move(done));
  doWrite(ref.path_, std::move(value), std::move(done));
}

// `done` must hold a function, since the refusal calls it unchecked. A refused read leaves
// settle() alone.
void TreeDatabase::read(const DatabaseReference& ref, ReadContinuation done) {
  if (refuse(ref, "a read")) {
    queue_.post([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  doRead(ref.path_, std::move(done));
}

// Only the place can be checked here; the value does not exist until the backend runs `change`.
void TreeDatabase::update(const DatabaseReference& ref, UpdateFn change, UpdateDone done, const WriteOrigin* origin) {
  if (!done) done = [](const UpdateResult&) {};
  if (refuse(ref, "an update")) {
    noteRefused();
    // A default UpdateResult has stored = false and an empty snapshot.
    queue_.post([done = std::move(done)] { done(UpdateResult{}); });
    return;
  }
  if (origin) return doUpdateFor(*origin, ref.path_, std::move(change), std::move(done));
  doUpdate(ref.path_, std::move(change), std::move(done));
}

// The registration takes its own copy of the path, so the reference may go away while the listener
// stays.
ListenerHandle TreeDatabase::listen(const DatabaseReference& ref, ListenerKind kind, ListenerFn handler) {
  if (refuse(ref, "a listener")) return {};
  return doListen(std::make_shared<ListenerRegistration>(kind, ref.path_, std::move(handler), queue_));
}

void TreeDatabase::noteReconnected() {
  // Captures a weak pointer instead of `this`: if the client is destroyed before the drain, lock()
  // fails and nothing runs. The handler is looked up at the drain, so one set or cleared after the
  // post is the one that counts.
  queue_.post([handler = std::weak_ptr<std::function<void()>>(reconnected_)] {
    auto held = handler.lock();
    if (!held || !*held) return;
    auto run = *held;  // the handler may replace itself
    run();
  });
}

}  // namespace quorvalle
