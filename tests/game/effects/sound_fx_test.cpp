// Checks SoundFX on three sources over the null backend: which source each request takes, the
// clip and pitch it plays, the monster loop, the creak's stop, and what the observer hears.
#include "game/effects/sound_fx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/session.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "game/scene/sound_bank.h"
#include "platform/files/files.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using game::SoundBank;
using game::SoundFX;

// The simulated time step. Every wait in these tests is a whole number of these ticks, so timings
// do not depend on the speed of the machine.
constexpr float FRAME = 1.0f / 60.0f;
constexpr int SOURCES = 3;

// Keeps its own copy of each reported name, because a string_view does not own the text it points
// to.
class Recorder final : public game::SoundObserver {
public:
    void OnSound(std::string_view op) override { ops.emplace_back(op); }
    std::vector<std::string> ops;
};

// Each test gets a new scene, backend and recorder, while the clips are shared. A test must call
// Build before it uses fx, Src, StopAll or PlayingSource, since the source pointers are null until
// then.
class SoundFXTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random draws repeat from run to run, so a test that measures
        // their spread cannot fail only now and then.
        engine::Random::InitState(20240611u);
        audio.Install(scene);
        scene.session().SetObserver<game::SoundObserver>(&recorder);
    }

    // The sound object as the scene makes it: the sources, then SoundFX, started by one frame.
    void Build(float firstPitch = 1.0f) {
        engine::GameObject& object = scene.CreateObject("SoundFX");
        for (int i = 0; i < SOURCES; ++i) sources[static_cast<std::size_t>(i)] = &object.AddComponent<AudioSource>();
        // The pitch has to be set before the tick that starts SoundFX, because originalPitch is
        // taken from source 0: Build(1.5f) gives 1.5, and later pitched sounds vary around that.
        sources[0]->pitch = firstPitch;
        fx = &object.AddComponent<SoundFX>();
        game::WireSoundFX(*fx, bank());
        scene.Tick(FRAME);
    }
    AudioSource& Src(int i) { return *sources[static_cast<std::size_t>(i)]; }
    void StopAll() {
        for (AudioSource* s : sources) s->Stop();
    }
    void Run(float seconds) {
        // Rounding guards against a quotient just below a whole number. For 0.3 s it gives 18
        // ticks, where truncating 17.99 would give 17.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / FRAME)); i < n; ++i) scene.Tick(FRAME);
    }
    // The one source that plays, or -1 when none or several do.
    int PlayingSource() {
        // The first playing source is remembered and a second one ends the search with -1. A
        // result of 0 therefore proves two things: source 0 plays, and the others are silent.
        int found = -1;
        for (int i = 0; i < SOURCES; ++i) {
            if (!Src(i).isPlaying()) continue;
            if (found >= 0) return -1;
            found = i;
        }
        return found;
    }

    // Must stay declared before audio, which is constructed from a reference to it; members are
    // built in the order of declaration.
    engine::NullAudioBackend backend;
    engine::AudioSystem audio{backend};
    // The game's own clips, rendered once for the whole test program.
    static const SoundBank& bank() {
        // The lambda runs on the first call only. If loading fails, the failure is reported in the
        // test that happened to call first, and the Empty() bank takes its place so that the
        // dereference below never meets null.
        static const std::unique_ptr<SoundBank> loaded = [] {
            std::string error;
            auto b = SoundBank::Load(platform::Resources(TARVONIX_ASSETS_DIR), &error);
            EXPECT_NE(b, nullptr) << error;
            return b ? std::move(b) : SoundBank::Empty();
        }();
        return *loaded;
    }
    engine::Scene scene;
    Recorder recorder;
    std::array<AudioSource*, SOURCES> sources{};
    SoundFX* fx = nullptr;
};

// Returns addresses because the tests compare clips by identity. The parameter is a reference for
// the same reason: pointers into a copy would match nothing and dangle after the return.
template <typename Clips>
std::vector<const AudioClip*> All(const Clips& clips) {
    std::vector<const AudioClip*> out;
    for (const AudioClip& c : clips) out.push_back(&c);
    return out;
}

// One request with its expected outcome. The text in op labels a failure and is also the exact
// name the observer must receive.
struct PlayCase {
    const char* op;
    std::function<void(SoundFX&)> call;
    std::function<std::vector<const AudioClip*>(const SoundBank&)> clips;  // any of these may play
    // When true, the pitch must be redrawn around the original one; when false, the pitch the
    // source had before must survive.
    bool pitched;
    bool loops;
};

// Every play operation once, each with all sources silent.
std::vector<PlayCase> PlayCases() {
    using B = const SoundBank&;
    // Groups with several clips accept any member, since the choice is random; the others name a
    // single clip. Monster ids count from one, which is why 5 is paired with element 4.
    return {
        {"PlayRubberSound", [](SoundFX& f) { f.PlayRubberSound(); }, [](B b) { return All(b.rubber); }, true, false},
        {"PlayShotSound", [](SoundFX& f) { f.PlayShotSound(); }, [](B b) { return All(b.shot); }, true, false},
        {"PlayMonsterSound", [](SoundFX& f) { f.PlayMonsterSound(5); },
         [](B b) { return std::vector<const AudioClip*>{&b.monster[4]}; }, true, true},
        {"PlayMissSound", [](SoundFX& f) { f.PlayMissSound(); }, [](B b) { return All(b.miss); }, true, false},
        {"PlayHitSound", [](SoundFX& f) { f.PlayHitSound(); }, [](B b) { return All(b.hit); }, true, false},
        {"PlayApplauseSound", [](SoundFX& f) { f.PlayApplauseSound(); }, [](B b) { return All(b.applause); }, true,
         false},
        {"PlayCenterHitSound", [](SoundFX& f) { f.PlayCenterHitSound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.centerHit}; }, false, false},
        {"PlayApplauseCenter1Sound", [](SoundFX& f) { f.PlayApplauseCenter1Sound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.applauseCenter[0]}; }, false, false},
        {"PlayApplauseCenter2Sound", [](SoundFX& f) { f.PlayApplauseCenter2Sound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.applauseCenter[1]}; }, false, false},
        {"PlayBunnySound", [](SoundFX& f) { f.PlayBunnySound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.bunny}; }, false, false},
        {"PlayNewItemSound", [](SoundFX& f) { f.PlayNewItemSound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.newItem}; }, false, false},
        {"PlayStarsSound", [](SoundFX& f) { f.PlayStarsSound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.stars}; }, false, false},
        {"PlaySpinSound", [](SoundFX& f) { f.PlaySpinSound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.spin}; }, false, false},
        {"PlaySelectSound", [](SoundFX& f) { f.PlaySelectSound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.select}; }, false, false},
        {"PlayButtonSound", [](SoundFX& f) { f.PlayButtonSound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.button}; }, false, false},
        {"PlayPopupSound", [](SoundFX& f) { f.PlayPopupSound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.popup}; }, false, false},
        {"PlayHandleSound", [](SoundFX& f) { f.PlayHandleSound(); },
         [](B b) { return std::vector<const AudioClip*>{&b.handle}; }, false, false},
    };
}

TEST_F(SoundFXTest, WithAllSourcesSilentEveryRequestUsesSourceZero) {
    Build();
    EXPECT_EQ(fx->audioLength, SOURCES);
    for (const PlayCase& c : PlayCases()) {
        SCOPED_TRACE(c.op);
        StopAll();
        // Not the original pitch: a plain sound must leave it, a pitched one must replace it.
        Src(0).pitch = 3.0f;
        // The list grows with each request, so it is emptied here. The comparison below then also
        // proves that a request is reported once and not twice.
        recorder.ops.clear();
        c.call(*fx);

        EXPECT_EQ(recorder.ops, std::vector<std::string>{c.op});
        EXPECT_EQ(PlayingSource(), 0);
        EXPECT_EQ(fx->audioNum, 0);
        const std::vector<const AudioClip*> clips = c.clips(bank());
        EXPECT_NE(std::find(clips.begin(), clips.end(), Src(0).clip), clips.end());
        // The clip field alone would not show what the backend was given, so the buffer of the
        // source's voice is compared too.
        EXPECT_EQ(backend.GetBuffer(Src(0).voice()), Src(0).clip);
        EXPECT_EQ(Src(0).loop, c.loops);
        if (c.pitched) {
            // Build() used a pitch of 1, so a spread of 0.2 gives 0.8 to 1.2. The 3.0 set above
            // lies outside, so a pitch left unchanged fails here.
            EXPECT_GE(Src(0).pitch, 0.8f);
            EXPECT_LE(Src(0).pitch, 1.2f);
        } else {
            EXPECT_EQ(Src(0).pitch, 3.0f);
        }
    }
}

// A pattern of occupied sources and the index that the next request must take.
struct BusyCase {
    std::array<bool, SOURCES> busy;
    int expected;
};

TEST_F(SoundFXTest, ARequestTakesTheFirstSilentSource) {
    Build();
    // The pattern busy, silent, busy expects 1: the search fills a gap instead of continuing after
    // the last busy source.
    const BusyCase cases[] = {
        {{true, false, false}, 1}, {{true, true, false}, 2}, {{true, false, true}, 1},
        {{false, true, true}, 0},  {{false, true, false}, 0},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "busy " << c.busy[0] << c.busy[1] << c.busy[2]);
        StopAll();
        for (int i = 0; i < SOURCES; ++i) {
            if (!c.busy[static_cast<std::size_t>(i)]) continue;
            // The source is played directly and not through SoundFX. That allows patterns with
            // gaps and leaves audioNum alone, and the spin clip makes an overwritten source easy
            // to tell from the button's.
            Src(i).clip = &bank().spin;
            Src(i).Play();
        }
        fx->PlayButtonSound();
        EXPECT_EQ(fx->audioNum, c.expected);
        EXPECT_EQ(Src(c.expected).clip, &bank().button);
        for (int i = 0; i < SOURCES; ++i) {
            const bool busy = c.busy[static_cast<std::size_t>(i)];
            // Exactly the busy sources and the chosen one may play. For silent, busy, silent that
            // means 0 and 1 play while 2 stays silent.
            EXPECT_EQ(Src(i).isPlaying(), busy || i == c.expected) << i;
            if (busy) {
                EXPECT_EQ(Src(i).clip, &bank().spin) << i;
            }
        }
    }
}

TEST_F(SoundFXTest, WithEverySourceBusyTheSourceUsedLastIsCutOff) {
    Build();
    fx->PlaySpinSound();       // 0
    fx->PlayApplauseSound();   // 1
    fx->PlayNewItemSound();    // 2
    Src(0).Stop();
    fx->PlayCenterHitSound();  // 0 again: the one used last is now 0, not the last in the list
    ASSERT_EQ(fx->audioNum, 0);

    // All three sources play now and audioNum is 0, so the stars replace the center hit there.
    // Sources 1 and 2 must keep their clips.
    fx->PlayStarsSound();
    EXPECT_EQ(Src(0).clip, &bank().stars);
    EXPECT_TRUE(Src(0).isPlaying());
    // A position of zero shows that the new clip starts at its beginning and does not inherit the
    // position of the one it cut off.
    EXPECT_EQ(Src(0).time(), 0.0f);
    const std::vector<const AudioClip*> applause = All(bank().applause);
    EXPECT_NE(std::find(applause.begin(), applause.end(), Src(1).clip), applause.end());
    EXPECT_TRUE(Src(1).isPlaying());
    EXPECT_EQ(Src(2).clip, &bank().newItem);
    EXPECT_TRUE(Src(2).isPlaying());

    // A looping monster cut off this way loses its loop.
    fx->PlayMonsterSound(1);
    // No source has been freed, so the cry replaces the stars in source 0, again the one used
    // last.
    ASSERT_EQ(fx->monsterSoundID, 0);
    fx->PlayButtonSound();
    EXPECT_EQ(Src(0).clip, &bank().button);
    EXPECT_FALSE(Src(0).loop);
    // The button's clip ends within these 18 ticks. Had the loop flag survived from the cry, the
    // source would still be playing.
    Run(0.3f);
    EXPECT_FALSE(Src(0).isPlaying());
}

TEST_F(SoundFXTest, AMonsterLoopPlaysUntilStopMonsterSound) {
    Build();
    fx->PlayMonsterSound(3);  // 1.35 s long
    ASSERT_EQ(fx->monsterSoundID, 0);
    // Five seconds is more than three lengths of the 1.35 s clip, so only looping can keep it
    // playing.
    Run(5.0f);
    EXPECT_TRUE(Src(0).isPlaying());
    fx->PlayHitSound();  // the cry keeps its source
    EXPECT_EQ(fx->audioNum, 1);
    EXPECT_EQ(Src(0).clip, &bank().monster[2]);

    fx->StopMonsterSound();
    EXPECT_FALSE(Src(0).isPlaying());
    EXPECT_FALSE(Src(0).loop);
    // The stop goes by monsterSoundID, which is still 0, and not by audioNum, which the hit moved
    // to 1. Otherwise the hit would be silenced instead of the cry.
    EXPECT_TRUE(Src(1).isPlaying());
    fx->StopMonsterSound();  // again: nothing left to stop
    EXPECT_FALSE(Src(0).isPlaying());
}

TEST_F(SoundFXTest, PauseMonsterSoundHoldsAndResumesTheCry) {
    Build();
    fx->PlayMonsterSound(2);
    Run(0.5f);
    fx->PauseMonsterSound(true);
    EXPECT_FALSE(Src(0).isPlaying());
    const float held = Src(0).time();
    EXPECT_GT(held, 0.0f);
    Run(3.0f);
    // Exact equality is intended: a held source must not advance at all during the 180 ticks.
    EXPECT_EQ(Src(0).time(), held);

    fx->PauseMonsterSound(false);
    EXPECT_TRUE(Src(0).isPlaying());
    EXPECT_TRUE(Src(0).loop);
    Run(0.2f);
    // Tells resuming from restarting: about half a second was played before the pause, so a
    // restart would stand near 0.2 s, provided the clip does not wrap in that time.
    EXPECT_GT(Src(0).time(), held);

    // After the cry stopped, neither call brings it back.
    fx->StopMonsterSound();
    fx->PauseMonsterSound(true);
    fx->PauseMonsterSound(false);
    EXPECT_FALSE(Src(0).isPlaying());
}

TEST_F(SoundFXTest, StopRubberSoundStopsWhateverHasItsSourceByThen) {
    Build();
    fx->PlayRubberSound();
    ASSERT_EQ(fx->rubberSoundID, 0);
    Run(1.0f);  // every creak is shorter
    ASSERT_FALSE(Src(0).isPlaying());
    fx->PlayShotSound();
    ASSERT_EQ(fx->audioNum, 0);
    // The stop uses the source number kept in rubberSoundID and does not look at the clip. The
    // number is still 0 after the creak has ended, so the shot now playing there is silenced.
    fx->StopRubberSound();
    EXPECT_FALSE(Src(0).isPlaying());

    // While the creak still plays, the shot takes the next source and outlives the stop.
    fx->PlayRubberSound();
    fx->PlayShotSound();
    ASSERT_EQ(fx->audioNum, 1);
    fx->StopRubberSound();
    EXPECT_FALSE(Src(0).isPlaying());
    EXPECT_TRUE(Src(1).isPlaying());
}

TEST_F(SoundFXTest, PitchedSoundsVaryAroundSourceZerosPitchAndPlainSoundsKeepIt) {
    Build(1.5f);
    EXPECT_EQ(fx->originalPitch, 1.5f);
    // Both start outside the possible range of 1.3 to 1.7, so the first draw replaces them.
    float lowest = 10.0f;
    float highest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        StopAll();
        fx->PlayShotSound();
        const float p = Src(0).pitch;
        // The small margin absorbs float rounding at the ends of 1.5 ± 0.2.
        ASSERT_GE(p, 1.3f - 1e-6f);
        ASSERT_LE(p, 1.7f + 1e-6f);
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
    }
    // The draws cover the whole ±0.2, not a narrower band.
    EXPECT_LT(lowest, 1.33f);
    EXPECT_GT(highest, 1.67f);

    StopAll();
    fx->PlayMissSound();
    const float pitched = Src(0).pitch;
    Run(1.0f);  // the miss ends and frees source 0
    fx->PlayPopupSound();
    ASSERT_EQ(fx->audioNum, 0);
    // A plain sound does not go back to originalPitch: the popup plays at whatever pitch the miss
    // drew.
    EXPECT_EQ(Src(0).pitch, pitched);
    EXPECT_EQ(backend.GetPitch(Src(0).voice()), pitched);
}

TEST_F(SoundFXTest, MonsterIdKPlaysElementKMinusOne) {
    Build();
    for (int k = 1; k <= SoundFX::MONSTER_SOUNDS; ++k) {
        SCOPED_TRACE(k);
        StopAll();
        fx->PlayMonsterSound(k);
        ASSERT_EQ(Src(0).clip, fx->monsterSound[static_cast<std::size_t>(k - 1)]);
        EXPECT_EQ(Src(0).clip, &bank().monster[static_cast<std::size_t>(k - 1)]);
        EXPECT_EQ(Src(0).clip->name(), "monster_" + std::to_string(k - 1));
        EXPECT_TRUE(Src(0).isPlaying());
        // Checks the voice in the backend, so a loop flag that never got past the source would be
        // noticed.
        EXPECT_TRUE(backend.GetLooping(Src(0).voice()));
    }
    // An id without a cry plays nothing and is not reported as a failure.
    for (int bad : {0, SoundFX::MONSTER_SOUNDS + 1}) {
        StopAll();
        fx->PlayMonsterSound(bad);
        // Here -1 can only mean silence, since every source was stopped and one request starts at
        // most one.
        EXPECT_EQ(PlayingSource(), -1) << bad;
    }
}

TEST_F(SoundFXTest, TheObserverHearsEveryOperationInOrder) {
    Build();
    fx->PlayMonsterSound(4);
    fx->PauseMonsterSound(true);
    fx->PauseMonsterSound(false);
    fx->StopMonsterSound();
    fx->PlayRubberSound();
    fx->StopRubberSound();
    fx->PlayShotSound();
    // Pausing and resuming are reported under the same name, so the observer cannot tell them
    // apart.
    EXPECT_EQ(recorder.ops, (std::vector<std::string>{"PlayMonsterSound", "PauseMonsterSound", "PauseMonsterSound",
                                                      "StopMonsterSound", "PlayRubberSound", "StopRubberSound",
                                                      "PlayShotSound"}));
    // Setting null detaches the recorder. The next request must still work, and the count stays at
    // seven.
    scene.session().SetObserver<game::SoundObserver>(nullptr);
    fx->PlayShotSound();
    EXPECT_EQ(recorder.ops.size(), 7u);
}

TEST_F(SoundFXTest, WithoutSourcesRequestsAreStillReportedAndPlayNothing) {
    // Build is not used here, so the fixture's fx stays null and this object has no AudioSource at
    // all.
    engine::GameObject& object = scene.CreateObject("Mute");
    SoundFX& mute = object.AddComponent<SoundFX>();
    game::WireSoundFX(mute, bank());
    scene.Tick(FRAME);
    mute.PlayMonsterSound(1);
    mute.PauseMonsterSound(true);
    mute.StopMonsterSound();
    mute.PlayRubberSound();
    mute.StopRubberSound();
    mute.PlayButtonSound();
    EXPECT_EQ(mute.audioLength, 0);
    // Six calls give six reports: reporting does not depend on finding a source.
    EXPECT_EQ(recorder.ops.size(), 6u);
}

}  // namespace
