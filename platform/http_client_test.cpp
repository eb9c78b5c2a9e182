/*
 * Sends real requests from CurlHttpClient to a test server and checks replies, transport errors,
 * refused requests and delivery through the queue. The fixture gives each test its own queue, log
 * and client. The last test covers the scripted FakeHttpClient, which answers by URL prefix and
 * can hold its answers back.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/testing/fake_http_client.h"
#include "platform/testing/test_http_server.h"

namespace quorvalle {
namespace {

using testing::TestHttpServer;

// A loopback port that refuses connections: bound, so nobody else takes it, but not listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 here, so bind() lets the system pick a free one, and getsockname() then
    // tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  uint16_t port_;
};

HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

// Declaration order matters: http is destroyed first, while the queue and log it refers to still
// exist.
class CurlHttpClientTest : public ::testing::Test {
 protected:
  MainThreadQueue queue;
  RecordingLog log;
  CurlHttpClient http{queue, log};
};

TEST_F(CurlHttpClientTest, GetsJsonWithTheDictionaryHeaders) {
  TestHttpServer server;
  server.reply(200, R"({"results":[{"id":"quorum"}]})");
  HttpRequest request;
  request.url = server.url("/api/v2/entries/en-gb/quorum");
  request.headers = {{"app_id", "id-1"}, {"app_key", "key-1"}, {"Accept", "application/json"}};
  const HttpResponse response = http.perform(request);
  EXPECT_TRUE(response.succeeded()) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, R"({"results":[{"id":"quorum"}]})");
  ASSERT_EQ(server.requests().size(), 1u);
  const auto sent = server.requests()[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/api/v2/entries/en-gb/quorum");
  EXPECT_EQ(sent.headers.at("app_id"), "id-1");
  EXPECT_EQ(sent.headers.at("app_key"), "key-1");
  // Looked up in lower case though sent as Accept: HTTP header names ignore case, and the server's
  // map holds this one lowered.
  EXPECT_EQ(sent.headers.at("accept"), "application/json");
}

TEST_F(CurlHttpClientTest, AnErrorStatusIsAReplyNotATransportFailure) {
  TestHttpServer server;
  server.reply(404, R"({"error":"No entry found"})");
  const HttpResponse response = http.perform(get(server.url("/api/v2/entries/en-gb/zzzq")));
  EXPECT_FALSE(response.transportFailed());
  EXPECT_FALSE(response.succeeded());
  // The status alone makes succeeded() false here; the error text is empty and the body comes
  // through whole.
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, R"({"error":"No entry found"})");
}

TEST_F(CurlHttpClientTest, RefusedAndSilentServersAreTransportFailures) {
  RefusingPort refusing;
  HttpResponse refused = http.perform(get(refusing.url()));
  EXPECT_TRUE(refused.transportFailed());
  EXPECT_EQ(refused.status, 0);

  TestHttpServer silent;
  silent.neverReply();
  HttpRequest request = get(silent.url("/slow"));
  // Short, to keep the test quick: the default would wait ten seconds for this server.
  request.timeout = std::chrono::milliseconds(300);
  const HttpResponse timedOut = http.perform(request);
  EXPECT_TRUE(timedOut.transportFailed());
  // The first letter is left out, so that both "Timed out" and "timed out" match.
  EXPECT_NE(timedOut.error.find("imed out"), std::string::npos) << timedOut.error;
}

TEST_F(CurlHttpClientTest, RefusesOtherSchemesAndSmuggledHeaders) {
  EXPECT_TRUE(http.perform(get("file:///etc/passwd")).transportFailed());
  HttpRequest request = get("http://127.0.0.1:1/");
  request.headers = {{"app_id", "x\r\nInjected: yes"}};
  // The header check returns before any connection is tried, so nothing has to listen on port 1.
  // The message gives the header's name but not its value.
  EXPECT_EQ(http.perform(request).error, "invalid header app_id");
}

TEST_F(CurlHttpClientTest, AsyncResponsesArriveOnlyThroughTheQueue) {
  TestHttpServer server;
  server.reply(201, "stored", "text/plain");
  std::optional<HttpResponse> got;
  HttpRequest put = get(server.url("/bucket/picture.png"));
  put.method = "PUT";
  // The length is given because the bytes hold a zero: from the literal alone the string would end
  // after 4 of the 10.
  put.body = std::string("\x89PNG\0bytes", 10);
  // put is passed as a copy, so its body is still there to compare below.
  http.performAsync(put, [&](HttpResponse r) { got = std::move(r); });
  // The response is posted by the worker; nothing runs until the main thread drains.
  ASSERT_TRUE(queue.waitForPending(std::chrono::seconds(60)));
  EXPECT_FALSE(got);
  queue.drain();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->succeeded());
  EXPECT_EQ(got->body, "stored");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "PUT");
  EXPECT_EQ(server.requests()[0].body, put.body);
}

TEST(FakeHttpClient, AnswersByPrefixAndHoldsOnDemand) {
  MainThreadQueue queue;
  FakeHttpClient http(queue);
  http.answer("https://dictionary.example.org/", {200, "{}", ""});
  EXPECT_EQ(http.perform(get("https://dictionary.example.org/api")).status, 200);
  EXPECT_EQ(http.perform(get("https://elsewhere.example.org/")).error, "no route");
  http.holdAnswers(true);
  int answered = 0;
  http.performAsync(get("https://dictionary.example.org/x"), [&](HttpResponse) { ++answered; });
  // Draining delivers nothing while answers are held; after the release it takes another drain to
  // run the callback.
  queue.drain();
  EXPECT_EQ(answered, 0);
  http.releaseAnswers();
  queue.drain();
  EXPECT_EQ(answered, 1);
  // The request that had no route is recorded too, beside the answered one and the held one.
  EXPECT_EQ(http.requests().size(), 3u);
}

}  // namespace
}  // namespace quorvalle
