// Loads every sound definition the game ships, as the game does, and measures every clip: level,
// loudness against its family's target, clean ends, seamless loops, softness, variety.
#include "game/scene/sound_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/synth/sound_measure.h"
#include "platform/files/files.h"

namespace game {
namespace {

using engine::synth::Measure;
using engine::synth::SoundMeasure;

// Gated RMS each family aims at: short effects at -16, interface sounds a little under them,
// the crowd's long applause under those, the monsters' loops well under everything they play with.
const std::map<std::string, float> FAMILY_TARGET_DB = {{"effect", -16.0f}, {"ui", -18.0f}, {"crowd", -19.0f}, {"loop", -24.0f}};
constexpr float TOLERANCE_DB = 3.0f;

const SoundBank& Bank() {
    static const std::unique_ptr<SoundBank> bank = [] {
        std::string error;
        auto b = SoundBank::Load(platform::Resources(TARVONIX_ASSETS_DIR), &error);
        EXPECT_NE(b, nullptr) << error;
        return b ? std::move(b) : SoundBank::Empty();
    }();
    return *bank;
}

std::string Name(const SoundBank::Entry& e) { return std::string(e.list) + "_" + std::to_string(e.index); }

TEST(SoundBankTest, EveryListOfTheSoundPlayerHasItsClips) {
    const SoundBank& bank = Bank();
    std::map<std::string, int> counts;
    for (const SoundBank::Entry& e : bank.entries()) ++counts[std::string(e.list)];
    for (std::string_view list : SoundBank::ListNames()) EXPECT_GE(counts[std::string(list)], 1) << list;
    // The lists the rules pick from at random have at least three to pick from.
    for (const char* list : {"rubber", "shot", "miss", "hit", "applause"}) EXPECT_GE(counts[list], 3) << list;
    EXPECT_EQ(counts["monster"], SoundFX::MONSTER_SOUNDS);
    EXPECT_EQ(counts["applauseCenter"], SoundFX::APPLAUSE_CENTER_SOUNDS);
    for (const SoundBank::Entry& e : bank.entries()) {
        SCOPED_TRACE(Name(e));
        ASSERT_NE(e.clip, nullptr);
        EXPECT_EQ(e.clip->name(), Name(e));
        EXPECT_GT(e.clip->frames(), 0);
        EXPECT_EQ(e.loop, e.list == "monster");  // the monsters' cries loop, nothing else does
        EXPECT_TRUE(FAMILY_TARGET_DB.contains(e.family)) << e.family;
    }
}

TEST(SoundBankTest, EveryClipPeaksUnderMinusOneDbfsAndSitsNearItsFamilysLoudness) {
    for (const SoundBank::Entry& e : Bank().entries()) {
        SCOPED_TRACE(Name(e));
        const SoundMeasure m = Measure(e.clip->samples(), e.clip->sampleRate());
        EXPECT_LT(m.peakDb, -1.0f);
        EXPECT_NEAR(m.loudnessDb, FAMILY_TARGET_DB.at(e.family), TOLERANCE_DB);
    }
}

TEST(SoundBankTest, OneShotsFadeInAndOutWithoutAClick) {
    for (const SoundBank::Entry& e : Bank().entries()) {
        if (e.loop) continue;
        SCOPED_TRACE(Name(e));
        const SoundMeasure m = Measure(e.clip->samples(), e.clip->sampleRate());
        EXPECT_LT(std::fabs(m.firstSample), 1e-3f);
        EXPECT_LT(std::fabs(m.lastSample), 1e-3f);
        // An edge that jumps straight to its level has its outer 1 ms as loud as its outer 6 ms.
        EXPECT_LT(m.startRise, 0.5f);
        EXPECT_LT(m.endFall, 0.5f);
    }
}

TEST(SoundBankTest, LoopsRunOnFromTheirLastSampleToTheirFirst) {
    for (const SoundBank::Entry& e : Bank().entries()) {
        if (!e.loop) continue;
        SCOPED_TRACE(Name(e));
        const SoundMeasure m = Measure(e.clip->samples(), e.clip->sampleRate());
        // The step across the seam is no larger than the steps beside it, and the level on
        // either side of it matches.
        EXPECT_LE(m.seamJump, 1.5f);
        const auto& s = e.clip->samples();
        const bool quietSeam = std::max(std::fabs(s.front()), std::fabs(s.back())) < 1e-3f;
        if (!quietSeam) {
            EXPECT_LT(std::fabs(m.seamLevelDb), 3.0f);
        }
    }
}

TEST(SoundBankTest, ClipsAreSoftAndFreeOfOffset) {
    for (const SoundBank::Entry& e : Bank().entries()) {
        SCOPED_TRACE(Name(e));
        const auto& s = e.clip->samples();
        double sum = 0;
        for (float x : s) sum += x;
        EXPECT_LT(std::fabs(sum / static_cast<double>(s.size())), 1e-3);
        // Nothing hisses or fizzes: little energy above 5 kHz, and none of the family piles its
        // weight in the top of the ear's range.
        const SoundMeasure m = Measure(s, e.clip->sampleRate());
        EXPECT_LT(m.highShare, 0.10f);
        EXPECT_LT(m.centroidHz, 3000.0f);
    }
}

TEST(SoundBankTest, VariantsOfAListSoundDifferent) {
    const SoundBank& bank = Bank();
    for (const std::vector<AudioClip>* list : {&bank.rubber, &bank.shot, &bank.miss, &bank.hit, &bank.applause}) {
        for (std::size_t a = 0; a < list->size(); ++a) {
            for (std::size_t b = a + 1; b < list->size(); ++b) {
                SCOPED_TRACE((*list)[a].name() + " and " + (*list)[b].name());
                const auto& x = (*list)[a].samples();
                const auto& y = (*list)[b].samples();
                double diff = 0, energy = 0;
                for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
                    diff += (x[i] - y[i]) * static_cast<double>(x[i] - y[i]);
                    energy += x[i] * static_cast<double>(x[i]);
                }
                EXPECT_TRUE(x.size() != y.size() || diff > 0.1 * energy);
            }
        }
    }
    // Sixteen creatures, sixteen voices: no two cries are the same clip.
    std::set<std::vector<float>> cries;
    for (const AudioClip& c : bank.monster) cries.insert(c.samples());
    EXPECT_EQ(cries.size(), bank.monster.size());
}

TEST(SoundBankTest, RenderingTwiceGivesTheSameSamples) {
    std::string error;
    auto again = SoundBank::Load(platform::Resources(TARVONIX_ASSETS_DIR), &error);
    ASSERT_NE(again, nullptr) << error;
    ASSERT_EQ(again->entries().size(), Bank().entries().size());
    for (std::size_t i = 0; i < again->entries().size(); ++i)
        EXPECT_EQ(again->entries()[i].clip->samples(), Bank().entries()[i].clip->samples()) << Name(again->entries()[i]);
}

}  // namespace
}  // namespace game
