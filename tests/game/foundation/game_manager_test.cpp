// The player profile the game manager keeps: defaults of a first launch, scores, skins and
// their stored form, sound, what is written when, and the seeding of the random generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/int_array_encoding.h"
#include "tests/support/test_platform.h"

namespace {

using game::Constants;
using game::GameManager;
using platform::LogLevel;
using platform::PrefValue;
using test_support::LinesAt;
using test_support::PrefRecorder;

// GoogleTest builds a new fixture for each test, so a test begins with its own platform and store;
// only Relaunch carries stored values over within one test.
class GameManagerTest : public ::testing::Test {
protected:
    // Builds the manager's object in the current scene and lets the game find it.
    GameManager* Launch() {
        // The manager reads the store while it launches, so a test puts the preferences, clock
        // value or log capture it relies on in place before this call.
        platform.scene().CreateObject("GameManager").AddComponent<GameManager>();
        return GameManager::Instance();
    }
    // Plays the next start of the game. The store belongs to the platform object, which stays, so
    // stored values survive; tests take the returned pointer instead of using the one from the
    // earlier launch.
    GameManager* Relaunch() {
        platform.Relaunch();
        return Launch();
    }

    test_support::TestPlatform platform;
    // Members are initialised in declaration order, so platform has to stay above the reference
    // bound to its store.
    platform::MemoryPrefStore& prefs = platform.prefs;
};

TEST_F(GameManagerTest, AFirstLaunchStartsFromDefaultsAndMarksTheStore) {
    GameManager* gm = Launch();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(GameManager::Instance(), gm) << "found once, then kept";

    EXPECT_TRUE(gm->firstStart);
    ASSERT_EQ(prefs.TypeOfKey(GameManager::FIRST_START), platform::PrefType::Int);
    // The flag is stored inverted to its meaning in memory: firstStart is true now, while the 0
    // written here makes the next launch read false. The fallback of -1 keeps a missing key from
    // passing as a stored 0.
    EXPECT_EQ(prefs.GetInt(GameManager::FIRST_START, -1), 0);
    EXPECT_EQ(gm->mode, Constants::MODE_ENDLESS);
    EXPECT_EQ(gm->GetLastScore(), 0);
    EXPECT_EQ(gm->GetBestScore(), 0);
    // The two getters above answer for the current mode only, so the six fields are read directly
    // to cover all three modes.
    for (int score : {gm->bestScoreEndless, gm->lastScoreEndless, gm->bestScoreTime, gm->lastScoreTime,
                      gm->bestScoreBunny, gm->lastScoreBunny})
        EXPECT_EQ(score, 0);
    EXPECT_EQ(gm->starsCount, 0);
    EXPECT_EQ(gm->secondsToGift, 0);
    // With an empty store the player already owns skin 0, which agrees with the count of 1 and the
    // current skin 0 below.
    EXPECT_EQ(gm->PopulateIDarray(), (std::vector<int>{0}));
    EXPECT_EQ(gm->skins_count, 1);
    EXPECT_EQ(gm->currSkinID, 0);
    EXPECT_TRUE(gm->IsSoundOn());
    EXPECT_EQ(gm->GetConsent(), Constants::CONSENT_NOT_SET);

    // Both values differ from the defaults checked above, so after the relaunch they can only have
    // come from the store.
    gm->SetMode(Constants::MODE_BUNNY);
    gm->SetStarsCount(120);
    gm = Relaunch();
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->firstStart);
    EXPECT_EQ(gm->mode, Constants::MODE_BUNNY);
    EXPECT_EQ(gm->starsCount, 120);
}

// One round result: the store before it, the score handed in, then what the getters and the store
// must show.
struct ScoreCase {
    const char* name;
    int mode;
    int storedBest;  // under the mode's best key, before the launch
    int score;
    int last;
    int best;
    // Keys in the order they are written, last score before best. Each must hold the score
    // afterwards; the list is empty for a mode that has no keys.
    std::vector<std::string> written;
};

// GameManagerTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class GameManagerScores : public GameManagerTest, public ::testing::WithParamInterface<ScoreCase> {};

// Gives the test a place for storedBest in each case. Mode 7 gets "best_of_mode_7", which leaves
// the keys of the three real modes untouched.
std::string BestKey(int mode) {
    switch (mode) {
        case Constants::MODE_ENDLESS: return std::string(GameManager::BEST_SCORE_ENDLESS);
        case Constants::MODE_TIME: return std::string(GameManager::BEST_SCORE_TIME);
        case Constants::MODE_BUNNY: return std::string(GameManager::BEST_SCORE_BUNNY);
        default: return "best_of_mode_" + std::to_string(mode);
    }
}

TEST_P(GameManagerScores, ARoundResultUpdatesLastAlwaysBestOnlyWhenBeatenAndFlushes) {
    const ScoreCase& c = GetParam();
    // Has to precede the launch, because the best score is loaded there and later compared in
    // memory.
    prefs.SetInt(BestKey(c.mode), c.storedBest);
    GameManager* gm = Launch();
    ASSERT_NE(gm, nullptr);
    // Set here, not stored: a stored mode of no rule is read as endless.
    gm->SetMode(c.mode);
    // Created after the launch and SetMode, so that their writes do not count as writes of the
    // round.
    PrefRecorder recorder(prefs);
    const int syncsBefore = prefs.syncCount;

    // Best moves only on a strictly higher score. With 40 stored, a score of 40 writes just
    // last_time, while 41 writes last_time and then best_time.
    gm->SetBestLastScore(c.score);

    EXPECT_EQ(gm->GetLastScore(), c.last);
    EXPECT_EQ(gm->GetBestScore(), c.best);
    EXPECT_EQ(recorder.WrittenKeys(), c.written);
    for (const std::string& key : c.written) EXPECT_EQ(prefs.GetInt(key, -1), c.score) << key;
    // One flush is expected even in the unknown mode, where no key is written, and it must not
    // come between the last and the best score.
    EXPECT_EQ(recorder.Flushes(), 1);
    EXPECT_TRUE(recorder.FlushedAfterLastWrite());
    EXPECT_EQ(prefs.syncCount, syncsBefore + 1);
}

// EndlessFirstScore beats the initial 0 with 5, BunnyBelowBest keeps 10 although 3 becomes the
// last score, and in mode 7 both getters answer 0 although 12 was passed in. The lambda names the
// tests, so the names must be unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameManagerScores,
    ::testing::Values(ScoreCase{"TimeEqualsBest", Constants::MODE_TIME, 40, 40, 40, 40, {"last_time"}},
                      ScoreCase{"TimeBeatsBest", Constants::MODE_TIME, 40, 41, 41, 41, {"last_time", "best_time"}},
                      ScoreCase{"EndlessFirstScore", Constants::MODE_ENDLESS, 0, 5, 5, 5,
                                {"last_endless", "best_endless"}},
                      ScoreCase{"BunnyBelowBest", Constants::MODE_BUNNY, 10, 3, 3, 10, {"last_bunny"}},
                      ScoreCase{"UnknownMode", 7, 0, 12, 0, 0, {}}),
    [](const auto& c) { return c.param.name; });

TEST_F(GameManagerTest, ScoresOfOneModeLeaveTheOthersAlone) {
    GameManager* gm = Launch();
    gm->SetMode(Constants::MODE_TIME);
    gm->SetBestLastScore(30);
    // The 30 just scored in time mode must not show through the getters once the mode changes; the
    // relaunch then shows that it was stored under the time keys.
    gm->SetMode(Constants::MODE_ENDLESS);
    EXPECT_EQ(gm->GetLastScore(), 0);
    EXPECT_EQ(gm->GetBestScore(), 0);
    gm = Relaunch();
    EXPECT_EQ(gm->mode, Constants::MODE_ENDLESS);
    EXPECT_EQ(gm->GetBestScoreTime(), 30);
    EXPECT_EQ(gm->lastScoreTime, 30);
}

TEST_F(GameManagerTest, AStoredModeTheRulesCannotPlayIsReadAsEndless) {
    struct Case {
        const char* what;
        PrefValue stored;
        int mode;
        const char* warning;  // empty: none
    };
    // Only the integers 1, 2 and 3 pass. Other integers are quoted in the warning, while 2.0f and
    // the text "2" get a different one: a value of another type is not converted, even where it
    // looks like a valid mode.
    const Case cases[] = {
        {"endless", PrefValue(1), Constants::MODE_ENDLESS, ""},
        {"time", PrefValue(2), Constants::MODE_TIME, ""},
        {"bunny", PrefValue(3), Constants::MODE_BUNNY, ""},
        {"zero", PrefValue(0), Constants::MODE_ENDLESS, "The stored mode 0 is not one of 1, 2, 3; playing the endless mode"},
        {"four", PrefValue(4), Constants::MODE_ENDLESS, "The stored mode 4 is not one of 1, 2, 3; playing the endless mode"},
        {"negative", PrefValue(-2), Constants::MODE_ENDLESS,
         "The stored mode -2 is not one of 1, 2, 3; playing the endless mode"},
        {"a float", PrefValue(2.0f), Constants::MODE_ENDLESS,
         "The stored mode is not a whole number; playing the endless mode"},
        {"a text", PrefValue(std::string("2")), Constants::MODE_ENDLESS,
         "The stored mode is not a whole number; playing the endless mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round overwrites the mode left by the one before. Relaunch serves the first round
        // too, where no manager has been launched yet.
        prefs.Set(GameManager::MODE, c.stored);
        // Opened before the launch to catch its warnings, and anew in each round so that no line
        // from an earlier case is counted.
        platform::ScopedLogCapture log;
        GameManager* gm = Relaunch();
        EXPECT_EQ(gm->mode, c.mode);
        const std::vector<std::string> warnings = LinesAt(log, LogLevel::Warning);
        if (c.warning[0] == '\0')
            EXPECT_TRUE(warnings.empty());
        else
            EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(prefs.TypeOfKey(GameManager::MODE), platform::TypeOf(c.stored)) << "the store is left as it is";
    }
}

TEST_F(GameManagerTest, AStoredSkinsCountWithoutTheArrayOwnsNothing) {
    prefs.SetInt(GameManager::SKINS_COUNT, 5);
    prefs.SetInt(GameManager::CURRENT_SKIN, 3);
    // An empty store would give the list {0}, but here a count is stored without an array, so the
    // list is empty. The count stays 5 as read and is not brought down to the size of the list.
    GameManager* gm = Launch();
    EXPECT_TRUE(gm->PopulateIDarray().empty());
    EXPECT_EQ(gm->skins_count, 5);
    EXPECT_EQ(gm->currSkinID, 3);
}

TEST_F(GameManagerTest, SoundOffIsStoredAsMinus80AndComesBack) {
    GameManager* gm = Launch();
    gm->SetSfxVolume(false);
    EXPECT_FALSE(gm->IsSoundOn());
    ASSERT_EQ(prefs.TypeOfKey(GameManager::SFX_VOLUME), platform::PrefType::Float);
    // Exact comparison is fine for these floats: -80 and 0 are both represented without rounding.
    EXPECT_EQ(prefs.GetFloat(GameManager::SFX_VOLUME), -80.0f);

    gm = Relaunch();
    EXPECT_FALSE(gm->IsSoundOn()) << "read back at the next launch";
    gm->SetSfxVolume(true);
    EXPECT_TRUE(gm->IsSoundOn());
    // The fallback 1.0f differs from the expected 0.0f, so a missing key would fail here.
    EXPECT_EQ(prefs.GetFloat(GameManager::SFX_VOLUME, 1.0f), 0.0f);
}

TEST_F(GameManagerTest, OwnedSkinsKeepTheirOrderAndAreStoredAsAnIntArray) {
    GameManager* gm = Launch();
    EXPECT_TRUE(gm->AddSkin(9));
    EXPECT_TRUE(gm->AddSkin(13));
    // A skin already owned is refused with false and the list stays as it was, so 9 appears once.
    EXPECT_FALSE(gm->AddSkin(9));
    EXPECT_EQ(gm->PopulateIDarray(), (std::vector<int>{0, 9, 13}));
    gm->SaveSkins();
    // The kind byte and three 4-byte integers make 13 bytes. Base64 turns them into five groups of
    // four characters, and the single byte in the last group accounts for the two padding signs.
    EXPECT_EQ(prefs.GetString(GameManager::SKINS_ID_ARRAY), "AQAAAAAJAAAADQAAAA==");
    // The count and the current skin have keys of their own and are set separately from the list,
    // so the caller keeps them in step with it.
    gm->SetSkinsCount(3);
    gm->SetCurrSkin(13);

    gm = Relaunch();
    EXPECT_EQ(gm->PopulateIDarray(), (std::vector<int>{0, 9, 13}));
    EXPECT_EQ(gm->skins_count, 3);
    EXPECT_EQ(gm->currSkinID, 13);
}

TEST_F(GameManagerTest, TheStarterSkinReadsAndWritesAsItsStoredForm) {
    prefs.SetInt(GameManager::SKINS_COUNT, 1);
    prefs.SetString(GameManager::SKINS_ID_ARRAY, "AQAAAAA=");
    GameManager* gm = Launch();
    EXPECT_EQ(gm->PopulateIDarray(), (std::vector<int>{0}));
    // Replaces the stored text after it was loaded, so what is read below has to be written by
    // SaveSkins from the list in memory.
    prefs.SetString(GameManager::SKINS_ID_ARRAY, "");
    gm->SaveSkins();
    EXPECT_EQ(prefs.GetString(GameManager::SKINS_ID_ARRAY), "AQAAAAA=");
}

// The stored value is a PrefValue and not a string, so that a case can also put a value of the
// wrong type under the key.
struct DamagedSkins {
    const char* name;
    PrefValue stored;
};

class GameManagerDamagedSkins : public GameManagerTest, public ::testing::WithParamInterface<DamagedSkins> {};

TEST_P(GameManagerDamagedSkins, ADamagedArrayOwnsNothingLogsOneErrorAndTheRestIsRead) {
    // Both integers are intact; only the array is damaged. They must still be read, which shows
    // that the failure does not stop the rest of the loading.
    prefs.SetInt(GameManager::SKINS_COUNT, 7);
    prefs.SetInt(GameManager::CURRENT_SKIN, 4);
    prefs.Set(GameManager::SKINS_ID_ARRAY, GetParam().stored);
    platform::ScopedLogCapture capture;

    GameManager* gm = Launch();

    ASSERT_NE(gm, nullptr);
    EXPECT_TRUE(gm->PopulateIDarray().empty());
    EXPECT_EQ(gm->skins_count, 7);
    EXPECT_EQ(gm->currSkinID, 4);
    const std::vector<std::string> errors = LinesAt(capture, LogLevel::Error);
    // Stops the test on any other count, since the next line indexes the first error.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("skins_id_aray"), std::string::npos) << errors[0];
}

// The cases fail at different stages: characters outside the alphabet, 7 characters where a
// multiple of four is needed, 3 bytes that end inside an integer, 6 bytes that leave one over
// after the kind byte and one integer, a whole array under a kind byte other than 1, and a value
// that is no text at all.
INSTANTIATE_TEST_SUITE_P(Cases, GameManagerDamagedSkins,
                         ::testing::Values(DamagedSkins{"NotBase64", PrefValue(std::string("AQ$$AAAA"))},
                                           DamagedSkins{"LengthNotAQuad", PrefValue(std::string("AQAAAAA"))},
                                           DamagedSkins{"ThreeBytes", PrefValue(std::string("AQAA"))},
                                           DamagedSkins{"SixBytes", PrefValue(std::string("AQAAAAAA"))},
                                           DamagedSkins{"KindByte2", PrefValue(std::string("AgAAAAA="))},
                                           DamagedSkins{"IntValue", PrefValue(5)}),
                         [](const auto& c) { return c.param.name; });

TEST_F(GameManagerTest, QuittingStoresTheGiftSecondsAndFlushes) {
    GameManager* gm = Launch();
    gm->secondsToGift = 321;
    // The list of keys must then hold exactly sec_to_gift: quitting stores the countdown and
    // rewrites nothing else.
    PrefRecorder recorder(prefs);
    const int syncsBefore = prefs.syncCount;

    platform.scene().Quit();

    EXPECT_EQ(recorder.WrittenKeys(), (std::vector<std::string>{"sec_to_gift"}));
    EXPECT_EQ(prefs.GetInt(GameManager::SECONDS_TO_GIFT), 321);
    EXPECT_TRUE(recorder.FlushedAfterLastWrite());
    EXPECT_EQ(prefs.syncCount, syncsBefore + 1);

    gm = Relaunch();
    EXPECT_EQ(gm->secondsToGift, 321);
}

TEST_F(GameManagerTest, TheGeneratorIsSeededWithTheLow32BitsOfTheClock) {
    const std::int64_t ticks = platform::TicksFromCivil(2026, 7, 14, 9, 30, 15) + 1234567;
    // If the high half were zero, the full value and its low 32 bits would be equal and the test
    // could not tell whether they were cut off.
    ASSERT_GT(static_cast<std::uint64_t>(ticks) >> 32, 0u) << "the high bits must be there to be dropped";
    platform.clock.Set(ticks);
    // The launch is needed only for its seeding. The draws follow at once, because any draw in
    // between would shift the sequence.
    Launch();
    std::vector<int> drawn;
    for (int i = 0; i < 4; ++i) drawn.push_back(engine::Random::Range(0, 1 << 30));

    // The generator is shared static state, so seeding it again by hand restarts it. The same seed
    // must then repeat the four values drawn after the launch.
    engine::Random::InitState(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu));
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) expected.push_back(engine::Random::Range(0, 1 << 30));
    EXPECT_EQ(drawn, expected);

    // Another instant, another sequence.
    platform.clock.Set(ticks + platform::kTicksPerSecond);
    Relaunch();
    // The range of 2^30 values makes an accidental match of the first draw very unlikely.
    EXPECT_NE(engine::Random::Range(0, 1 << 30), drawn[0]);
}

// The stored form on its own: the kind byte 1, then little-endian 32-bit integers, in Base64.
TEST(IntArrayEncoding, EncodesAndDecodesTheStoredForm) {
    // An empty array is still one byte, the kind byte. -1 is stored as four bytes of FF, and the
    // two extreme values make 9 bytes, which fill three Base64 groups and need no padding.
    const struct {
        std::vector<int> values;
        const char* text;
    } cases[] = {
        {{}, "AQ=="},
        {{0}, "AQAAAAA="},
        {{0, 9, 13}, "AQAAAAAJAAAADQAAAA=="},
        {{-1}, "Af////8="},
        {{INT32_MIN, INT32_MAX}, "AQAAAID///9/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game::EncodeIntArray(c.values), c.text);
        const game::DecodedIntArray decoded = game::DecodeIntArray(c.text);
        // The optional must hold a value before it is dereferenced below; on failure the decoder's
        // own reason is printed.
        ASSERT_TRUE(decoded.values.has_value()) << c.text << ": " << decoded.error;
        EXPECT_EQ(*decoded.values, c.values) << c.text;
    }
}

TEST(IntArrayEncoding, RefusesDamagedTextsWithAReason) {
    // The last three texts misuse padding: three signs in one group, a character after a sign, and
    // two texts joined. "AQ==" alone is the valid empty array, but padding may not occur before
    // the end.
    for (const char* text : {"", "AQ$$AAAA", "AQAAAAA", "AQAA", "AQAAAAAA", "AgAAAAA=", "A===", "AQ=A", "AQ==AQ=="}) {
        const game::DecodedIntArray decoded = game::DecodeIntArray(text);
        EXPECT_FALSE(decoded.values.has_value()) << "'" << text << "'";
        EXPECT_FALSE(decoded.error.empty()) << "'" << text << "'";
    }
}

}  // namespace
