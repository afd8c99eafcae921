// The main panel's score card as it reads: the current mode's icon and name over the best and
// last scores, and after a record (the best number hidden by the menu controller) the record look:
// a gold card, the record's caption and number in the middle, in Star Gold.
#pragma once

#include <array>
#include <glm/glm.hpp>

#include "game/foundation/common.h"

namespace engine {
class Image;
class Text;
struct Sprite;
}  // namespace engine

namespace game {

class GameManager;

class ScoreCard : public Component {
public:
    Image* card = nullptr;
    const Sprite* normalSprite = nullptr;
    const Sprite* recordSprite = nullptr;
    Image* modeIcon = nullptr;
    std::array<const Sprite*, 3> modeIcons{};  // endless, time, bunny
    Text* modeName = nullptr;
    Text* bestScoreText = nullptr;
    Text* lastScoreCaption = nullptr;
    Text* lastScoreText = nullptr;
    GameObject* divider = nullptr;       // between best and last: not in the record look
    GameObject* recordDecor = nullptr;   // the stars of the record look
    glm::vec4 recordCaptionColor{0.949f, 0.604f, 0.122f, 1.0f};  // Star Gold shade
    glm::vec4 recordNumberColor{1.0f, 0.788f, 0.235f, 1.0f};     // Star Gold
    int recordCaptionSize = 72;
    int recordNumberSize = 120;
    float recordWidth = 460.0f;  // the caption's and the number's boxes in the record look: between its stars

    void Awake() override;
    void OnEnable() override { Refresh(); }
    void LateUpdate() override { Refresh(); }

private:
    void Refresh();
    void SetRecordLook(bool record);
    GameManager* GM = nullptr;
    int shownMode_ = -1;
    int lookShown_ = -1;  // 0 normal, 1 record
    struct Look {
        glm::vec2 position{0.0f};
        glm::vec2 box{0.0f};
        glm::vec4 color{1.0f};
        int size = 0;
        float outline = 0.0f;
    };
    Look caption_, number_;
};

}  // namespace game
