/*
 * Tests the path check, the local folder store, the HTTP store against a test server, and the fake
 * store other tests can use. Completions arrive through a MainThreadQueue, so each upload test
 * drains it before looking at a result.
 */
#include "platform/cloud_storage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/fake_cloud_storage.h"
#include "platform/testing/test_http_server.h"
#include "platform/testing/test_support.h"

namespace quorvalle {
namespace {

// Binary mode and a whole-buffer copy keep zero bytes, which one of the stored pictures contains.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Drains until `result` holds the completion.
void waitFor(MainThreadQueue& queue, const std::optional<UploadResult>& result) {
  // One drain may run several completions or none for this result, hence the loop; a result that
  // is already there returns at once.
  while (!result) {
    ASSERT_TRUE(queue.waitForPending(std::chrono::seconds(60)));
    queue.drain();
  }
}

TEST(IsSafeStoragePath, RefusesPathsThatLeaveTheBucket) {
  for (const char* good : {"letterGameImages/123Marguerite.png", "a", "numberGameImages/45 Zoë.png", "a/b.c/d"})
    EXPECT_TRUE(isSafeStoragePath(good)) << good;
  // Covers climbing out with "..", absolute paths, empty and "." segments, backslashes and control
  // characters.
  for (const char* bad : {"", "/etc/passwd", "../x.png", "letterGameImages/../../x", "a//b", "a/", "./a",
                          "a\\..\\b", "a/\nb", "a/."})
    EXPECT_FALSE(isSafeStoragePath(bad)) << bad;
}

TEST(LocalFolderStorage, StoresWholeFilesUnderTheBucketAndReplacesThem) {
  testing::TempFolder folder;
  MainThreadQueue queue;
  RecordingLog log;
  LocalFolderStorage storage(folder / "storage", "quorvalle-results", queue, log);
  std::optional<UploadResult> first, second, refused;
  storage.upload("letterGameImages/123Marguerite.png", "old picture", [&](const UploadResult& r) { first = r; });
  // The explicit length is needed because the text holds a zero byte: 3 + 1 + 7 = 11 bytes.
  // Without it the string would end after "new".
  storage.upload("letterGameImages/123Marguerite.png", std::string("new\0picture", 11),
                 [&](const UploadResult& r) { second = r; });
  // Two levels up from the bucket folder is the temporary folder itself, where the check below
  // looks for outside.png.
  storage.upload("../../outside.png", "x", [&](const UploadResult& r) { refused = r; });
  EXPECT_FALSE(first || second || refused);  // completions come only from the queue
  waitFor(queue, first);
  waitFor(queue, second);
  waitFor(queue, refused);
  EXPECT_TRUE(first->ok && second->ok) << first->error << second->error;
  EXPECT_FALSE(refused->ok);
  const auto stored = folder / "storage" / "quorvalle-results" / "letterGameImages" / "123Marguerite.png";
  // The second upload wins because the jobs for the same path are expected to run in the order
  // they were submitted.
  EXPECT_EQ(contents(stored), std::string("new\0picture", 11));
  EXPECT_FALSE(std::filesystem::exists(folder / "outside.png"));
  // The aside file must be gone once it has been renamed over the target.
  EXPECT_FALSE(std::filesystem::exists(stored.string() + ".partial"));
}

TEST(LocalFolderStorage, ReportsAFolderItCannotWrite) {
  testing::TempFolder folder;
  // A plain file in place of the storage folder makes creating the bucket folder fail, and with it
  // the write.
  std::ofstream(folder / "storage") << "a file where the folder should be";
  MainThreadQueue queue;
  RecordingLog log;
  LocalFolderStorage storage(folder / "storage", "bucket", queue, log);
  std::optional<UploadResult> result;
  storage.upload("a.png", "x", [&](const UploadResult& r) { result = r; });
  waitFor(queue, result);
  EXPECT_FALSE(result->ok);
  EXPECT_FALSE(result->error.empty());
}

TEST(HttpStorage, PutsToTheBucketWithEscapedSegments) {
  testing::TestHttpServer server;
  server.reply(200, "");
  MainThreadQueue queue;
  RecordingLog log;
  CurlHttpClient http(queue, log);
  // The base address ends in a slash on purpose: the expected target below has a single one before
  // the bucket.
  HttpStorage storage(http, server.url("/upload/"), "quorvalle-results", queue, log);
  std::optional<UploadResult> result;
  storage.upload("letterGameImages/45 Zoë.png", "picture", [&](const UploadResult& r) { result = r; });
  waitFor(queue, result);
  EXPECT_TRUE(result->ok) << result->error;
  ASSERT_EQ(server.requests().size(), 1u);
  const auto put = server.requests()[0];
  EXPECT_EQ(put.method, "PUT");
  // The blank becomes %20 and the two UTF-8 bytes of "ë" become %C3%AB, while the slashes between
  // segments stay.
  EXPECT_EQ(put.target, "/upload/quorvalle-results/letterGameImages/45%20Zo%C3%AB.png");
  EXPECT_EQ(put.headers.at("content-type"), "image/png");
  EXPECT_EQ(put.body, "picture");

  server.reply(403, "denied");
  // Clears the first outcome; otherwise waitFor would return at once with the old success.
  result.reset();
  storage.upload("a.png", "x", [&](const UploadResult& r) { result = r; });
  waitFor(queue, result);
  EXPECT_FALSE(result->ok);
  EXPECT_EQ(result->error, "HTTP status 403");
}

TEST(FakeCloudStorage, FailsAndHoldsOnDemand) {
  MainThreadQueue queue;
  FakeCloudStorage storage(queue);
  storage.failWith("cancelled");
  storage.holdCompletions(true);
  std::optional<UploadResult> result;
  storage.upload("letterGameImages/1Anna.png", "png", [&](const UploadResult& r) { result = r; });
  // Draining while completions are held must deliver nothing, which shows that a test can look at
  // the state between upload and outcome.
  queue.drain();
  EXPECT_FALSE(result);
  storage.releaseCompletions();
  queue.drain();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error, "cancelled");
  EXPECT_EQ(storage.uploads().at(0).path, "letterGameImages/1Anna.png");
}

}  // namespace
}  // namespace quorvalle
