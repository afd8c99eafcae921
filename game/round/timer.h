// The time challenge's clock: counts down whole seconds, takes bonuses, and stores the result
// when the time is up (the round ends on the next shot).
#pragma once

#include "game/foundation/common.h"

namespace engine {
class Animator;
class Text;
}  // namespace engine

namespace game {

class GameManager;
class HashIDs;
class ScoreManager;

class Timer : public Component {
public:
    Text* timer = nullptr;
    bool timeRunOut = false;
    ScoreManager* scoreManager = nullptr;
    HashIDs* hash = nullptr;
    Animator* anim = nullptr;
    int timeSpan = 0;  // seconds last shown
    int timerValue = 0;
    GameManager* GM = nullptr;

    void Awake() override;

    void StartTimer();
    void AddTime(int timeBonus);
    bool HasEnoughTime() const { return timerValue > Constants::TIME_BONUS_MAX; }
    void DisableTimer();
    void SetTimerText(int time);

private:
    Sequence TimeCountDown(int time);
    WaitSeconds second_{1.0f};
    char text_[16] = {};
};

}  // namespace game
