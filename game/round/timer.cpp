/*
 * Runs the countdown as a sequence that shows the time, takes one off and waits a second, while
 * AddTime changes the same counter between steps. At zero it stores the score, raises timeRunOut
 * and ends.
 */
#include "game/round/timer.h"

#include <cstdio>

#include "engine/animation/animator.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/hash_ids.h"
#include "game/round/score_manager.h"

namespace game {

void Timer::Awake() { GM = GameManager::Instance(); }

void Timer::StartTimer() { StartSequence(TimeCountDown(Constants::TIME_CHALLENGE_SECONDS)); }

void Timer::AddTime(int timeBonus) {
    timerValue += timeBonus;
    SetTimerText(timerValue);
    if (anim) anim->SetTrigger(hash->timerUpTrigger);
}

void Timer::DisableTimer() { timer->gameObject().SetActive(false); }

void Timer::SetTimerText(int time) {
    timeSpan = time;
    // Minutes wrap at an hour: 3600 seconds would show as 00:00.
    const int minutes = (time / 60) % 60;
    const int seconds = time % 60;
    std::snprintf(text_, sizeof text_, "%02d:%02d", minutes, seconds);
    if (timer) timer->SetText(text_);
    if (GameTrace::sink) GameTrace::sink->TimerText(text_);
}

Sequence Timer::TimeCountDown(int time) {
    timeRunOut = false;
    timerValue = time;
    for (;;) {
        if (timerValue <= 0) {
            GM->SetBestLastScore(scoreManager->score);
            SetTimerText(timerValue);
            timeRunOut = true;
            co_return;
        }
        SetTimerText(timerValue);
        // During the wait the counter is one below the text: with 30 shown it holds 29, so a bonus
        // of 5 shows 34.
        --timerValue;
        co_await second_;
    }
}

}  // namespace game
