/*
 * Turns a node's state at attach time, or its states before and after a write, into snapshots
 * posted to the listener's own queue. Both entry points choose the events by the listener's kind
 * and pass them to one helper, which leaves the handler to run when the queue is drained.
 */
#include "platform/treedb/listener_registration.h"

namespace quorvalle {

namespace {

// The task holds its own shared_ptr and snapshot, so a queued delivery stays valid after the
// handle has let go of the registration.
void post(const std::shared_ptr<ListenerRegistration>& registration, TreeSnapshot snapshot) {
  registration->queue.post([registration, snapshot = std::move(snapshot)] {
    if (registration->active.load(std::memory_order_acquire)) registration->fn(snapshot);
  });
}

// Null for a missing node and for a leaf alike, so callers treat both as having no children.
const TreeChildren* childrenOf(const NodePtr& node) {
  return node && node->kind == TreeNode::Kind::kBranch ? &node->children : nullptr;
}

}  // namespace

void postAttachEvents(const std::shared_ptr<ListenerRegistration>& registration,
                      const NodePtr& current) {
  switch (registration->kind) {
    case ListenerKind::kValueChanged:
      post(registration, TreeSnapshot(registration->path.back(), current));
      break;
    case ListenerKind::kChildChanged:
      break;
    case ListenerKind::kChildAdded:
      if (const TreeChildren* children = childrenOf(current))
        for (const auto& [key, child] : *children) post(registration, TreeSnapshot(key, child));
      break;
  }
}

void postChangeEvents(const std::shared_ptr<ListenerRegistration>& registration,
                      const NodePtr& before, const NodePtr& after) {
  if (sameTree(before, after)) return;
  if (registration->kind == ListenerKind::kValueChanged) {
    post(registration, TreeSnapshot(registration->path.back(), after));
    return;
  }
  const TreeChildren* now = childrenOf(after);
  if (!now) return;
  static const TreeChildren kNone;
  // Without a branch before the write, the comparison runs against an empty set: a text replaced
  // by children a and b posts two kChildAdded events.
  const TreeChildren* old = childrenOf(before);
  // Only the children that differ are visited: a write to one child of a wide node costs little.
  TreeChildren::forEachDifference(old ? *old : kNone, *now,
                                  [&](const std::string& key, const NodePtr* previous, const NodePtr* child) {
    if (!child) return;  // removed: no child event
    const bool added = !previous;
    const bool changed = previous && !sameTree(*previous, *child);
    if ((registration->kind == ListenerKind::kChildChanged && changed) ||
        (registration->kind == ListenerKind::kChildAdded && added))
      post(registration, TreeSnapshot(key, *child));
  });
}

}  // namespace quorvalle
