// FakeCloudStorage: records uploads and completes them as a test says: at once, failing, or held
// until released. Test code only; main thread, as the interface.
#pragma once

#include "platform/cloud_storage.h"

namespace quorvalle {

class FakeCloudStorage final : public CloudStorage {
 public:
  struct Upload {
    std::string path;
    std::string bytes;
  };
  explicit FakeCloudStorage(MainThreadQueue& queue) : queue_(queue) {}

  void upload(std::string path, std::string bytes, UploadDone done) override;
  // Failing uploads complete with this error; empty: they succeed.
  void failWith(std::string error) { failure_ = std::move(error); }
  // Held uploads complete only when released, like a connection that hangs.
  void holdCompletions(bool hold) { hold_ = hold; }
  void releaseCompletions();
  const std::vector<Upload>& uploads() const { return uploads_; }

 private:
  MainThreadQueue& queue_;
  std::vector<Upload> uploads_;
  std::string failure_;
  bool hold_ = false;
  std::vector<std::function<void()>> held_;
};

}  // namespace quorvalle
