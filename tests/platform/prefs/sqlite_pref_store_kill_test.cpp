// The SQLite store killed at random moments: a child process sets values and acknowledges each
// set that returned; the parent SIGKILLs it and checks that the store reopens clean and holds
// every acknowledged value.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "platform/log/log.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "tests/platform/prefs/prefs_test_util.h"

namespace platform {
namespace {

// Step `i` of round `round`: a set of an int, a float or a string on one of a few keys, or
// (every 61st step) a Save, so that kills also land inside checkpoints and fsyncs.
struct Step {
    bool save = false;
    std::string key;
    PrefValue value;
};

Step StepOf(int round, int i) {
    if (i % 61 == 60) return {true, {}, 0};
    int slot = (i / 3) % 23;
    switch (i % 3) {
        case 0:
            return {false, "int/" + std::to_string(slot), round * 100000 + i};
        case 1:
            return {false, "float/" + std::to_string(slot),
                    static_cast<float>(round) + static_cast<float>(i) / 65536.0f};
        default: {
            // Now and then longer than a page, so that overflow pages get written and torn too.
            std::string text = "r" + std::to_string(round) + "i" + std::to_string(i) + ":";
            text.append(static_cast<size_t>((i * 7919) % 5000), static_cast<char>('a' + i % 26));
            return {false, "string/" + std::to_string(slot), text};
        }
    }
}

[[noreturn]] void RunChild(const std::string& dir, int round, int ackFd) {
    auto store = SqlitePrefStore::Open(dir);
    if (!store) _exit(3);
    for (std::int32_t i = 0; i < 10'000'000; ++i) {
        Step step = StepOf(round, i);
        if (step.save) {
            store->Save();
        } else {
            store->Set(step.key, step.value);
        }
        if (::write(ackFd, &i, sizeof i) != sizeof i) _exit(4);
    }
    _exit(0);
}

std::string Describe(const std::optional<PrefValue>& v) {
    if (!v) return "missing";
    if (const int* i = std::get_if<int>(&*v)) return "int " + std::to_string(*i);
    if (const float* f = std::get_if<float>(&*v)) return "float " + std::to_string(*f);
    const std::string& s = std::get<std::string>(*v);
    return "string " + s.substr(0, 24) + "... (" + std::to_string(s.size()) + " bytes)";
}

TEST(SqlitePrefStoreKill, EveryAcknowledgedSetSurvivesSigkill) {
    prefs_testing::TempDir dir;
    constexpr std::uint32_t kSeed = 20261223;
    constexpr int kRounds = 100;
    std::mt19937 rng(kSeed);
    // A third of the kills log-uniform from 2 µs to 3 ms, to land in the open (and its recovery
    // of the last round's WAL) and the first commits; the rest uniform up to 60 ms, deep into a
    // run with checkpoints and saves behind it.
    std::bernoulli_distribution early(1.0 / 3.0);
    std::uniform_real_distribution<double> earlyDelay(std::log(2e-6), std::log(3e-3));
    std::uniform_real_distribution<double> lateDelay(3e-3, 60e-3);

    std::map<std::string, PrefValue> model;  // what the store must hold
    int killedBeforeFirstAck = 0, unacknowledgedButKept = 0, maxAcks = 0;
    long totalAcks = 0;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(kSeed));
        const auto delay = std::chrono::duration<double>(early(rng) ? std::exp(earlyDelay(rng)) : lateDelay(rng));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            RunChild(dir.path(), round, fds[1]);
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended on its own with status " << status;

        std::vector<std::int32_t> acks;
        std::int32_t index;
        while (::read(fds[0], &index, sizeof index) == sizeof index) acks.push_back(index);
        ::close(fds[0]);
        for (size_t i = 0; i < acks.size(); ++i) ASSERT_EQ(acks[i], static_cast<std::int32_t>(i));
        const int acked = static_cast<int>(acks.size());
        killedBeforeFirstAck += acked == 0;
        totalAcks += acked;
        maxAcks = std::max(maxAcks, acked);

        for (int i = 0; i < acked; ++i) {
            Step step = StepOf(round, i);
            if (!step.save) model[step.key] = step.value;
        }
        // The step after the last acknowledged one may have committed before the kill.
        const Step pending = StepOf(round, acked);

        ScopedLogCapture log;
        {
            auto store = SqlitePrefStore::Open(dir.path());
            ASSERT_NE(store, nullptr);
            auto all = store->All();
            std::map<std::string, PrefValue> stored(all.begin(), all.end());
            if (!pending.save) {
                auto it = stored.find(pending.key);
                if (it != stored.end() && it->second == pending.value) {
                    auto before = model.find(pending.key);
                    if (before == model.end() || before->second != pending.value) ++unacknowledgedButKept;
                    model[pending.key] = pending.value;
                }
            }
            for (const auto& [key, value] : model) {
                auto it = stored.find(key);
                std::optional<PrefValue> got;
                if (it != stored.end()) got = it->second;
                ASSERT_TRUE(got == value) << key << ": stored " << Describe(got) << ", acknowledged " << Describe(value)
                                          << " (" << acked << " acks)";
            }
            ASSERT_EQ(stored.size(), model.size()) << "the store holds keys that were never set";
        }
        ASSERT_TRUE(log.lines.empty()) << log.lines[0].text;
        for (const std::string& name : dir.Names()) ASSERT_EQ(name.find("damaged"), std::string::npos) << name;
        ASSERT_EQ(prefs_testing::RawSql(dir.File("prefs.db"), "PRAGMA integrity_check"), "ok");
    }
    EXPECT_GT(totalAcks, 0) << "no set ever returned before a kill: the test checked nothing";
    std::printf(
        "[ kill     ] %d rounds (seed %u): %d killed before the first acknowledgement, %ld sets/saves "
        "acknowledged in all (at most %d in a round), %d unacknowledged sets found committed\n",
        kRounds, kSeed, killedBeforeFirstAck, totalAcks, maxAcks, unacknowledgedButKept);
}

}  // namespace
}  // namespace platform
