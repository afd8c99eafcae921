// The id table: every trigger and state id is its name's animation hash, stable from run to
// run, and the two material property ids never collide with a trigger.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/name_ids.h"
#include "game/foundation/hash_ids.h"

namespace {

using game::HashIDs;

// Pairs a pointer to a data member with the text to hash, so one table can read the same id from
// any HashIDs instance through ids.*field.
struct Named {
    int HashIDs::*field;
    const char* name;
};

// The texts are spelled out because the hash depends on each letter: highscoresOutTrigger belongs
// to "HighScoresOut", with a capital S. The monster triggers are not listed, as they come from a
// function and not from fields.
const std::vector<Named> kTriggers = {
    {&HashIDs::mainPanelOutTrigger, "MainPanelOut"},
    {&HashIDs::targetDefaultTrigger, "TargetDefault"},
    {&HashIDs::shakeTrigger, "Shake"},
    {&HashIDs::flyFromShareTrigger, "FlyFromShare"},
    {&HashIDs::customizeOutTrigger, "CustomizeOut"},
    {&HashIDs::handleTrigger, "Handle"},
    {&HashIDs::messageWindowOutTrigger, "MessageWindowOut"},
    {&HashIDs::skinItemTrigger, "SkinItem"},
    {&HashIDs::settingsOutTrigger, "SettingsOut"},
    {&HashIDs::creditsOutTrigger, "CreditsOut"},
    {&HashIDs::highscoresOutTrigger, "HighScoresOut"},
    {&HashIDs::modesOutTrigger, "ModesOut"},
    {&HashIDs::gameModeTrigger, "GameMode"},
    {&HashIDs::bunnyIdle2Trigger, "BunnyIdle2"},
    {&HashIDs::bunnyDamageTrigger, "BunnyDamage"},
    {&HashIDs::bunnyIdle1State, "BunnyIdle1"},
    {&HashIDs::stoneDisappearTrigger, "StoneDisappear"},
    {&HashIDs::timerUpTrigger, "TimerUp"},
};

// Every trigger and state id of a table, the monster triggers included.
std::vector<int> TriggerIds(const HashIDs& ids) {
    // The order is fixed, table first and monsters after it, so the results of two instances can
    // be compared element by element.
    std::vector<int> out;
    for (const Named& t : kTriggers) out.push_back(ids.*t.field);
    // Monster numbers start at 1 and include the maximum.
    for (int monster = 1; monster <= game::Constants::MAX_TARGET_ANIMATIONS; ++monster)
        out.push_back(ids.targetMonsterTrigger(monster));
    return out;
}

TEST(HashIDs, EveryTriggerIsTheAnimationHashOfItsName) {
    const HashIDs ids;
    for (const Named& t : kTriggers) EXPECT_EQ(ids.*t.field, engine::AnimationHash(t.name)) << t.name;
    for (int monster = 1; monster <= game::Constants::MAX_TARGET_ANIMATIONS; ++monster) {
        // The number is appended without padding, so monster 1 is "TargetMonster1".
        const std::string name = "TargetMonster" + std::to_string(monster);
        EXPECT_EQ(ids.targetMonsterTrigger(monster), engine::AnimationHash(name)) << name;
    }
    // Material properties go through PropertyId, a different function from the one used for
    // triggers.
    EXPECT_EQ(ids.tintColor, engine::PropertyId("_TintColor"));
    EXPECT_EQ(ids.color, engine::PropertyId("_Color"));
}

TEST(HashIDs, IdsDoNotDependOnTheRunOrTheInstance) {
    // Nothing seeded per process: the published 32-bit FNV-1a values of these texts.
    EXPECT_EQ(static_cast<unsigned>(engine::AnimationHash("")), 0x811c9dc5u);
    // Ids are kept as int, where a value such as 0xe40c292c is negative; the cast allows
    // comparison with the unsigned constant.
    EXPECT_EQ(static_cast<unsigned>(engine::AnimationHash("a")), 0xe40c292cu);
    EXPECT_EQ(static_cast<unsigned>(engine::AnimationHash("foobar")), 0xbf9cf968u);

    // Two separately built tables must agree, so code may hold its own instance and still use
    // matching ids.
    const HashIDs first;
    const HashIDs second;
    EXPECT_EQ(TriggerIds(first), TriggerIds(second));
    EXPECT_EQ(first.tintColor, second.tintColor);
    EXPECT_EQ(first.color, second.color);
}

TEST(HashIDs, PropertyIdsStandApartFromEveryTrigger) {
    const HashIDs ids;
    // The same text must give different numbers through the two functions, otherwise a property id
    // could be taken for a trigger.
    EXPECT_NE(ids.tintColor, engine::AnimationHash("_TintColor"));
    EXPECT_NE(ids.color, engine::AnimationHash("_Color"));
    EXPECT_NE(ids.tintColor, ids.color);
    const std::vector<int> triggers = TriggerIds(ids);
    // A set drops duplicates, so it has as many elements as the vector only if no two triggers
    // share an id.
    const std::set<int> distinct(triggers.begin(), triggers.end());
    EXPECT_EQ(distinct.size(), triggers.size()) << "two triggers share an id";
    EXPECT_FALSE(distinct.count(ids.tintColor));
    EXPECT_FALSE(distinct.count(ids.color));
}

}  // namespace
