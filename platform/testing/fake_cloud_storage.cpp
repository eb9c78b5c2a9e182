/*
 * Records each upload and passes its completion to the queue, or parks it until
 * releaseCompletions() posts it.
 */
#include "platform/testing/fake_cloud_storage.h"

namespace quorvalle {

void FakeCloudStorage::upload(std::string path, std::string bytes, UploadDone done) {
  // The result is fixed here, so a later failWith() does not change a held upload; a refused path
  // wins over a set failure.
  const UploadResult result = !isSafeStoragePath(path) ? UploadResult{false, "refused upload path"}
                              : failure_.empty()       ? UploadResult{true, ""}
                                                       : UploadResult{false, failure_};
  uploads_.push_back({std::move(path), std::move(bytes)});
  auto completion = [done = std::move(done), result] { done(result); };
  if (hold_)
    held_.push_back(std::move(completion));
  else
    queue_.post(std::move(completion));
}

void FakeCloudStorage::releaseCompletions() {
  for (auto& completion : held_) queue_.post(std::move(completion));
  held_.clear();
}

}  // namespace quorvalle
