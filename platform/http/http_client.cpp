/*
 * Provides three HTTP clients: one that fetches with libcurl, one that fails each request with a
 * fixed error, and one that replays prepared results. In the first, `Get` puts a job in an inbox
 * under the mutex and wakes a worker thread, which runs all transfers through one multi handle and
 * posts each result to the main loop's queue. The inbox and the stop flag are shared under the
 * mutex; the running transfers belong to the worker alone.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <map>

namespace platform {

namespace {

// libcurl keeps raw pointers to this struct and its error buffer, so it must stay at one address
// until its easy handle is cleaned up.
struct Transfer {
    std::size_t maxBytes = 0;
    std::string body;
    std::uint64_t bytes = 0;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};
    CurlHttpClient::Done done;
};

std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Called once per chunk, so the limit applies to the running total: with a limit of 10 and 8
    // bytes held, a chunk of 2 fits and a chunk of 3 aborts. The flag lets `Run` tell this abort
    // from other write errors.
    if (t->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;  // aborts the transfer
    }
    t->body.append(data, n);
    t->bytes += n;
    return n;
}

// Global setup has to come before other libcurl use, and several clients may be created, so it
// runs once per process.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHttpClient::CurlHttpClient(MainLoopQueue& queue) : queue_(queue) {
    GlobalInit();
    multi_ = curl_multi_init();
    // Without a multi handle no worker starts; a null `multi_` is what `Get` and the destructor
    // check for.
    if (multi_) worker_ = std::thread([this] { Run(); });
}

// The flag is set before the wakeup so the worker sees it on its next round, and the join comes
// before the cleanup because the worker uses the multi handle until it returns. Requests still
// queued or running are dropped without calling their callbacks.
CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (!multi_) return;
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlHttpClient::Get(const HttpRequest& request, Done done) {
    reporter_.Call("Get", {{"url", request.url}});
    if (!multi_) {
        HttpResult failed;
        failed.error = "the HTTP client could not start";
        // Even this failure goes through the queue, like every other result.
        return Deliver(std::move(failed), std::move(done));
    }
    {
        std::lock_guard lock(mutex_);
        // `inboxCount_` counts the waiting jobs; slots beyond it are leftovers to reuse. With 3
        // slots and a count of 0, the next three calls refill them and the fourth adds a slot.
        if (inboxCount_ == inbox_.size()) inbox_.emplace_back();
        Job& job = inbox_[inboxCount_++];
        // Assigned into the kept strings: their capacity is reused.
        job.request = request;
        job.done = std::move(done);
    }
    // A wakeup sent while the worker isn't polling makes its next poll return at once, so a new
    // job doesn't wait out the poll's timeout.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlHttpClient::Deliver(HttpResult result, Done done) {
    // Runs on the worker; the client outlives it, and the closure checks that it still stands.
    queue_.Post([this, alive = std::weak_ptr<bool>(alive_), result = std::move(result), done = std::move(done)] {
        // Comes before any use of `this`. The caller's callback is skipped as well.
        if (alive.expired()) return;
        reporter_.Answer("Get", result.ok(), {{"completed", result.completed},
                                               {"status", static_cast<std::int64_t>(result.status)},
                                               {"bytes", static_cast<std::int64_t>(result.bytes)},
                                               {"error", result.error}});
        if (done) done(result);
    });
}

void CurlHttpClient::Run() {
    // A peer that hangs up mid-write raises SIGPIPE in the writing thread; blocked here, the
    // write fails instead of ending the game (with NOSIGNAL libcurl leaves this to us).
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    std::vector<Job> jobs;
    for (;;) {
        std::size_t count = 0;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            // Swapping keeps the lock short and lets two vectors take turns, so their strings keep
            // their capacity. Only the first `count` jobs are new.
            jobs.swap(inbox_);
            count = inboxCount_;
            inboxCount_ = 0;
        }
        for (std::size_t i = 0; i < count; ++i) {
            Job& job = jobs[i];
            auto transfer = std::make_unique<Transfer>();
            transfer->maxBytes = job.request.maxBytes;
            transfer->done = std::move(job.done);
            CURL* easy = curl_easy_init();
            if (!easy) {
                HttpResult failed;
                failed.error = "cannot start a transfer";
                Deliver(std::move(failed), std::move(transfer->done));
                continue;
            }
            // libcurl copies string options, so the job's strings may be overwritten later; the
            // write data and error buffer below are kept as bare pointers.
            curl_easy_setopt(easy, CURLOPT_URL, job.request.url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            // Never downgraded: a redirect may only lead to https.
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            // The value 2 demands that the certificate match the host name, on top of the chain
            // check above.
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!job.request.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, job.request.caFile.c_str());
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, job.request.connectTimeoutMs);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, job.request.timeoutMs);
            // Stops libcurl from using signals for its timeouts, which wouldn't be sound in a
            // process with several threads.
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            // Refuses a response whose announced size is over the limit before its body is read;
            // `Write` catches those that announce none. Zero means no limit to libcurl, but
            // `Write` then still refuses the first byte.
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.request.maxBytes));
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Write);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
            curl_easy_setopt(easy, CURLOPT_USERAGENT, "tarvonix/" TARVONIX_VERSION);
            curl_multi_add_handle(multi, easy);
            // Moving the unique_ptr leaves the Transfer where it is, so the pointers given to
            // libcurl stay good.
            running.emplace(easy, std::move(transfer));
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message is no longer valid once its handle is removed, so handle and code are
            // copied out first.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            auto it = running.find(easy);
            Transfer& t = *it->second;
            HttpResult result;
            result.bytes = t.bytes;
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            result.status = status;
            if (code == CURLE_OK) {
                // Completed means the exchange finished, not that the server agreed: a 404 is
                // completed, with the error "HTTP 404" and its body kept.
                result.completed = true;
                if (status >= 400) result.error = "HTTP " + std::to_string(status);
            } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                result.error = "the response is larger than " + std::to_string(t.maxBytes) + " bytes";
            } else {
                result.error = t.error[0] != '\0' ? std::string(t.error) : std::string(curl_easy_strerror(code));
            }
            result.body = std::move(t.body);
            Deliver(std::move(result), std::move(t.done));
            // The handle goes before the Transfer, because it still points at the Transfer's error
            // buffer.
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            running.erase(it);
        }
        // Sleeps until a socket is ready, a wakeup arrives or a second has passed.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : running) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
}

// Touches no network. The error is posted, with status 0 and no bytes, so callers meet the same
// later answer as with a real fetch.
void OfflineHttpClient::Get(const HttpRequest& request, Done done) {
    reporter_.Call("Get", {{"url", request.url}});
    poster_.Post([this, done = std::move(done)] {
        HttpResult result;
        result.error = error_;
        reporter_.Answer("Get", false, {{"completed", false},
                                        {"status", std::int64_t{0}},
                                        {"bytes", std::int64_t{0}},
                                        {"error", result.error}});
        if (done) done(result);
    });
}

void ScriptedHttpClient::Get(const HttpRequest& request, Done done) {
    reporter_.Call("Get", {{"url", request.url}});
    requests.push_back(request);
    // The fallback is copied and so never used up: with two prepared results, the third call gets
    // it. Results are taken at call time, so they match the order of calls even when answers are
    // held.
    HttpResult result = fallback;
    if (!results.empty()) {
        result = std::move(results.front());
        results.pop_front();
    }
    // A result that didn't complete always carries an error text, even if the test gave none.
    if (!result.completed && result.error.empty()) result.error = "Cannot connect to destination host";
    answers_.Answer(delivery, [this, result, done] {
        reporter_.Answer("Get", result.ok(), {{"completed", result.completed},
                                               {"status", static_cast<std::int64_t>(result.status)},
                                               {"bytes", static_cast<std::int64_t>(result.bytes)},
                                               {"error", result.error}});
        if (done) done(result);
    });
}

}  // namespace platform
