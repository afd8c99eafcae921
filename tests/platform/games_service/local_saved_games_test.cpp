// Saved games in a cloud folder: versions by install, conflict resolution, atomic writes, two
// installs on one folder, names that could leave the folder, the selection screen.
#include "platform/games_service/local_saved_games.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/clock/clock.h"
#include "platform/games_service/local_games_service.h"
#include "tests/platform/service_testing.h"

namespace platform {
namespace {

using service_testing::ReportLines;
using service_testing::TempDir;

using Bytes = std::vector<std::uint8_t>;
// Copies the characters without a terminator, so B("data") is four bytes and B("") is an empty
// vector.
Bytes B(std::string_view text) { return {text.begin(), text.end()}; }

// A directory iterator gives entries in no fixed order, so the names are sorted before the tests
// compare them with literal lists. It throws if the directory does not exist, which makes a call
// also a check that the folder was created.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// One install of the game: its own data directory, a cloud folder it may share.
class Install {
public:
    // Saved games are enabled before the sign-in, and the drain delivers the sign-in answer, so a
    // test can open a game as soon as the constructor returns. The queue is shared by the installs
    // of a test, so this drain also runs whatever another install had pending.
    Install(const std::string& dataDir, const std::string& cloudDir, MainLoopQueue& queue, ManualClock& clock)
        : queue_(queue), service_(MakeSettings(dataDir, cloudDir), queue, clock) {
        service_.Configure({.enableSavedGames = true});
        service_.Authenticate([](bool) {});
        queue_.Drain();
    }

    SavedGamesClient& saves() { return *service_.SavedGame(); }
    LocalGamesService& service() { return service_; }

    // Turns the callback interface into a plain return value. The answer comes through the queue,
    // so the drain must run before the return: the lambda writes to a local by reference. If no
    // answer came, value() throws and the test fails instead of going on with made-up metadata.
    std::pair<SavedGameRequestStatus, SavedGameMetadata> Open(std::string_view name,
        ConflictResolutionStrategy strategy = ConflictResolutionStrategy::UseLongestPlaytime) {
        std::optional<std::pair<SavedGameRequestStatus, SavedGameMetadata>> answer;
        saves().OpenWithAutomaticConflictResolution(name, DataSource::ReadCacheOrNetwork, strategy,
                                                    [&](SavedGameRequestStatus s, const SavedGameMetadata& m) {
                                                        answer.emplace(s, m);
                                                    });
        queue_.Drain();
        return answer.value();
    }
    // Works like Open and copies the bytes out of the callback. Reading does not use up the open,
    // so the same metadata can still be committed afterwards.
    std::pair<SavedGameRequestStatus, Bytes> Read(const SavedGameMetadata& game) {
        std::optional<std::pair<SavedGameRequestStatus, Bytes>> answer;
        saves().ReadBinaryData(game, [&](SavedGameRequestStatus s, const Bytes& b) { answer.emplace(s, b); });
        queue_.Drain();
        return answer.value();
    }
    // The metadata should come from a successful Open of the same install, and one successful
    // commit uses it up. With the default update neither a description nor a play time is given,
    // and the play time that the open resolved to is carried over.
    std::pair<SavedGameRequestStatus, SavedGameMetadata> Commit(const SavedGameMetadata& game, const Bytes& data,
                                                                SavedGameMetadataUpdate update = {}) {
        std::optional<std::pair<SavedGameRequestStatus, SavedGameMetadata>> answer;
        saves().CommitUpdate(game, update, data, [&](SavedGameRequestStatus s, const SavedGameMetadata& m) {
            answer.emplace(s, m);
        });
        queue_.Drain();
        return answer.value();
    }
    // Open then commit, as the game's save does.
    SavedGameRequestStatus Save(std::string_view name, std::string_view data, SavedGameMetadataUpdate update = {}) {
        auto [status, meta] = Open(name);
        // A refused open is returned as it stands, so the caller sees its status and no commit is
        // tried.
        if (status != SavedGameRequestStatus::Success) return status;
        return Commit(meta, B(data), update).first;
    }
    // Open then read, as the game's load does.
    std::string Load(std::string_view name) {
        // Uses EXPECT because ASSERT needs a function that returns void. A failed step is recorded
        // and the function goes on. A name with no saved version opens with Success and gives an
        // empty string.
        auto [status, meta] = Open(name);
        EXPECT_EQ(status, SavedGameRequestStatus::Success);
        auto [readStatus, bytes] = Read(meta);
        EXPECT_EQ(readStatus, SavedGameRequestStatus::Success);
        return {bytes.begin(), bytes.end()};
    }

private:
    // Static, because the constructor calls it in its initializer list, before the members are set
    // up. Two installs that pass the same cloudDir but different dataDir values model two devices
    // on one synced folder.
    static LocalGamesServiceSettings MakeSettings(const std::string& dataDir, const std::string& cloudDir) {
        LocalGamesServiceSettings s;
        s.dataDir = dataDir;
        s.cloudDir = cloudDir;
        s.userName = "ana";
        return s;
    }
    // Held by reference: the queue belongs to the fixture and must outlive the install. Installs
    // are locals of a test body, so they are gone before the fixture's members are destroyed.
    MainLoopQueue& queue_;
    LocalGamesService service_;
};

// Gives a test one temporary root, one queue and one clock for its installs. Data and Cloud just
// build paths under the root and create nothing, which the signed-out test depends on when it
// checks that the cloud folder does not exist.
class SavedGames : public ::testing::Test {
protected:
    std::string Data(const char* name) const { return root.File(name); }
    std::string Cloud() const { return root.File("cloud"); }
    TempDir root;
    MainLoopQueue queue;
    // Time stands still until Later moves it, so two commits with no Later between them carry the
    // same modification time.
    ManualClock clock{TicksFromCivil(2026, 12, 24, 10, 0, 0)};
    // Adds to the current reading, so calls accumulate: Later(60) twice puts the clock two minutes
    // on.
    void Later(int seconds) { clock.Set(clock.NowTicks() + seconds * kTicksPerSecond); }
};

// Follows one name from its first open to a reopen. A name nobody has saved is not an error: it
// opens with Success and has no data.
TEST_F(SavedGames, ANewNameOpensEmptyAndACommitIsReadBack) {
    Install a(Data("a"), Cloud(), queue, clock);
    auto [status, meta] = a.Open("Tarvonix_Saved_Game");
    ASSERT_EQ(status, SavedGameRequestStatus::Success);
    EXPECT_TRUE(meta.isOpen);
    EXPECT_EQ(meta.filename, "Tarvonix_Saved_Game");
    EXPECT_TRUE(a.Read(meta).second.empty());

    auto [commitStatus, written] = a.Commit(meta, B("record"), {.description = "Stars: 40"});
    ASSERT_EQ(commitStatus, SavedGameRequestStatus::Success);
    EXPECT_EQ(written.description, "Stars: 40");
    // Exact equality works because the manual clock has not moved since the commit.
    EXPECT_EQ(written.lastModifiedTicks, clock.NowTicks());
    // The open was spent by the commit.
    EXPECT_EQ(a.Commit(meta, B("again")).first, SavedGameRequestStatus::BadInputError);
    EXPECT_EQ(a.Load("Tarvonix_Saved_Game"), "record");
    // A fresh open has to take the description from the stored version, so this shows that it was
    // written with the data and not merely echoed in the commit's answer.
    const auto [again, reopened] = a.Open("Tarvonix_Saved_Game");
    EXPECT_EQ(reopened.description, "Stars: 40");
    // Nothing but the version itself is left in the folder: no temporary survives the write.
    EXPECT_EQ(Names(Cloud()), std::vector<std::string>{"Tarvonix_Saved_Game@" + a.service().installId() + ".tsave"});
}

// Builds the service by hand because Install sets cloudDir, and here that setting has to stay at
// its default.
TEST_F(SavedGames, TheDefaultCloudFolderIsInTheDataDirectory) {
    LocalGamesServiceSettings s;
    s.dataDir = Data("solo");
    LocalGamesService service(s, queue, clock);
    service.Configure({.enableSavedGames = true});
    service.Authenticate([](bool) {});
    queue.Drain();
    bool done = false;
    service.SavedGame()->OpenWithAutomaticConflictResolution(
        "slot", DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
        [&](SavedGameRequestStatus, const SavedGameMetadata& m) {
            // The commit is issued from inside the open's callback, while the metadata passed to
            // it is still valid, so two answers follow one another through the queue.
            service.SavedGame()->CommitUpdate(m, {}, B("x"), [&](SavedGameRequestStatus st, const SavedGameMetadata&) {
                done = st == SavedGameRequestStatus::Success;
            });
        });
    queue.Drain();
    // The first drain runs the open's answer, which posts new work for the commit. The second
    // covers work that was posted while the first was running.
    queue.Drain();
    EXPECT_TRUE(done);
    // The versions land in a "cloud" directory below the data directory, and the single commit
    // leaves a single file there.
    EXPECT_EQ(Names(Data("solo") + "/cloud").size(), 1u);
}

TEST_F(SavedGames, TwoInstallsOnOneFolderSeeEachOthersSaves) {
    Install first(Data("first"), Cloud(), queue, clock);
    Install second(Data("second"), Cloud(), queue, clock);
    // The install id is part of a version's file name. With equal ids both installs would write
    // the same file, and the checks below would say nothing about sharing a folder.
    ASSERT_NE(first.service().installId(), second.service().installId());
    ASSERT_EQ(first.Save("Tarvonix_Saved_Game", "from the first"), SavedGameRequestStatus::Success);
    EXPECT_EQ(second.Load("Tarvonix_Saved_Game"), "from the first");

    // Gives the second install's version a later modification time than the first's.
    Later(10);
    // Save opens before it commits, so the second install has seen the first's version by the time
    // it writes its own.
    ASSERT_EQ(second.Save("Tarvonix_Saved_Game", "from the second"), SavedGameRequestStatus::Success);
    EXPECT_EQ(first.Load("Tarvonix_Saved_Game"), "from the second");
    // The second's commit settled the versions it had seen: one is left.
    EXPECT_EQ(Names(Cloud()).size(), 1u);
}

TEST_F(SavedGames, TheLongestPlayTimeWinsAConflictAndTiesGoToTheNewest) {
    Install a(Data("a"), Cloud(), queue, clock);
    Install b(Data("b"), Cloud(), queue, clock);
    // Both wrote while the sync tool was away: two versions of one saved game meet in the folder.
    auto [sa, openA] = a.Open("slot");
    // Both opens come before both commits. Neither install has seen a version of the other, so
    // neither commit removes one, and the conflict stays in the folder.
    auto [sb, openB] = b.Open("slot");
    ASSERT_EQ(a.Commit(openA, B("long"), {.totalTimePlayedMs = 100'000}).first, SavedGameRequestStatus::Success);
    Later(60);
    // This version is 60 seconds newer but has half the play time, 50,000 ms against 100,000 ms.
    // The two strategies therefore give different winners, and the checks below can tell them
    // apart.
    ASSERT_EQ(b.Commit(openB, B("short but newer"), {.totalTimePlayedMs = 50'000}).first,
              SavedGameRequestStatus::Success);
    // Confirms that there really is a conflict; with one file left the loads below would prove
    // nothing about resolving.
    EXPECT_EQ(Names(Cloud()).size(), 2u);

    EXPECT_EQ(a.Load("slot"), "long");
    EXPECT_EQ(b.Load("slot"), "long");
    // The losing version is still there after two loads under the other strategy, so opening and
    // reading pick a winner without removing the loser from the folder. A commit does the
    // removing.
    auto [status, newest] = b.Open("slot", ConflictResolutionStrategy::UseMostRecentlySaved);
    EXPECT_EQ(b.Read(newest).second, B("short but newer"));

    // Equal play times: the newest version wins, whichever install wrote it.
    Install c(Data("c"), Cloud(), queue, clock);
    // The two rounds swap the roles: in tie1 c writes first and b second, in tie2 b writes first
    // and c second. A winner picked by install id or by file name order would fail one of them.
    for (const char* name : {"tie1", "tie2"}) {
        SCOPED_TRACE(name);
        const bool cFirst = std::string_view(name) == "tie1";
        Install& older = cFirst ? c : b;
        Install& newer = cFirst ? b : c;
        // As above, both installs open before either commits, so that both versions remain.
        auto [so, openOlder] = older.Open(name);
        auto [sn, openNewer] = newer.Open(name);
        Later(60);
        ASSERT_EQ(older.Commit(openOlder, B("older")).first, SavedGameRequestStatus::Success);
        Later(60);
        // Neither commit gives a play time, so the two tie and the 60 seconds between them decide.
        ASSERT_EQ(newer.Commit(openNewer, B("newer")).first, SavedGameRequestStatus::Success);
        // Read through the install that wrote neither version, so no preference for one's own file
        // can affect the result.
        EXPECT_EQ(a.Load(name), "newer");
    }
}

// Checks what a commit takes over from the version that won the open: its play time goes into the
// new version although another install wrote it.
TEST_F(SavedGames, ACommitAfterAConflictKeepsTheWinnersPlayTimeAndClearsTheLosers) {
    Install a(Data("a"), Cloud(), queue, clock);
    Install b(Data("b"), Cloud(), queue, clock);
    auto [sa, openA] = a.Open("slot");
    auto [sb, openB] = b.Open("slot");
    ASSERT_EQ(a.Commit(openA, B("a"), {.totalTimePlayedMs = 900}).first, SavedGameRequestStatus::Success);
    // Written at the same clock reading as the other version, so play time alone separates them:
    // 900 against 100.
    ASSERT_EQ(b.Commit(openB, B("b"), {.totalTimePlayedMs = 100}).first, SavedGameRequestStatus::Success);

    auto [status, resolved] = b.Open("slot");
    // b gets the value from a's version, although its own file in the folder says 100.
    EXPECT_EQ(resolved.totalTimePlayedMs, 900);
    Later(5);
    auto [commitStatus, written] = b.Commit(resolved, B("b after a"));  // no play-time change
    ASSERT_EQ(commitStatus, SavedGameRequestStatus::Success);
    EXPECT_EQ(written.totalTimePlayedMs, 900);
    // b's commit replaced its own earlier version and removed a's, which the open had taken into
    // account. What remains carries b's install id.
    EXPECT_EQ(Names(Cloud()), std::vector<std::string>{"slot@" + b.service().installId() + ".tsave"});
    EXPECT_EQ(a.Load("slot"), "b after a");
}

// Guards against losing data: a commit may clear the versions its open saw, but not one that was
// written after that.
TEST_F(SavedGames, AVersionThatArrivesBetweenOpenAndCommitIsKept) {
    Install a(Data("a"), Cloud(), queue, clock);
    Install b(Data("b"), Cloud(), queue, clock);
    ASSERT_EQ(a.Save("slot", "a1"), SavedGameRequestStatus::Success);
    // At this point the folder holds a1, so that is the version b's open knows about.
    auto [status, opened] = b.Open("slot");
    Later(1);
    ASSERT_EQ(a.Save("slot", "a2"), SavedGameRequestStatus::Success);  // synced in meanwhile
    Later(1);
    ASSERT_EQ(b.Commit(opened, B("b")).first, SavedGameRequestStatus::Success);
    // a2 sits under the same file name as a1 did, because the same install wrote it. Clearing by
    // file name alone would delete data that b never saw; both files must remain.
    EXPECT_EQ(Names(Cloud()).size(), 2u);
}

TEST_F(SavedGames, NamesThatCouldLeaveTheFolderAreRefused) {
    Install a(Data("a"), Cloud(), queue, clock);
    // The explicit length keeps the zero byte inside the string. Without it the constructor would
    // stop there and the name would be a plain "a", which is allowed.
    const std::string nul("a\0b", 3);
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("../escape"),
                                    std::string("a/b"), std::string("/tmp/abs"), nul, std::string(101, 'n'),
                                    std::string("a@b"), std::string("spa ce"), std::string("ünï"),
                                    std::string("back\\slash")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(a.Open(name).first, SavedGameRequestStatus::BadInputError);
        std::optional<SavedGameRequestStatus> deleted;
        // The metadata is built by hand, without an open, so Delete has to check the name itself
        // and cannot rely on Open having refused it.
        a.saves().Delete(SavedGameMetadata{.filename = name}, [&](SavedGameRequestStatus s) { deleted = s; });
        queue.Drain();
        EXPECT_EQ(deleted, SavedGameRequestStatus::BadInputError);
        // A metadata that names the game but was never opened cannot be written either.
        EXPECT_EQ(a.Commit(SavedGameMetadata{.isOpen = true, .filename = name, .openId = 1}, B("x")).first,
                  SavedGameRequestStatus::BadInputError);
    }
    // The limit from its permitted side: 100 characters pass, while the 101 in the list above are
    // refused.
    EXPECT_EQ(a.Save(std::string(100, 'n'), "longest"), SavedGameRequestStatus::Success);
    EXPECT_EQ(a.Save("A-z_0.9~", "odd but fine"), SavedGameRequestStatus::Success);
    // Two names were accepted and two files exist, so the refused ones left nothing in the folder.
    EXPECT_EQ(Names(Cloud()).size(), 2u);
    // Looks one level up, where "../escape" would have landed: besides the install's data
    // directory and the cloud folder there is nothing.
    EXPECT_EQ(Names(root.path()), (std::vector<std::string>{"a", "cloud"}));
}

// Plants files beside one good version and expects the load to pass over them. The good save gives
// no play time, while the two well-formed plants claim 1,000,000 ms, so either would win under the
// longest-play-time rule if it were counted.
TEST_F(SavedGames, DamagedForeignAndLinkedFilesInTheFolderAreNotVersions) {
    Install a(Data("a"), Cloud(), queue, clock);
    ASSERT_EQ(a.Save("slot", "good"), SavedGameRequestStatus::Success);
    // A second temporary directory, so that the link's target lies outside the cloud folder and
    // outside the fixture's root.
    TempDir outside;
    {
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before the load below.
        std::ofstream(Cloud() + "/slot@0000000000000001.tsave") << "garbage";
        std::ofstream(Cloud() + "/notes.txt") << "a sync tool's file";
        // A well-formed version, but reached through a link: never followed.
        const SavedGameMetadata m{.filename = "slot", .totalTimePlayedMs = 1'000'000};
        const Bytes planted = EncodeSavedGameVersion(m, 7, B("planted"));
        std::ofstream(outside.File("v"), std::ios::binary).write(reinterpret_cast<const char*>(planted.data()),
                                                                 static_cast<std::streamsize>(planted.size()));
        std::filesystem::create_symlink(outside.File("v"), Cloud() + "/slot@0000000000000002.tsave");
        // A version whose header names another game.
        const Bytes other = EncodeSavedGameVersion({.filename = "other", .totalTimePlayedMs = 1'000'000}, 8, B("x"));
        // The file name says "slot" but the header inside says "other". The two have to agree for
        // the file to count as a version of this game.
        std::ofstream(Cloud() + "/slot@0000000000000003.tsave", std::ios::binary)
            .write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
    }
    EXPECT_EQ(a.Load("slot"), "good");
}

TEST_F(SavedGames, VersionFilesRefuseBadHeadersAndOversizedData) {
    SavedGameMetadata meta{.filename = "slot", .description = "d", .totalTimePlayedMs = 5, .lastModifiedTicks = 9};
    const Bytes good = EncodeSavedGameVersion(meta, 42, B("data"));
    SavedGameMetadata back;
    std::uint64_t revision = 0;
    Bytes data;
    // The undamaged bytes must decode first; otherwise the refusals below could come from a bad
    // sample and not from the damage done to it.
    ASSERT_TRUE(DecodeSavedGameVersion(good, &back, &revision, &data));
    EXPECT_EQ(back.description, "d");
    EXPECT_EQ(back.totalTimePlayedMs, 5);
    EXPECT_EQ(revision, 42u);
    EXPECT_EQ(data, B("data"));

    Bytes longHeader = good;
    longHeader[8] = 0xFF;  // a header length beyond the data
    longHeader[9] = 0xFF;
    Bytes badMagic = good;
    badMagic[0] = 'X';
    // Ends just after the two length bytes altered above, so the header they announce is absent.
    const Bytes truncated(good.begin(), good.begin() + 10);
    // One byte over the limit. A file found in a shared folder has not necessarily passed
    // CommitUpdate's size check, so decoding must refuse it as well.
    const Bytes tooBig = EncodeSavedGameVersion(meta, 1, Bytes(SavedGamesClient::kMaxDataBytes + 1, 0));
    // The name rules hold for the header too, so a version file cannot bring in a name that Open
    // would refuse.
    const Bytes badName = EncodeSavedGameVersion({.filename = "../x"}, 1, B(""));
    // The element type is spelled out because the list mixes pointers to const and non-const
    // vectors, which cannot be deduced to one type. Pointers also spare a copy of the oversized
    // sample.
    for (const Bytes* bytes : std::initializer_list<const Bytes*>{&longHeader, &badMagic, &truncated, &tooBig, &badName}) {
        EXPECT_FALSE(DecodeSavedGameVersion(*bytes, &back, &revision, &data));
    }
}

TEST_F(SavedGames, SignedOutEveryOperationFails) {
    LocalGamesServiceSettings s;
    s.dataDir = Data("out");
    s.cloudDir = Cloud();
    // Makes the sign-in fail, so the operations below run with no player signed in.
    s.offline = true;
    LocalGamesService service(s, queue, clock);
    service.Configure({.enableSavedGames = true});
    service.Authenticate([](bool) {});
    queue.Drain();
    // The callbacks deliver two different status types, so the answers are kept as names to fit in
    // one list.
    std::vector<std::string> answers;
    // The client exists because saved games were configured; it does not depend on the sign-in.
    // The refusal comes from the individual operations.
    SavedGamesClient& saves = *service.SavedGame();
    saves.OpenWithAutomaticConflictResolution("slot", DataSource::ReadCacheOrNetwork,
                                              ConflictResolutionStrategy::UseLongestPlaytime,
                                              [&](SavedGameRequestStatus st, const SavedGameMetadata&) {
                                                  answers.emplace_back(SavedGameStatusName(st));
                                              });
    saves.Delete({.filename = "slot"}, [&](SavedGameRequestStatus st) { answers.emplace_back(SavedGameStatusName(st)); });
    saves.ShowSelectSavedGameUI("ana's saves", 3, true, true, [&](SelectUIStatus st, const SavedGameMetadata&) {
        answers.emplace_back(SelectUIStatusName(st));
    });
    queue.Drain();
    EXPECT_EQ(answers, (std::vector<std::string>{"AuthenticationError", "AuthenticationError", "AuthenticationError"}));
    // Neither the failed sign-in nor the refused operations may create the folder.
    EXPECT_FALSE(std::filesystem::exists(Cloud()));
}

TEST_F(SavedGames, DataOverTheLimitIsRefused) {
    Install a(Data("a"), Cloud(), queue, clock);
    auto [status, meta] = a.Open("slot");
    EXPECT_EQ(a.Commit(meta, Bytes(SavedGamesClient::kMaxDataBytes + 1, 1)).first, SavedGameRequestStatus::BadInputError);
    // The refused commit above did not use up the open: the same metadata is accepted here with
    // data of exactly the limit.
    EXPECT_EQ(a.Commit(meta, Bytes(SavedGamesClient::kMaxDataBytes, 1)).first, SavedGameRequestStatus::Success);
}

TEST_F(SavedGames, DeleteRemovesEveryInstallsVersion) {
    Install a(Data("a"), Cloud(), queue, clock);
    Install b(Data("b"), Cloud(), queue, clock);
    auto [sa, openA] = a.Open("slot");
    // Opened before either commit, so the folder ends up with one version from each install and
    // the delete has two files to remove.
    auto [sb, openB] = b.Open("slot");
    ASSERT_EQ(a.Commit(openA, B("a")).first, SavedGameRequestStatus::Success);
    ASSERT_EQ(b.Commit(openB, B("b")).first, SavedGameRequestStatus::Success);
    // A second game that must survive, so that a delete clearing the whole folder would be
    // noticed.
    ASSERT_EQ(a.Save("keep", "k"), SavedGameRequestStatus::Success);
    auto [status, opened] = a.Open("slot");
    std::optional<SavedGameRequestStatus> deleted;
    a.saves().Delete(opened, [&](SavedGameRequestStatus st) { deleted = st; });
    // The result goes through the queue and must not arrive inside the call.
    EXPECT_FALSE(deleted);
    queue.Drain();
    EXPECT_EQ(deleted, SavedGameRequestStatus::Success);
    EXPECT_EQ(Names(Cloud()), std::vector<std::string>{"keep@" + a.service().installId() + ".tsave"});
    // After the delete the name behaves like a new one, for the other install too: it opens with
    // Success and is empty.
    EXPECT_EQ(b.Load("slot"), "");
}

// Stands in for the game's UI. It records what it was asked to show and keeps the callback, and
// the test plays the part of the player by calling that callback later.
class ChooserScreens final : public GamesServiceScreens {
public:
    void ShowAchievements(const AchievementsScreen&, std::function<void()>) override {}
    void ShowLeaderboards(const LeaderboardsScreen&, std::function<void()>) override {}
    void ShowSavedGames(const SavedGamesScreen& s, std::function<void(SavedGamesChoice)> c) override {
        shown.push_back(s);
        choose = std::move(c);
    }
    std::vector<SavedGamesScreen> shown;
    // Holds the callback of the latest screen. A test that wants to answer an earlier one must
    // copy it before the next screen replaces it.
    std::function<void(SavedGamesChoice)> choose;
};

TEST_F(SavedGames, TheChooserShowsTheNewestEntriesAndAnswersThePlayersChoice) {
    Install a(Data("a"), Cloud(), queue, clock);
    ChooserScreens screens;
    a.service().SetScreens(&screens);
    ReportLines reports;
    a.service().SetObserver(&reports);
    for (const char* name : {"one", "two", "three", "four"}) {
        // Gives the saves distinct times, so that newest-first has one possible order: four,
        // three, two, one.
        Later(1);
        ASSERT_EQ(a.Save(name, name, {.description = std::string("about ") + name}), SavedGameRequestStatus::Success);
    }
    // Drops the lines reported by the saves, so that index 0 below is the chooser's first line.
    reports.lines.clear();

    std::vector<std::pair<SelectUIStatus, std::string>> answers;
    auto ask = [&] {
        a.saves().ShowSelectSavedGameUI("ana's saves", 3, true, true,
                                        [&](SelectUIStatus st, const SavedGameMetadata& m) {
                                            answers.emplace_back(st, m.filename);
                                        });
    };
    ask();
    ASSERT_EQ(screens.shown.size(), 1u);
    // Refers into a vector that grows with the next screen, so it may be used just until the
    // delete below shows another one.
    const SavedGamesScreen& screen = screens.shown[0];
    EXPECT_EQ(screen.title, "ana's saves");
    EXPECT_TRUE(screen.showCreate);
    EXPECT_TRUE(screen.showDelete);
    // Four games exist and the limit is 3, so the oldest, "one", is cut off.
    ASSERT_EQ(screen.rows.size(), 3u);
    EXPECT_EQ(screen.rows[0].filename, "four");
    EXPECT_EQ(screen.rows[0].description, "about four");
    EXPECT_EQ(screen.rows[2].filename, "two");

    // A delete on the screen removes the entry and shows the screen again, without answering.
    screens.choose({SavedGamesChoice::Kind::Delete, 0});
    ASSERT_EQ(screens.shown.size(), 2u);
    EXPECT_EQ(screens.shown[1].rows[0].filename, "three");
    // With "four" gone, "one" moves up into the place that became free. The second screen is there
    // before any drain.
    EXPECT_EQ(screens.shown[1].rows[2].filename, "one");
    queue.Drain();
    EXPECT_TRUE(answers.empty());

    // The index counts rows of the screen now showing, which are three, two, one, so 1 means
    // "two".
    screens.choose({SavedGamesChoice::Kind::Picked, 1});
    screens.choose({SavedGamesChoice::Kind::Closed});  // a second answer of one screen counts for nothing
    EXPECT_TRUE(answers.empty());  // never inside the UI's call either
    queue.Drain();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::pair(SelectUIStatus::SavedGameSelected, std::string("two")));

    // A screen put up again replaces the one before: the older one's answer no longer counts.
    ask();
    // Copied, because the next ask overwrites the stored callback.
    auto replaced = screens.choose;
    ask();
    replaced({SavedGamesChoice::Kind::Picked, 0});
    queue.Drain();
    EXPECT_EQ(answers.size(), 1u);
    // The replacing screen is still live and gives its own answer, so exactly one of the two
    // requests is answered.
    screens.choose({SavedGamesChoice::Kind::Closed});
    queue.Drain();
    ASSERT_EQ(answers.size(), 2u);
    // Removes that answer so that the three below stand at indexes 1 to 3.
    answers.pop_back();

    // Each screen is answered before the next is asked for, so none replaces another. Their
    // answers wait in the queue and come out of one drain in the order they were given.
    ask();
    screens.choose({SavedGamesChoice::Kind::Create});
    ask();
    screens.choose({SavedGamesChoice::Kind::Closed});
    ask();
    // Three games are left, so row 7 does not exist and the choice is answered as bad input.
    screens.choose({SavedGamesChoice::Kind::Picked, 7});
    queue.Drain();
    ASSERT_EQ(answers.size(), 4u);
    // Choosing to create a game is also reported as SavedGameSelected. The empty filename tells
    // the caller that no existing game was picked.
    EXPECT_EQ(answers[1], std::pair(SelectUIStatus::SavedGameSelected, std::string()));
    EXPECT_EQ(answers[2], std::pair(SelectUIStatus::UserClosedUI, std::string()));
    EXPECT_EQ(answers[3], std::pair(SelectUIStatus::BadInputError, std::string()));
    EXPECT_EQ(reports.lines[0], "saved_games ShowSelectSavedGameUI title=ana's saves max=3 create=true delete=true");
    EXPECT_EQ(reports.lines[1], "saved_games Delete name=four");
    // The screen shown again after the delete adds no request line of its own: the next line is
    // already the result of the pick.
    EXPECT_EQ(reports.lines[2], "saved_games Delete ok name=four");
    EXPECT_EQ(reports.lines[3], "saved_games ShowSelectSavedGameUI ok status=SavedGameSelected name=two");
}

// SetScreens is not called here, so there is nothing to show the chooser on. The request must
// still be answered, with an error and through the queue.
TEST_F(SavedGames, WithoutScreensTheChooserFails) {
    Install a(Data("a"), Cloud(), queue, clock);
    std::optional<SelectUIStatus> answer;
    a.saves().ShowSelectSavedGameUI("ana's saves", 3, true, true,
                                    [&](SelectUIStatus st, const SavedGameMetadata&) { answer = st; });
    EXPECT_FALSE(answer);
    queue.Drain();
    EXPECT_EQ(answer, SelectUIStatus::InternalError);
}

}  // namespace
}  // namespace platform
