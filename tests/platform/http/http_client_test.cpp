// The HTTP client against a server on loopback that the test runs itself: a success, failures
// after 0.5 s and after 3 s, bounded bodies, refused schemes and redirects, and results handed
// back on the main loop only.
#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/platform/http/loopback_server.h"
#include "tests/platform/service_testing.h"

namespace platform {
namespace {

using http_testing::LoopbackServer;
using http_testing::Ok;
using http_testing::Reply;
using service_testing::DrainUntil;
using service_testing::ReportLines;
using Clock = std::chrono::steady_clock;

// What one request gave: the result, whether the callback ran on a thread other than the caller's,
// and the time from the call until the answer was drained.
struct Fetch {
    std::optional<HttpResult> result;
    bool offMain = false;
    double seconds = 0.0;
};

// Starts a GET and drains the main loop until its answer has come.
Fetch Get(CurlHttpClient& http, MainLoopQueue& queue, HttpRequest request) {
    Fetch fetch;
    // Taken on the thread that drains, so the callback can tell whether it runs there or on a
    // worker.
    const auto main = std::this_thread::get_id();
    const auto start = Clock::now();
    http.Get(request, [&](const HttpResult& r) {
        fetch.result = r;
        fetch.offMain = std::this_thread::get_id() != main;
    });
    // Holds even if the transfer finishes at once, because the answer has to wait for a drain.
    EXPECT_FALSE(fetch.result) << "answered inside the call";
    // Ends a hang with a failure. The bound lies above the 25 seconds that the timing tests allow,
    // so it does not cut those short.
    EXPECT_TRUE(DrainUntil(queue, [&] { return fetch.result.has_value(); }, std::chrono::seconds(30)));
    fetch.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return fetch;
}

TEST(CurlHttpClient, ASuccessArrivesOnTheMainLoopWithItsBytes) {
    LoopbackServer server({Ok("hello")});
    MainLoopQueue queue;
    CurlHttpClient http(queue);
    ReportLines reports;
    http.SetObserver(&reports);
    const Fetch fetch = Get(http, queue, {.url = server.Url("/check")});
    ASSERT_TRUE(fetch.result);
    const HttpResult& r = *fetch.result;
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.bytes, 5u);
    EXPECT_EQ(r.body, "hello");
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(fetch.offMain);
    // One request line in total: the client neither repeated the request nor changed the path.
    EXPECT_EQ(server.requestLines(), std::vector<std::string>{"GET /check HTTP/1.1"});
    EXPECT_EQ(reports.lines, (std::vector<std::string>{
                                 "http Get url=" + server.Url("/check"),
                                 "http Get ok completed=true status=200 bytes=5",
                             }));
}

TEST(CurlHttpClient, TheAnswerWaitsForTheMainLoopEvenWhenTheTransferIsDone) {
    LoopbackServer server({Ok("x")});
    MainLoopQueue queue;
    CurlHttpClient http(queue);
    bool answered = false;
    http.Get({.url = server.Url()}, [&](const HttpResult&) { answered = true; });
    // Wait for the worker to post the answer without draining: it must sit in the queue.
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (queue.Empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stops here if the 20 seconds ran out. The next check would then pass merely because no
    // answer existed yet.
    ASSERT_FALSE(queue.Empty());
    EXPECT_FALSE(answered);
    queue.Drain();
    EXPECT_TRUE(answered);
}

TEST(CurlHttpClient, AServerThatHangsUpAfterHalfASecondIsAFailure) {
    LoopbackServer server({{Reply::Kind::Close, 500, ""}});
    MainLoopQueue queue;
    CurlHttpClient http(queue);
    const Fetch fetch = Get(http, queue, {.url = server.Url()});
    ASSERT_TRUE(fetch.result);
    EXPECT_FALSE(fetch.result->completed);
    EXPECT_EQ(fetch.result->bytes, 0u);
    // The connection closed before a status line came, so there is no status to report.
    EXPECT_EQ(fetch.result->status, 0);
    EXPECT_FALSE(fetch.result->error.empty());
    // The server's own delay: the failure cannot come before it.
    EXPECT_GE(fetch.seconds, 0.45);
    // The upper bound is loose on purpose, to leave room for a slow machine; the lower bound
    // carries the test.
    EXPECT_LT(fetch.seconds, 25.0);
}

TEST(CurlHttpClient, ASilentServerTimesOutAfterThreeSeconds) {
    LoopbackServer server({{Reply::Kind::Stall, 0, ""}});
    MainLoopQueue queue;
    CurlHttpClient http(queue);
    // The server accepts and stays silent, so the request's own timeout is what ends it.
    const Fetch fetch = Get(http, queue, {.url = server.Url(), .timeoutMs = 3000});
    ASSERT_TRUE(fetch.result);
    EXPECT_FALSE(fetch.result->completed);
    EXPECT_EQ(fetch.result->bytes, 0u);
    EXPECT_NE(fetch.result->error.find("timed out"), std::string::npos) << fetch.result->error;
    // Together with the message this shows that the full 3 seconds were waited, with a little
    // slack for timer rounding.
    EXPECT_GE(fetch.seconds, 2.9);
    EXPECT_LT(fetch.seconds, 25.0);
}

// A request is completed when a whole response has arrived, whatever its status. The 404 is
// therefore completed and has its 9 bytes, but carries the error "HTTP 404", while the empty 204
// has no error. In the chunked case just the payload counts: 3 + 2 = 5 bytes, without the chunk
// sizes.
TEST(CurlHttpClient, StatusesAndBodiesAsTheyCome) {
    struct Case {
        const char* name;
        std::string response;
        bool completed;
        long status;
        std::uint64_t bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"not found with a body", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here.", true, 404, 9, "HTTP 404"},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", true, 204, 0, ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", true, 200, 5, ""},
    };
    MainLoopQueue queue;
    CurlHttpClient http(queue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case with the same client, so an earlier answer must leave nothing
        // behind that changes a later one.
        LoopbackServer server({{Reply::Kind::Respond, 0, c.response}});
        const Fetch fetch = Get(http, queue, {.url = server.Url()});
        ASSERT_TRUE(fetch.result);
        EXPECT_EQ(fetch.result->completed, c.completed);
        EXPECT_EQ(fetch.result->status, c.status);
        EXPECT_EQ(fetch.result->bytes, c.bytes);
        EXPECT_EQ(fetch.result->error, c.error);
    }
}

TEST(CurlHttpClient, ABodyOverTheBoundFailsTheRequest) {
    const std::string big(2048, 'b');
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal, so "200" announces 512 bytes and the four chunks make 2048. No
    // total is sent in advance, which means the bound has to be checked as the data comes in: two
    // chunks fill the 1024 bytes and the third goes over.
    for (int i = 0; i < 4; ++i) chunked += "200\r\n" + std::string(512, 'c') + "\r\n";
    chunked += "0\r\n\r\n";
    MainLoopQueue queue;
    CurlHttpClient http(queue);
    for (const std::string& response : {Ok(big).response, chunked}) {
        LoopbackServer server({{Reply::Kind::Respond, 0, response}});
        const Fetch fetch = Get(http, queue, {.url = server.Url(), .maxBytes = 1024});
        ASSERT_TRUE(fetch.result);
        EXPECT_FALSE(fetch.result->completed);
        // A part of the body may have been kept, but no more than the bound.
        EXPECT_LE(fetch.result->body.size(), 1024u);
        EXPECT_EQ(fetch.result->error, "the response is larger than 1024 bytes");
    }
}

TEST(CurlHttpClient, OtherSchemesAndPlainRedirectsAreRefused) {
    MainLoopQueue queue;
    CurlHttpClient http(queue);
    // The file address names a local path, so fetching it would hand local data back as if it were
    // a response; zero bytes show that nothing was read.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(url);
        const Fetch fetch = Get(http, queue, {.url = url});
        ASSERT_TRUE(fetch.result);
        EXPECT_FALSE(fetch.result->completed);
        EXPECT_EQ(fetch.result->bytes, 0u);
        EXPECT_FALSE(fetch.result->error.empty());
    }
    // Would answer with success if the client followed the redirect to this plain address.
    LoopbackServer target({Ok("downgraded")});
    LoopbackServer server({{Reply::Kind::Respond, 0,
                            "HTTP/1.1 302 Found\r\nLocation: " + target.Url("/next") + "\r\nContent-Length: 0\r\n\r\n"}});
    const Fetch fetch = Get(http, queue, {.url = server.Url()});
    ASSERT_TRUE(fetch.result);
    EXPECT_FALSE(fetch.result->completed);
    // Checked at the target itself, which shows that the client never connected and did not just
    // discard the reply.
    EXPECT_EQ(target.connections(), 0);
}

TEST(CurlHttpClient, NoAnswerComesAfterTheClientIsGone) {
    LoopbackServer server({{Reply::Kind::Stall, 0, ""}});
    MainLoopQueue queue;
    bool answered = false;
    {
        CurlHttpClient http(queue);
        http.Get({.url = server.Url()}, [&](const HttpResult&) { answered = true; });
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (server.connections() == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Waits for the connection first, so that the client is destroyed in the middle of a
        // running transfer and not before it began.
        ASSERT_EQ(server.connections(), 1);
    }
    // The queue outlives the client, so an answer left behind in it would run here.
    queue.Drain();
    EXPECT_FALSE(answered);
}

TEST(CurlHttpClient, RequestsRunSideBySide) {
    LoopbackServer slow({{Reply::Kind::Stall, 0, ""}});
    LoopbackServer fast({Ok("quick")});
    MainLoopQueue queue;
    CurlHttpClient http(queue);
    std::optional<HttpResult> slowResult;
    // Its timeout is 20 seconds. If requests ran one after another, the quick one would have to
    // wait for that and this result would be set by the time it came back.
    http.Get({.url = slow.Url(), .timeoutMs = 20'000}, [&](const HttpResult& r) { slowResult = r; });
    const Fetch quick = Get(http, queue, {.url = fast.Url()});
    ASSERT_TRUE(quick.result);
    EXPECT_TRUE(quick.result->ok());
    EXPECT_FALSE(slowResult);  // still waiting on the stalled server
}

TEST(ScriptedHttpClient, AnswersInOrderThenFails) {
    MainLoopQueue queue;
    ScriptedHttpClient http(queue);
    // One result for two requests: the first takes it, and the second finds the list empty and
    // gets a failure with an error text.
    http.results.push_back({.completed = true, .status = 200, .bytes = 3, .body = "abc"});
    std::vector<HttpResult> got;
    for (int i = 0; i < 2; ++i) http.Get({.url = "https://example.invalid/"}, [&](const HttpResult& r) { got.push_back(r); });
    EXPECT_TRUE(got.empty());
    queue.Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, 3u);
    EXPECT_FALSE(got[1].completed);
    EXPECT_EQ(got[1].bytes, 0u);
    EXPECT_FALSE(got[1].error.empty());
    // Both requests are recorded, including the one that had no scripted result.
    EXPECT_EQ(http.requests.size(), 2u);
}

}  // namespace
}  // namespace platform
