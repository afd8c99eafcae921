// The round's score: shown as digits, and noticed the moment it beats the mode's best.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class Animator;
class Text;
}  // namespace engine

namespace game {

class GameManager;

class ScoreManager : public Component {
public:
    Text* scoreText = nullptr;
    Animator* scoreAnim = nullptr;
    int score = 0;
    bool newRecord = false;
    GameManager* GM = nullptr;

    void Awake() override;
    void Start() override { Reset(); }

    void Reset();
    void AddScore(int points);
    bool IsNewRecord() const { return newRecord; }
    int GetScore() const { return score; }
    void SetScoreText();

private:
    char digits_[16] = {};
};

}  // namespace game
