// ListenerRegistration: one attached listener, shared by its handle (owned by a scene or a match
// session on the main thread), by its backend, and by every delivery already posted to the
// device's MainThreadQueue. Deliveries check `active` when they run, so a detach takes effect at
// once, also for events already queued. Backends call the post functions from any thread; the
// handler itself only ever runs on the main thread, inside MainThreadQueue::drain().
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/main_thread_queue.h"
#include "platform/treedb/tree_keys.h"
#include "platform/treedb/tree_node.h"
#include "platform/treedb/tree_snapshot.h"

namespace quorvalle {

enum class ListenerKind {
  kValueChanged,  // the node itself: once on attach, then after each write that changes it
  kChildChanged,  // a direct child that existed before and after a write and changed
  kChildAdded,    // each child present on attach, then each child a write creates
};

using ListenerFn = std::function<void(const TreeSnapshot&)>;

struct ListenerRegistration {
  ListenerRegistration(ListenerKind kind, TreePath path, ListenerFn fn, MainThreadQueue& queue)
      : kind(kind), path(std::move(path)), fn(std::move(fn)), queue(queue) {}
  ListenerRegistration(const ListenerRegistration&) = delete;
  ListenerRegistration& operator=(const ListenerRegistration&) = delete;

  const ListenerKind kind;
  const TreePath path;  // never the root
  const ListenerFn fn;
  MainThreadQueue& queue;
  std::atomic<bool> active{true};
};

// Implemented by each backend; a handle calls it (main thread) when it detaches.
class ListenerDetacher {
 public:
  virtual void detach(const std::shared_ptr<ListenerRegistration>& registration) = 0;

 protected:
  ~ListenerDetacher() = default;
};

// Posts what a listener sees when it is attached to a node holding `current`.
void postAttachEvents(const std::shared_ptr<ListenerRegistration>& registration,
                      const NodePtr& current);

// Posts what a listener sees when one write turns its node from `before` into `after`
// (nothing when they are equal). At most one value-changed event; one child event per child.
void postChangeEvents(const std::shared_ptr<ListenerRegistration>& registration,
                      const NodePtr& before, const NodePtr& after);

}  // namespace quorvalle
