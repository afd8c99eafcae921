// The connectivity check's retry while the network is away: a long run of tries through the
// real HTTP client makes no heap allocation on the main loop once the first tries are through,
// and every try still logs its line with the transport's error, two seconds of game time apart.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

#include "bench/alloc_counter.h"
#include "game/foundation/connectivity_probe.h"
#include "game/foundation/game_manager.h"
#include "platform/http/http_client.h"
#include "platform/log/log.h"
#include "tests/support/game_harness.h"

namespace {

using game::GameManager;
using test_support::GameHarness;

// A loopback port nobody listens on: connections to it are refused at once.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Counts the check's lines without allocating; keeps the last one in a fixed buffer.
class CheckLines final : public platform::LogSink {
public:
    void Write(platform::LogLevel, std::string_view text) override {
        if (text.starts_with("Internet ERROR!: ")) {
            ++errors;
            last.fill('\0');
            text.copy(last.data(), last.size() - 1);
        } else if (text.starts_with("Internet")) {
            ++others;
        }
    }
    int errors = 0, others = 0;
    std::array<char, 512> last{};
};

// When each try was sent, in game time, without allocating.
class TryTimes final : public platform::ServiceObserver {
public:
    explicit TryTimes(const GameHarness*& game) : game_(game) {}
    void OnService(const platform::ServiceReport& report) override {
        if (report.op != "Get") return;
        if (report.ok) {
            ++answers;
            return;
        }
        const double now = game_ ? game_->scene().time().time : 0.0;
        if (calls > 0) shortestGap = std::min(shortestGap, now - lastCall);
        lastCall = now;
        ++calls;
    }
    int calls = 0, answers = 0;
    double lastCall = 0.0, shortestGap = 1e9;

private:
    const GameHarness*& game_;
};

TEST(ConnectivityRetry, AnHourOfOfflineTriesAllocatesNothingOnTheMainLoop) {
    ASSERT_TRUE(AllocationCounterInstalled());
    const int port = ClosedPort();
    ASSERT_NE(port, 0);
    test_support::TestPlatform platform;
    platform::CurlHttpClient http{platform.mainLoop};
    const GameHarness* watched = nullptr;
    TryTimes tries{watched};
    http.SetObserver(&tries);
    platform.services.http = &http;
    platform.services.connectivityCheckUrl = "http://127.0.0.1:" + std::to_string(port) + "/check";
    CheckLines lines;
    platform::Log::Attach(&lines);

    {
        GameHarness game(platform);
        watched = &game;
        // Frames until `count` tries have been answered, counting what each frame allocates on
        // this thread (curl's thread allocates meanwhile); the answers come in wall-clock time,
        // so a frame waits briefly while one is on its way.
        std::size_t allocations = 0, worstFrame = 0;
        const auto answeredUpTo = [&](int count) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
            while (tries.answers < count && std::chrono::steady_clock::now() < end) {
                if (tries.calls > tries.answers && platform.mainLoop.Empty())
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                const std::size_t before = ThreadAllocationCount();
                game.Frames(1);
                const std::size_t made = ThreadAllocationCount() - before;
                allocations += made;
                worstFrame = std::max(worstFrame, made);
            }
            return tries.answers >= count;
        };
        // Warm-up: the first tries size the reused buffers on both sides of the hand-off.
        ASSERT_TRUE(answeredUpTo(4));
        EXPECT_EQ(lines.errors, 4);

        // An hour at one try every two seconds; ten minutes under the sanitizers, whose frames
        // are tens of times slower.
#if defined(__SANITIZE_ADDRESS__)
        constexpr int kTries = 300;
#else
        constexpr int kTries = 1800;
#endif
        allocations = worstFrame = 0;
        ASSERT_TRUE(answeredUpTo(4 + kTries));
        EXPECT_EQ(allocations, 0u) << "the worst frame made " << worstFrame;

        EXPECT_EQ(lines.errors, 4 + kTries) << "one line a try";
        EXPECT_EQ(lines.others, 0);
        const std::string last(lines.last.data());
        EXPECT_GT(last.size(), std::string_view("Internet ERROR!: ").size()) << "with the transport's error: " << last;
        // Tries are seen at frame times; the wait itself runs on the fixed clock.
        EXPECT_GE(tries.shortestGap, GameManager::CONNECTIVITY_RETRY_SECONDS - GameHarness::kDt - 1e-3)
            << "the cadence is kept";
        EXPECT_FALSE(game.refs().gameManager->videoAdsInitialized);
        watched = nullptr;
    }
    platform::Log::Detach(&lines);
}

}  // namespace

namespace {

// An answer that arrives after its probe is gone reaches nobody, not even a probe made later in
// the same place; the probe that is there takes only its own.
TEST(ConnectivityProbe, AnAnswerForAProbeThatIsGoneReachesNoOtherProbe) {
    platform::MainLoopQueue loop;
    platform::ScriptedHttpClient http{loop};
    http.delivery = platform::Delivery::Held;
    platform::HttpResult stale;
    stale.error = "the stale answer";
    platform::HttpResult fresh;
    fresh.completed = true;
    fresh.status = 200;
    fresh.bytes = 4;
    http.results = {stale, fresh};

    auto first = std::make_unique<game::ConnectivityProbe>();
    first->Send(http, "http://127.0.0.1:1/a");
    first.reset();
    auto second = std::make_unique<game::ConnectivityProbe>();
    second->Send(http, "http://127.0.0.1:1/b");
    EXPECT_EQ(http.ReleaseHeld(), 2);
    loop.Drain();
    ASSERT_TRUE(second->answered());
    EXPECT_EQ(second->bytes(), 4u);
    EXPECT_EQ(second->error(), "");
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(http.requests[1].url, "http://127.0.0.1:1/b");

    // A new try forgets the last answer; its line carries the new error.
    http.results = {stale};
    second->Send(http, "http://127.0.0.1:1/b");
    EXPECT_FALSE(second->answered());
    http.ReleaseHeld();
    loop.Drain();
    ASSERT_TRUE(second->answered());
    EXPECT_EQ(second->Line("Internet ERROR!: "), "Internet ERROR!: the stale answer");
    EXPECT_EQ(second->Line(std::string(700, 'x')), std::string(700, 'x') + "the stale answer") << "longer than the buffer";
}

}  // namespace
