// The cloud save through the real scene: a signed-in player's progress written to the saved
// game and read back over the device's, field by field; undecodable and empty saved games that
// change nothing; the signed-out cases; the service's failures; the chooser; and two installs
// that share one cloud folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/foundation/game_manager.h"
#include "game/foundation/int_array_encoding.h"
#include "game/services/gpg_cloud_save_system.h"
#include "game/services/save_game_data.h"
#include "platform/games_service/local_games_service.h"
#include "platform/games_service/scripted_games_service.h"
#include "tests/support/game_harness.h"

namespace {

using game::GameManager;
using game::GPG_CloudSaveSystem;
using game::SaveGameData;
using platform::LogLevel;
using platform::ScriptedOp;
using test_support::GameHarness;
using test_support::LinesAt;
using test_support::PrefRecorder;
using Bytes = std::vector<std::uint8_t>;

// Drives a launched game against a scripted games service and checks which device fields,
// preference keys, log lines and service calls result. The fixture stores a device profile,
// launches the game and clears the recorded calls; a test then signs in if it needs to, starts one
// operation on the game manager and runs frames so that the answers arrive. Parameterized tests
// run tables of broken records, signed-out operations and failing steps through one body each. The
// last test uses two local services instead, one install saving and the other loading through a
// shared folder.
const std::string kSaveName = "Tarvonix_Saved_Game";

// What the player would see of the profile, to compare before and after.
struct Profile {
    // All nine are ints filled by position, here and in the Profile literals of the tests, so
    // swapping two of them still compiles and only shows as a wrong comparison. The order is not
    // that of SaveGameData's constructor, which takes the stars and skins before the bunny scores.
    int bestEndless, lastEndless, bestTime, lastTime, bestBunny, lastBunny, stars, skinsCount, currentSkin;
    std::vector<int> owned;
    // Compares the owned ids as a sequence, so the same skins in another order count as a
    // different profile.
    bool operator==(const Profile&) const = default;
};

Profile ProfileOf(const GameManager& gm) {
    // Reads the manager's live fields and not the preferences; tests that care about what was
    // stored check platform.prefs separately.
    return {gm.bestScoreEndless, gm.lastScoreEndless, gm.bestScoreTime, gm.lastScoreTime, gm.bestScoreBunny,
            gm.lastScoreBunny,   gm.starsCount,       gm.skins_count,   gm.currSkinID,    gm.PopulateIDarray()};
}

// A device whose profile differs from the cloud's in every field.
void StoreDeviceProfile(platform::PrefStore& prefs) {
    prefs.SetInt("best_endless", 90);
    prefs.SetInt("last_endless", 12);
    prefs.SetInt("best_time", 33);
    prefs.SetInt("last_time", 30);
    prefs.SetInt("best_bunny", 8);
    prefs.SetInt("last_bunny", 2);
    prefs.SetInt("stars_count", 300);
    prefs.SetInt("skins_count", 4);
    // The ids are deliberately out of order: the tests expect PopulateIDarray and the saved record
    // to give back 0, 9, 13, 2 exactly so. The list has four entries to agree with skins_count,
    // and it contains the current skin, 13.
    prefs.SetString("skins_id_aray", game::EncodeIntArray(std::vector<int>{0, 9, 13, 2}));
    prefs.SetInt("current_skin", 13);
    // Mode, consent and the gift's seconds have no place in the cloud record; they are set so that
    // a load can be shown to leave them alone.
    prefs.SetInt("mode", 2);
    prefs.SetInt("consent", 1);
    prefs.SetInt("sec_to_gift", 250);
}

// Owns a platform, a scripted service and a running game that has not signed in. Tests that need
// the cloud call SignIn first; the others exercise the state right after a launch.
class CloudSave : public ::testing::Test {
protected:
    CloudSave() {
        // The profile and the service have to be in place before the harness is built, because the
        // game takes both up as it launches.
        StoreDeviceProfile(platform.prefs);
        platform.services.gamesService = &service;
        // The launch's own sign-in never answers: each test signs in, or not, by itself.
        service.script(platform::ScriptedOp::Authenticate).delivery = platform::Delivery::Never;
        game = std::make_unique<GameHarness>(platform);
        gm = game->refs().gameManager;
        // Past the launch (the main panel is up) and its sign-in call: the calls below are the tests'.
        game->Seconds(1.5f);
        // Several tests expect exact call counts or an empty list, so the launch's own calls must
        // be gone before the test body starts.
        service.calls.clear();
    }

    // As the sign-in does once it succeeds.
    void SignIn() {
        // Sets the service's state and the manager's by hand, since the scripted Authenticate
        // never answers. InitSaveSystem comes last, once the service is active and signed in. None
        // of this may add to service.calls: the sign-out cases run it and still expect that list
        // to be empty.
        service.Configure({.enableSavedGames = true, .debugLog = true});
        service.Activate();
        service.signedIn = true;
        gm->GPActivated = true;
        gm->InitSaveSystem();
    }

    // Declaration order matters: the service is built on platform.mainLoop, and the game uses
    // both. Destruction runs in reverse, so the game goes first and the platform last.
    test_support::TestPlatform platform;
    platform::ScriptedGamesService service{platform.mainLoop};
    std::unique_ptr<GameHarness> game;
    GameManager* gm = nullptr;
};

TEST_F(CloudSave, ALoadReplacesEveryFieldWithTheCloudsEvenWhereTheDeviceHasMore) {
    SignIn();
    // The constructor takes endless best and last, time best and last, stars, skin count, ids,
    // current skin, then bunny best and last. Here that is 40 stars, three skins with 6 in use,
    // and bunny scores 4 and 1. All the scores and the stars are below the device's, so a merge
    // that kept the higher value would be caught.
    const SaveGameData cloud(15, 3, 20, 9, 40, 3, std::vector<int>{0, 5, 6}, 6, 4, 1);
    service.PutSavedGame(kSaveName, SaveGameData::ToByteArray(cloud));
    ASSERT_EQ(gm->starsCount, 300);
    // Attached after the launch and just before the load, so the launch's own writes are not among
    // the recorded keys.
    PrefRecorder recorder(platform.prefs);
    platform::ScopedLogCapture log;

    // The gift's countdown ticks on whole seconds of the launch; these frames fall between two.
    const int giftBefore = gm->secondsToGift;
    gm->LoadSavedGame();
    // A load only starts here; the flag turns true when the answers are delivered during the
    // frames that follow.
    EXPECT_FALSE(gm->gameFromCoudLoaded);
    game->Frames(3);

    EXPECT_TRUE(gm->gameFromCoudLoaded);
    EXPECT_EQ(gm->starsCount, 40);
    EXPECT_EQ(platform.prefs.GetInt("stars_count"), 40);
    EXPECT_EQ(ProfileOf(*gm), (Profile{15, 3, 20, 9, 4, 1, 40, 3, 6, {0, 5, 6}}));
    // The keys are compared in the order of writing, so reordering the writes fails the test even
    // when the values are right.
    EXPECT_EQ(recorder.WrittenKeys(),
              (std::vector<std::string>{"best_endless", "last_endless", "best_time", "last_time", "best_bunny",
                                        "last_bunny", "stars_count", "skins_count", "current_skin", "skins_id_aray"}));
    // One flush after the last write puts the whole record on the device together, with no flush
    // between fields.
    EXPECT_EQ(recorder.Flushes(), 1);
    EXPECT_TRUE(recorder.FlushedAfterLastWrite());
    EXPECT_EQ(platform.prefs.GetString("skins_id_aray"), game::EncodeIntArray(std::vector<int>{0, 5, 6}));
    // What the record does not carry stays as it was.
    EXPECT_EQ(gm->mode, 2);
    EXPECT_EQ(gm->consent, 1);
    EXPECT_EQ(gm->secondsToGift, giftBefore);

    const std::vector<std::string> expected = {"Loading game progress from the cloud.", "SaveGameLoaded, success=Success",
                                               "Decoding cloud data from bytes.", "Merging with existing game progress."};
    EXPECT_EQ(LinesAt(log, LogLevel::Info), expected);
    EXPECT_TRUE(LinesAt(log, LogLevel::Warning).empty());

    // The next launch reads the cloud's progress from the device.
    game.reset();
    // The old game is released before the relaunch, and the new one starts on the same platform
    // without signing in, so the values can only come from the stored preferences.
    platform.Relaunch();
    game = std::make_unique<GameHarness>(platform);
    EXPECT_EQ(ProfileOf(*game->refs().gameManager), (Profile{15, 3, 20, 9, 4, 1, 40, 3, 6, {0, 5, 6}}));
}

TEST_F(CloudSave, ALoadOfIds047OwnsExactlyThoseWhateverWasOwnedBefore) {
    SignIn();
    ASSERT_EQ(gm->PopulateIDarray(), (std::vector<int>{0, 9, 13, 2}));
    // Of the four skins owned before, only 0 is also in the cloud's list. The load must therefore
    // add 4 and 7 and take away 2, 9 and 13, which a union of both lists would not do.
    service.PutSavedGame(kSaveName, SaveGameData::ToByteArray(SaveGameData(1, 1, 1, 1, 5, 3, std::vector<int>{0, 4, 7},
                                                                             4, 1, 1)));
    gm->LoadSavedGame();
    game->Frames(3);
    ASSERT_TRUE(gm->gameFromCoudLoaded);
    EXPECT_EQ(gm->PopulateIDarray(), (std::vector<int>{0, 4, 7}));
    for (int id : {0, 4, 7}) EXPECT_TRUE(gm->HasSkin(id)) << id;
    for (int id : {2, 9, 13}) EXPECT_FALSE(gm->HasSkin(id)) << id;
    EXPECT_EQ(gm->currSkinID, 4);
    // Compares with a literal, unlike the test above, which encodes its expectation with
    // EncodeIntArray. A change to the stored format itself would pass there and fail here.
    EXPECT_EQ(platform.prefs.GetString("skins_id_aray"), "AQAAAAAEAAAABwAAAA==");
}

// One saved game that cannot be turned into a record, with the log it must leave at each level.
struct Undecodable {
    const char* name;
    Bytes bytes;
    std::string warning;  // empty: none
    std::string error;    // a prefix; empty: none
    std::vector<std::string> info;
};

Bytes WithClassName(std::string_view name) {
    // The class name's length byte and text follow the library record.
    Bytes bytes = SaveGameData::ToByteArray(SaveGameData(1, 2, 3, 4, 5, 1, std::vector<int>{0}, 0, 6, 7));
    // Looks for the class name as plain text in the serialized record and overwrites it in place.
    // The length byte before it stays as it is, so the replacement must have exactly as many
    // characters as CLASS_NAME.
    const std::string_view current = SaveGameData::CLASS_NAME;
    auto at = std::search(bytes.begin(), bytes.end(), current.begin(), current.end());
    std::copy(name.begin(), name.end(), at);
    return bytes;
}

class CloudSaveUndecodable : public CloudSave, public ::testing::WithParamInterface<Undecodable> {};

TEST_P(CloudSaveUndecodable, LeavesTheProfileAsItWasWithTheLogLine) {
    const Undecodable& c = GetParam();
    SignIn();
    service.PutSavedGame(kSaveName, c.bytes);
    // Taken after signing in, so a difference later can only come from the load.
    const Profile before = ProfileOf(*gm);
    PrefRecorder recorder(platform.prefs);
    platform::ScopedLogCapture log;

    gm->LoadSavedGame();
    game->Frames(5);

    EXPECT_EQ(ProfileOf(*gm), before);
    // The recorder also notes flushes, so an empty list rules out a flush without writes as well.
    EXPECT_TRUE(recorder.entries.empty()) << "nothing written, nothing flushed";
    EXPECT_FALSE(gm->gameFromCoudLoaded);
    const auto warnings = LinesAt(log, LogLevel::Warning);
    if (c.warning.empty())
        EXPECT_TRUE(warnings.empty());
    else
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    const auto errors = LinesAt(log, LogLevel::Error);
    if (c.error.empty()) {
        EXPECT_TRUE(errors.empty());
    } else {
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 can match only at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
        EXPECT_GT(errors[0].size(), c.error.size()) << "the reader's message follows";
    }
    EXPECT_EQ(LinesAt(log, LogLevel::Info), c.info);
}

// The merge line appears even though nothing was decoded: control still reaches the merge, which
// finds no content and leaves the profile alone. Undecodable and empty saved games share this list
// because they differ only in their warning or error.
const std::vector<std::string> kDecodedNothing = {
    "Loading game progress from the cloud.", "SaveGameLoaded, success=Success", "Decoding cloud data from bytes.",
    "Merging with existing game progress.", "Loaded save string doesn't have any content"};

Bytes Truncated() {
    Bytes bytes = SaveGameData::ToByteArray(SaveGameData(1, 2, 3, 4, 5, 1, std::vector<int>{0}, 0, 6, 7));
    // Cutting the tail leaves a valid beginning, so the reader gets going and then runs out of
    // bytes.
    bytes.resize(bytes.size() - 9);
    return bytes;
}

Bytes Garbage() {
    Bytes bytes = SaveGameData::ToByteArray(SaveGameData(1, 2, 3, 4, 5, 1, std::vector<int>{0}, 0, 6, 7));
    // Flips bits in bytes 0, 7, 14 and so on. XOR with a nonzero value changes each byte it
    // touches, the length stays the same, and the result is identical on every run.
    for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] ^= 0x5a;
    return bytes;
}

// The three damaged streams log an error and no warning; the empty one logs a warning and no
// error. The lambda turns each name into part of the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudSaveUndecodable,
    ::testing::Values(
        Undecodable{"AnotherClass", WithClassName("OtherRecord1"), "",
                    "Error when reading stream: the stream holds an object of the class OtherRecord1", kDecodedNothing},
        Undecodable{"Truncated", Truncated(), "", "Error when reading stream: ", kDecodedNothing},
        Undecodable{"Garbled", Garbage(), "", "Error when reading stream: ", kDecodedNothing},
        Undecodable{"EmptySavedGame", {}, "Serialization of zero sized array!", "", kDecodedNothing}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CloudSave, ASignedInSaveWritesTheProfileAsTheRecord) {
    SignIn();
    // Changes the stars after the launch, so the record must carry the manager's current 120 and
    // not the 300 the device started with.
    gm->SetStarsCount(120);
    platform::ScopedLogCapture log;
    gm->SaveGameToGPGCloud();
    game->Frames(3);

    const Bytes* stored = service.SavedGameData(kSaveName);
    ASSERT_NE(stored, nullptr);
    const auto record = SaveGameData::FromByteArray(*stored);
    ASSERT_TRUE(record);
    // Apart from the stars these are the values of StoreDeviceProfile, in the constructor's order:
    // current skin 13, then bunny scores 8 and 2.
    EXPECT_EQ(*record, SaveGameData(90, 12, 33, 30, 120, 4, std::vector<int>{0, 9, 13, 2}, 13, 8, 2));
    EXPECT_EQ(*stored, SaveGameData::ToByteArray(*record)) << "the standard formatter's bytes";
    EXPECT_EQ(LinesAt(log, LogLevel::Info),
              (std::vector<std::string>{"Saving progress to the cloud... filename: Tarvonix_Saved_Game", "Game  written"}));
    EXPECT_EQ(service.Count(ScriptedOp::Open), 1);
    EXPECT_EQ(service.Count(ScriptedOp::Commit), 1);
    // A save opens and commits without reading, so it replaces the cloud's record whatever that
    // held.
    EXPECT_EQ(service.Count(ScriptedOp::Read), 0);
}

TEST_F(CloudSave, ALotteryWinWhileSignedInWritesTheRecordWithTheWin) {
    SignIn();
    ASSERT_TRUE(game->Click("CustomizeButton"));
    game->Seconds(1.0f);
    ASSERT_TRUE(game->Click("HandleButton"));
    game->Frames(3);

    const Bytes* stored = service.SavedGameData(kSaveName);
    ASSERT_NE(stored, nullptr) << "the win is saved to the cloud as soon as it is stored";
    const auto record = SaveGameData::FromByteArray(*stored);
    ASSERT_TRUE(record);
    // The draw costs 100 of the 300 stars and brings the skins from four to five. Finding both in
    // the record shows that it was built after the price and the prize had been applied.
    EXPECT_EQ(record->starsCount, 200);
    EXPECT_EQ(record->skins_count, 5);
    ASSERT_EQ(record->skinIdArray.size(), 5u);
    // The new skin is appended, so it is the last id. Which one it is stays open; the test only
    // requires that it was not owned before.
    const int won = record->skinIdArray.back();
    EXPECT_TRUE(gm->HasSkin(won));
    for (int owned : {0, 9, 13, 2}) EXPECT_NE(won, owned);
    EXPECT_EQ(service.Count(ScriptedOp::Commit), 1);
}

TEST_F(CloudSave, ALoadStartedRightAfterASaveTurnsBothOpensIntoReads) {
    SignIn();
    service.PutSavedGame(kSaveName, SaveGameData::ToByteArray(SaveGameData(1, 1, 1, 1, 40, 1, std::vector<int>{0}, 0,
                                                                             1, 1)));
    gm->SaveGameToGPGCloud();
    gm->LoadSavedGame();  // before the save's open has answered: the flag is the load's now
    game->Frames(3);
    // Save and load share one flag, which is looked at when an open answers and not when it is
    // requested. Both answers here see a load, so each goes on to read and the save never commits.
    // The device ends with the cloud's 40 stars in place of its own 300.
    EXPECT_EQ(service.Count(ScriptedOp::Open), 2);
    EXPECT_EQ(service.Count(ScriptedOp::Commit), 0);
    EXPECT_EQ(service.Count(ScriptedOp::Read), 2);
    EXPECT_EQ(gm->starsCount, 40);
}

// One operation tried without a signed-in player, and the info lines it may leave.
struct SignedOut {
    const char* name;
    bool signedInOnce;  // InitSaveSystem ran, then the player was signed out
    std::function<void(GameManager&)> operation;
    std::vector<std::string> info;
};

class CloudSaveSignedOut : public CloudSave, public ::testing::WithParamInterface<SignedOut> {};

TEST_P(CloudSaveSignedOut, DoesNothingButItsLine) {
    const SignedOut& c = GetParam();
    // Only the service's state is reversed: GPActivated stays true and the save system exists, so
    // the request gets as far as the authentication check and logs a line. Without SignIn the same
    // operations end silently.
    if (c.signedInOnce) {
        SignIn();
        service.signedIn = false;
    }
    service.PutSavedGame(kSaveName, SaveGameData::ToByteArray(SaveGameData()));
    // A copy, not a pointer into the service, so the comparison at the end would notice an
    // overwrite.
    const Bytes before = *service.SavedGameData(kSaveName);
    platform::ScopedLogCapture log;
    c.operation(*gm);
    game->Frames(3);
    EXPECT_EQ(LinesAt(log, LogLevel::Info), c.info);
    EXPECT_TRUE(LinesAt(log, LogLevel::Warning).empty());
    EXPECT_TRUE(service.calls.empty()) << "the service is not asked";
    ASSERT_NE(service.SavedGameData(kSaveName), nullptr);
    EXPECT_EQ(*service.SavedGameData(kSaveName), before);
}

// The rows with false expect no line at all, while those with true expect the line of the
// operation that was refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudSaveSignedOut,
    ::testing::Values(SignedOut{"DeleteAfterSignOut", true, [](GameManager& g) { g.DeleteSavedGame(); },
                                {"DeleteSavedGame() - Not authenticated!"}},
                      SignedOut{"SaveAfterSignOut", true, [](GameManager& g) { g.SaveGameToGPGCloud(); }, {"Not authenticated!"}},
                      SignedOut{"DeleteNeverSignedIn", false, [](GameManager& g) { g.DeleteSavedGame(); }, {}},
                      SignedOut{"SaveNeverSignedIn", false, [](GameManager& g) { g.SaveGameToGPGCloud(); }, {}},
                      SignedOut{"LoadNeverSignedIn", false, [](GameManager& g) { g.LoadSavedGame(); }, {}},
                      SignedOut{"ChooserNeverSignedIn", false, [](GameManager& g) { g.ShowSavedGames(); }, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CloudSave, ASignedInDeleteRemovesTheSavedGame) {
    SignIn();
    service.PutSavedGame(kSaveName, SaveGameData::ToByteArray(SaveGameData()));
    platform::ScopedLogCapture log;
    gm->DeleteSavedGame();
    game->Frames(3);
    EXPECT_EQ(service.SavedGameData(kSaveName), nullptr);
    EXPECT_EQ(LinesAt(log, LogLevel::Info),
              std::vector<std::string>{"Deleting progress from the cloud... filename: Tarvonix_Saved_Game"});
    EXPECT_TRUE(LinesAt(log, LogLevel::Warning).empty());
}

// One operation in which a single step of the service fails, and the one warning expected from it.
struct Failure {
    const char* name;
    ScriptedOp failing;
    std::function<void(GameManager&)> operation;
    std::string warning;
};

class CloudSaveFailure : public CloudSave, public ::testing::WithParamInterface<Failure> {};

TEST_P(CloudSaveFailure, IsAWarningWithTheStatusAndChangesNothing) {
    const Failure& c = GetParam();
    SignIn();
    // Only the named step fails; the steps before it still succeed, so a Read, Commit or Delete
    // failure is reached through a good Open.
    service.script(c.failing).succeed = false;
    service.failStatus = platform::SavedGameRequestStatus::TimeoutError;
    // Holds 40 stars against the device's 300, so both an unwanted load and an unwanted save would
    // show in the comparisons below.
    const Bytes cloud = SaveGameData::ToByteArray(SaveGameData(1, 1, 1, 1, 40, 1, std::vector<int>{0}, 0, 1, 1));
    service.PutSavedGame(kSaveName, cloud);
    const Profile before = ProfileOf(*gm);
    platform::ScopedLogCapture log;
    c.operation(*gm);
    game->Frames(5);
    EXPECT_EQ(LinesAt(log, LogLevel::Warning), std::vector<std::string>{c.warning});
    EXPECT_EQ(ProfileOf(*gm), before);
    EXPECT_FALSE(gm->gameFromCoudLoaded);
    ASSERT_NE(service.SavedGameData(kSaveName), nullptr) << "nothing deleted";
    EXPECT_EQ(*service.SavedGameData(kSaveName), cloud) << "nothing overwritten";
    // A failed Open is the only call. A failed Read, Commit or Delete is the second, after its
    // Open. A retry would raise either count.
    EXPECT_EQ(service.calls.size(), static_cast<std::size_t>(c.failing == ScriptedOp::Open ? 1 : 2)) << "no retry";
}

// The same failing Open is worded by purpose: loading and saving report an error opening the game,
// deleting reports an error deleting it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloudSaveFailure,
    ::testing::Values(Failure{"OpenForLoad", ScriptedOp::Open, [](GameManager& g) { g.LoadSavedGame(); }, "Error opening game: TimeoutError"},
                      Failure{"OpenForSave", ScriptedOp::Open, [](GameManager& g) { g.SaveGameToGPGCloud(); },
                              "Error opening game: TimeoutError"},
                      Failure{"Read", ScriptedOp::Read, [](GameManager& g) { g.LoadSavedGame(); }, "Error reading game: TimeoutError"},
                      Failure{"Commit", ScriptedOp::Commit, [](GameManager& g) { g.SaveGameToGPGCloud(); },
                              "Error saving game: TimeoutError"},
                      Failure{"OpenForDelete", ScriptedOp::Open, [](GameManager& g) { g.DeleteSavedGame(); },
                              "Error deleting game: TimeoutError"},
                      Failure{"Delete", ScriptedOp::Delete, [](GameManager& g) { g.DeleteSavedGame(); },
                              "Error deleting game: TimeoutError"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CloudSave, TheChooserComesBackUntilAPickAndGivesUpAfterRepeatedFailures) {
    SignIn();
    // Set before the chooser is shown, because the expected title of the first showing contains
    // the name.
    service.userName = "ana";
    gm->ShowSavedGames();
    game->Frames(4);
    // Left without a pick at every showing: shown again, once a frame.
    const int shown = service.Count(ScriptedOp::Select);
    EXPECT_GE(shown, 4);
    EXPECT_EQ(service.calls.front().id, "ana's saves");
    EXPECT_EQ(service.calls.front().number, 3);

    service.selectStatus = platform::SelectUIStatus::SavedGameSelected;
    service.selectFilename = kSaveName;
    game->Frames(4);
    const int afterPick = service.Count(ScriptedOp::Select);
    // One more showing is allowed because the change of status falls between frames, and the
    // chooser may have to be shown once more before the pick is answered.
    EXPECT_LE(afterPick, shown + 1);
    game->Frames(10);
    EXPECT_EQ(service.Count(ScriptedOp::Select), afterPick) << "a pick ends it";

    // A chooser that fails is asked for again a bounded number of times.
    service.calls.clear();
    service.script(ScriptedOp::Select).succeed = false;
    platform::ScopedLogCapture log;
    gm->ShowSavedGames();
    game->Frames(20);
    // The first showing plus the permitted retries, with one warning for each. The 20 frames must
    // leave room for all of them, so a much larger MAX_CHOOSER_RETRIES needs more frames here.
    EXPECT_EQ(service.Count(ScriptedOp::Select), 1 + GPG_CloudSaveSystem::MAX_CHOOSER_RETRIES);
    EXPECT_EQ(LinesAt(log, LogLevel::Warning),
              std::vector<std::string>(1 + GPG_CloudSaveSystem::MAX_CHOOSER_RETRIES,
                                       "Error showing saved games: InternalError"));
}

TEST_F(CloudSave, WithoutASavedGamesClientTheChooserSaysSo) {
    SignIn();
    // Switched off after InitSaveSystem has run, so the error appears only if the client is asked
    // for when the chooser opens and not kept from the sign-in.
    service.config.enableSavedGames = false;  // the service hands out no saved-games client
    platform::ScopedLogCapture log;
    gm->ShowSavedGames();
    game->Frames(2);
    EXPECT_EQ(LinesAt(log, LogLevel::Error), std::vector<std::string>{"Save Game client is null..."});
    EXPECT_EQ(service.Count(ScriptedOp::Select), 0);
}

TEST_F(CloudSave, AnswersThatArriveAfterTheGameIsGoneReachNothing) {
    SignIn();
    // Keeps the answer to Open back until ReleaseHeld, which lets the test replace the game while
    // a load is under way.
    service.script(ScriptedOp::Open).delivery = platform::Delivery::Held;
    service.PutSavedGame(kSaveName, SaveGameData::ToByteArray(SaveGameData(1, 1, 1, 1, 40, 1, std::vector<int>{0}, 0,
                                                                             1, 1)));
    gm->LoadSavedGame();
    game.reset();
    platform.Relaunch();  // the game manager, and with it the save system, are gone
    game = std::make_unique<GameHarness>(platform);
    // Exactly one answer was waiting, the old game's Open. If it still had an effect, a Read would
    // follow or the new game would show the cloud's 40 stars instead of the device's 300.
    EXPECT_EQ(service.ReleaseHeld(), 1);
    game->Frames(3);
    EXPECT_EQ(service.Count(ScriptedOp::Read), 0);
    EXPECT_EQ(game->refs().gameManager->starsCount, 300);
}

// Two installs on two machines whose cloud folders a sync tool keeps in step: here, one folder.
TEST(CloudSaveSharedFolder, ASecondInstallLoadsTheFirstOnesProgress) {
    // Each install has a data folder of its own, and only the cloud folder is common to both, so
    // progress can pass through nothing else.
    test_support::TempDir first, second, cloud;
    auto signIn = [](platform::LocalGamesService& service, GameHarness& game) {
        service.Configure({.enableSavedGames = true, .debugLog = true});
        service.Activate();
        bool answered = false;
        // The callback writes to a local variable by reference, so the answer has to come within
        // the two frames run below. ASSERT_TRUE also needs the lambda to return void.
        service.Authenticate([&](bool ok) { answered = ok; });
        game.Frames(2);
        ASSERT_TRUE(answered);
        game.refs().gameManager->GPActivated = true;
        game.refs().gameManager->InitSaveSystem();
    };
    {
        // The first install lives only in this block. Its game, service and platform are destroyed
        // before the second starts, leaving just the folders.
        test_support::TestPlatform platform;
        platform.prefs.SetInt("stars_count", 150);
        platform.prefs.SetInt("skins_count", 2);
        platform.prefs.SetString("skins_id_aray", game::EncodeIntArray(std::vector<int>{0, 11}));
        platform.prefs.SetInt("current_skin", 11);
        platform.prefs.SetInt("best_time", 57);
        platform::LocalGamesService service({.dataDir = first.path(), .cloudDir = cloud.path(), .userName = "ana"},
                                            platform.mainLoop, platform.clock);
        platform.services.gamesService = &service;
        GameHarness game(platform);
        signIn(service, game);
        platform::ScopedLogCapture log;
        game.refs().gameManager->SaveGameToGPGCloud();
        game.Frames(3);
        ASSERT_TRUE(log.Contains("Game  written"));
    }
    test_support::TestPlatform platform;
    // Only the stars are set, to a value unlike the first install's 150, so the scores and skins
    // checked below must have come from the cloud.
    platform.prefs.SetInt("stars_count", 5);
    platform::LocalGamesService service({.dataDir = second.path(), .cloudDir = cloud.path(), .userName = "ana"},
                                        platform.mainLoop, platform.clock);
    platform.services.gamesService = &service;
    GameHarness game(platform);
    signIn(service, game);
    GameManager* gm = game.refs().gameManager;
    ASSERT_EQ(gm->starsCount, 5);
    gm->LoadSavedGame();
    game.Frames(3);
    ASSERT_TRUE(gm->gameFromCoudLoaded);
    EXPECT_EQ(gm->starsCount, 150);
    EXPECT_EQ(gm->bestScoreTime, 57);
    EXPECT_EQ(gm->PopulateIDarray(), (std::vector<int>{0, 11}));
    EXPECT_EQ(gm->currSkinID, 11);
    EXPECT_EQ(platform.prefs.GetInt("stars_count"), 150);
}

}  // namespace
