// The numeric ids of every animation trigger and state and of two material properties,
// computed once when the component is created.
#pragma once

#include <array>

#include "engine/core/name_ids.h"
#include "game/foundation/common.h"

namespace game {

// Each id is set by a member initialiser, so all of them are ready as soon as the component exists
// and no setup call has to run first. Triggers and states are hashed with AnimationHash, the two
// material properties with PropertyId.
class HashIDs : public Component {
public:
    int mainPanelOutTrigger = AnimationHash("MainPanelOut");
    int targetDefaultTrigger = AnimationHash("TargetDefault");
    // Indexed by monster id minus 1: the trigger for monster 3 is at index 2.
    // targetMonsterTrigger() makes that shift, and its argument must lie from 1 to
    // MAX_TARGET_ANIMATIONS.
    std::array<int, Constants::MAX_TARGET_ANIMATIONS> targetMonsterTriggers = MonsterTriggers();
    int shakeTrigger = AnimationHash("Shake");
    int tintColor = PropertyId("_TintColor");
    int flyFromShareTrigger = AnimationHash("FlyFromShare");
    int customizeOutTrigger = AnimationHash("CustomizeOut");
    int handleTrigger = AnimationHash("Handle");
    int color = PropertyId("_Color");
    int messageWindowOutTrigger = AnimationHash("MessageWindowOut");
    int skinItemTrigger = AnimationHash("SkinItem");
    int settingsOutTrigger = AnimationHash("SettingsOut");
    int creditsOutTrigger = AnimationHash("CreditsOut");
    int highscoresOutTrigger = AnimationHash("HighScoresOut");
    int modesOutTrigger = AnimationHash("ModesOut");
    int gameModeTrigger = AnimationHash("GameMode");
    int bunnyIdle2Trigger = AnimationHash("BunnyIdle2");
    int bunnyDamageTrigger = AnimationHash("BunnyDamage");
    int bunnyIdle1State = AnimationHash("BunnyIdle1");
    int stoneDisappearTrigger = AnimationHash("StoneDisappear");
    int timerUpTrigger = AnimationHash("TimerUp");

    // "TargetMonster1" … "TargetMonster16" by monster id 1 … 16.
    int targetMonsterTrigger(int monsterId) const { return targetMonsterTriggers[monsterId - 1]; }

private:
    // Static because it runs while the members are still being initialised, so it must not read
    // them.
    static std::array<int, Constants::MAX_TARGET_ANIMATIONS> MonsterTriggers();
};

}  // namespace game
