// CloudStorage: uploads of bytes (result pictures) to a path in the game's storage bucket. Main
// thread only; the completion runs on the main thread through the MainThreadQueue. Nothing in the
// game reads uploads back. LocalFolderStorage keeps them in the data folder (the default);
// HttpStorage PUTs them to a configured base address.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/worker.h"

namespace quorvalle {

struct UploadResult {
  bool ok = false;
  std::string error;  // why it failed; empty when ok
};

using UploadDone = std::function<void(const UploadResult&)>;

// An upload path: relative, segments separated by "/", none empty, "." or "..", no "\", no control
// characters, at most 512 bytes. Paths carry player names, so they are checked where they enter.
bool isSafeStoragePath(std::string_view path);

class CloudStorage {
 public:
  virtual ~CloudStorage() = default;
  // Stores `bytes` under `path`, replacing what was there. A refused path fails without storing.
  virtual void upload(std::string path, std::string bytes, UploadDone done) = 0;
};

// Files under <root>/<bucket>/, written on a worker thread, each whole or not at all (written aside,
// then renamed over the old one).
class LocalFolderStorage final : public CloudStorage {
 public:
  // `root` is the storage folder in the data folder; created on the first upload.
  LocalFolderStorage(std::filesystem::path root, std::string bucket, MainThreadQueue& queue, Log& log);
  ~LocalFolderStorage() override;

  void upload(std::string path, std::string bytes, UploadDone done) override;

 private:
  std::filesystem::path folder_;
  MainThreadQueue& queue_;
  Log& log_;
  Worker worker_;  // last: joined first
};

// PUT <baseUrl>/<bucket>/<path>, each path segment escaped as URI data; a 2xx reply is success.
class HttpStorage final : public CloudStorage {
 public:
  HttpStorage(HttpClient& http, std::string baseUrl, std::string bucket, MainThreadQueue& queue, Log& log);
  void upload(std::string path, std::string bytes, UploadDone done) override;

 private:
  HttpClient& http_;
  MainThreadQueue& queue_;
  std::string baseUrl_;
  std::string bucket_;
  Log& log_;
};

}  // namespace quorvalle
