// HTTP GET as the game calls it: the request runs off the main loop and its result (whether it
// completed, the status, the bytes downloaded, the error text) comes back on the main loop,
// never inside the call. CurlHttpClient is the real one (libcurl, TLS verification on, timeouts,
// a bounded body); ScriptedHttpClient answers what a test tells it.
//
//   platform::CurlHttpClient http(mainLoop);
//   http.Get({.url = connectivityCheckUrl}, [](const platform::HttpResult& r) {
//       if (r.bytes > 0) { ... } else { Log::Info("Internet ERROR!: " + r.error); }
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/main_loop_queue.h"
#include "platform/services/scripted_answers.h"
#include "platform/services/service_observer.h"

namespace platform {

struct HttpRequest {
    std::string url;                // http or https; redirects only to https
    long connectTimeoutMs = 10'000;
    long timeoutMs = 30'000;        // the whole transfer
    std::size_t maxBytes = 1 << 20; // a longer body fails the request
    std::string caFile;             // certificate authorities; empty: the system's
};

struct HttpResult {
    bool completed = false;   // a whole response arrived (whatever its status)
    long status = 0;          // the HTTP status, 0 without a response
    std::uint64_t bytes = 0;  // body bytes downloaded
    std::string body;         // at most the request's maxBytes
    std::string error;        // empty on success; the transport's error, or "HTTP <status>" for 4xx/5xx

    bool ok() const { return completed && status < 400; }
};

class HttpClient {
public:
    using Done = std::function<void(const HttpResult&)>;
    virtual ~HttpClient() = default;
    virtual void Get(const HttpRequest& request, Done done) = 0;
};

// One worker thread runs every transfer (libcurl's multi interface). Destroying the client
// stops the worker and drops what is pending: no callback runs afterwards.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(MainLoopQueue& queue);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void Get(const HttpRequest& request, Done done) override;
    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }

private:
    struct Job {
        HttpRequest request;
        Done done;
    };
    void Run();
    void Deliver(HttpResult result, Done done);

    MainLoopQueue& queue_;
    ServiceReporter reporter_{"http"};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::mutex mutex_;
    // Requests waiting for the worker: the first `inboxCount_` jobs. The worker swaps the vector
    // with its own, so both keep their jobs' strings and a request made again allocates nothing
    // on the caller's thread.
    std::vector<Job> inbox_;
    std::size_t inboxCount_ = 0;
    bool stopping_ = false;
    void* multi_ = nullptr;  // CURLM*, woken when work arrives
    std::thread worker_;
};

// A machine without a network, for runs that must repeat: every request fails at the next drain
// of the main loop with `error`, and nothing is sent anywhere.
class OfflineHttpClient final : public HttpClient {
public:
    explicit OfflineHttpClient(MainLoopQueue& queue, std::string error = "no network in this run")
        : poster_(queue), error_(std::move(error)) {}
    void Get(const HttpRequest& request, Done done) override;
    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }

private:
    MainLoopPoster poster_;
    std::string error_;
    ServiceReporter reporter_{"http"};
};

// Every request is kept; each answers the next scripted result (or `fallback`) with the
// scripted delivery.
class ScriptedHttpClient final : public HttpClient {
public:
    explicit ScriptedHttpClient(MainLoopQueue& queue) : answers_(queue) {}
    void Get(const HttpRequest& request, Done done) override;

    int ReleaseHeld() { return answers_.ReleaseHeld(); }
    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }

    std::deque<HttpResult> results;  // answered in order
    HttpResult fallback;             // once `results` is empty: a failure without a response
    Delivery delivery = Delivery::Next;
    std::vector<HttpRequest> requests;

private:
    ScriptedAnswers answers_;
    ServiceReporter reporter_{"http"};
};

}  // namespace platform
