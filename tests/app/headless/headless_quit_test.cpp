// The quit question in a whole headless run: the back key asks, the confirm ends the run at once
// through the same quit steps as closing the window (the gift's seconds stored, the store saved).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/headless.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "tests/support/test_platform.h"

namespace app::headless {
namespace {

using nlohmann::json;
using test_support::TempDir;

TEST(HeadlessQuit, ConfirmingTheQuitQuestionEndsTheRunThroughTheQuitSteps) {
    TempDir dir;
    const std::string data = dir.path() + "/data";
    {
        std::filesystem::create_directories(data);
        // A later launch with consent answered: the main panel comes up with nothing over it.
        auto store = platform::SqlitePrefStore::Open(data);
        ASSERT_TRUE(store);
        store->SetInt("first_start", 0);
        store->SetInt("consent", 1);
        store->Save();
        ASSERT_FALSE(store->HasKey("sec_to_gift"));
    }
    dir.Write("quit.txt", "1.0 key back\n2.0 click MessageOkButton\n");
    HeadlessOptions o;
    o.dataDir = data;
    o.scriptPath = dir.path() + "/quit.txt";
    o.tracePath = dir.path() + "/quit.jsonl";
    o.seconds = 30.0;
    const RunResult r = headless::Run(o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // It ended in the tap's frame or the next, not at the 30 s limit.
    const double seconds = json::parse(r.summary)["seconds"].get<double>();
    EXPECT_GE(seconds, 2.0);
    EXPECT_LT(seconds, 2.1);

    std::ifstream in(o.tracePath);
    bool asked = false;
    bool quit = false;
    for (std::string line; std::getline(in, line);) {
        const json j = json::parse(line);
        if (j["kind"] == "panel" && j["name"] == "messageWindow" && j["active"] == true) asked = true;
        if (j["kind"] == "quit") quit = true;
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(quit);
    auto store = platform::SqlitePrefStore::Open(data);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->HasKey("sec_to_gift")) << "the quit steps stored the gift's seconds and saved the store";
}

// Taps on buttons that are not up (a closed window's, a spent one-tap button's) are refused with
// a warning each and change nothing: the question never comes, the run goes on to its end.
TEST(HeadlessQuit, RefusedTapsWarnAndDoNothing) {
    TempDir dir;
    const std::string data = dir.path() + "/data";
    {
        std::filesystem::create_directories(data);
        auto store = platform::SqlitePrefStore::Open(data);
        ASSERT_TRUE(store);
        store->SetInt("first_start", 0);
        store->SetInt("consent", 1);
        store->Save();
    }
    dir.Write("taps.txt",
              "1.0 click MessageOkButton\n1.1 click SettingsCloseButton\n1.2 click ConfigButton\n"
              "1.6 click CloseNothing\n");
    HeadlessOptions o;
    o.dataDir = data;
    o.scriptPath = dir.path() + "/taps.txt";
    o.tracePath = dir.path() + "/taps.jsonl";
    o.seconds = 2.5;
    const RunResult r = headless::Run(o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(json::parse(r.summary)["warnings"].get<int>(), 3);
    std::ifstream in(o.tracePath);
    std::vector<std::string> refused;
    bool settingsUp = false;
    for (std::string line; std::getline(in, line);) {
        const json j = json::parse(line);
        if (j["kind"] == "log" && j["level"] == "warning") refused.push_back(j["text"].get<std::string>());
        if (j["kind"] == "panel" && j["name"] == "messageWindow") ADD_FAILURE() << "the question came: " << line;
        if (j["kind"] == "panel" && j["name"] == "settings" && j["active"] == true) settingsUp = true;
    }
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_NE(refused[0].find("MessageOkButton"), std::string::npos) << refused[0];
    EXPECT_NE(refused[1].find("SettingsCloseButton"), std::string::npos) << refused[1];
    EXPECT_NE(refused[2].find("CloseNothing"), std::string::npos) << refused[2];
    EXPECT_TRUE(settingsUp) << "the tap on a button that is up went through";
}

}  // namespace
}  // namespace app::headless
