/*
 * Adds up the round's points, redraws the digits after each change and switches the record
 * animation on once, when the stored best is passed.
 */
#include "game/round/score_manager.h"

#include <cstdio>

#include "engine/animation/animator.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/game_trace.h"

namespace game {

void ScoreManager::Awake() { GM = GameManager::Instance(); }

void ScoreManager::Reset() {
    newRecord = false;
    score = 0;
    if (scoreAnim) scoreAnim->SetEnabled(false);
    SetScoreText();
}

void ScoreManager::AddScore(int points) {
    score += points;
    SetScoreText();
    if (GameTrace::sink) GameTrace::sink->Score(score, points);
    if (newRecord) return;
    // Equalling the best is no record: with a best of 20, the score must reach 21. Reset clears
    // the flag for another round.
    if (GM->GetBestScore() < score) {
        newRecord = true;
        if (scoreAnim) scoreAnim->SetEnabled(true);
    }
}

void ScoreManager::SetScoreText() {
    if (!scoreText) return;
    std::snprintf(digits_, sizeof digits_, "%d", score);
    scoreText->SetText(digits_);
}

}  // namespace game
