// A window with one changeable text: the quit and rate question, and the no-connection warning.
// Opened by activating its object; closed by its exit trigger and, once its opening clip's length
// has passed, by deactivating its object.
#pragma once

#include <string_view>

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
class Animator;
class Text;
}  // namespace engine

namespace game {

class HashIDs;

class MessageWindow : public Component {
public:
    Text* text = nullptr;  // may be absent
    Animator* anim = nullptr;
    HashIDs* hash = nullptr;
    const AnimationClip* openClip = nullptr;

    void Start() override;
    // Does nothing when the window has no label.
    void SetText(std::string_view txt);
    // No sound.
    void CloseWindow();
    // Its exit is playing and its object is about to go.
    bool closing() const { return closing_; }

    void OnEnable() override { closing_ = false; }

private:
    Sequence Close();
    void BuildWait();
    WaitSeconds closeWait;
    bool waitBuilt_ = false;
    bool closing_ = false;
};

}  // namespace game
