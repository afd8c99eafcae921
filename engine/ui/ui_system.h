// The UI's share of a scene's input. Every pointer event reaches it before the world (it is the
// input system's pointer layer): a press on a button, a toggle, a scroll view or a blocking image
// is the UI's and never reaches a collider; a press and a release on the same active,
// interactable button or toggle is a tap; a press that moves far enough inside a scroll view
// becomes a drag of its content instead. The keyboard reaches it too, in its Input phase after the
// input system's: Tab and Shift+Tab move a focus over the buttons a tap could reach (top to
// bottom, left to right), Enter taps the focused one, or else the topmost default one.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/input_system.h"

namespace engine {

class Image;
class ScrollRect;
class Selectable;

// Wiring: `UiSystem ui(scene); input.pointerLayer = &ui;`. Made after the input system (its keys
// are read in the same frame's Input phase) and before the UI's objects, or it finds those already
// enabled when it is made.
class UiSystem final : public SceneSystem, public PointerLayer {
public:
    explicit UiSystem(Scene& scene);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* Of(const Scene& scene);

    // What a press at this point would land on: the topmost button or toggle under it (the one
    // drawn last, inside every scroll view that clips it), interactable or not; null when there
    // is none or something else on top takes the press.
    Selectable* SelectableAt(glm::vec2 screenPoint) const;
    // Whether a press at this point is the UI's.
    bool TakesPress(glm::vec2 screenPoint) const;

    // Whether a tap at the centre of this selectable would reach it (it is up, interactable,
    // and nothing is on top of it there).
    bool Reachable(const Selectable& s) const;
    Selectable* focused() const { return focused_; }
    // The keyboard's moves, as the Input phase applies them.
    void MoveFocus(int step);
    bool Submit();

    void Input(Scene& scene) override;
    bool PointerDown(int pointerId, glm::vec2 screenPos) override;
    void PointerMove(int pointerId, glm::vec2 screenPos) override;
    void PointerUp(int pointerId, glm::vec2 screenPos) override;

    void Join(Selectable& s);
    void Leave(Selectable& s);
    void Join(ScrollRect& s);
    void Leave(ScrollRect& s);
    void Join(Image& image);
    void Leave(Image& image);

private:
    struct Hit {
        Selectable* selectable = nullptr;
        ScrollRect* scroll = nullptr;
        bool taken = false;
    };
    struct Press {
        int pointerId = 0;
        Selectable* selectable = nullptr;
        ScrollRect* scroll = nullptr;
        glm::vec2 start{0.0f};
        glm::vec2 last{0.0f};
        bool dragging = false;
    };
    Hit HitAt(glm::vec2 screenPoint) const;
    Press* FindPress(int pointerId);
    void EndPress(Press& press);
    void Adopt(Scene& scene);
    void SetFocus(Selectable* s);

    Scene* scene_;
    std::uint64_t sceneSerial_;
    bool registered_ = false;
    std::vector<Selectable*> selectables_;
    std::vector<ScrollRect*> scrolls_;
    std::vector<Image*> images_;
    std::vector<Press> presses_;
    std::vector<Selectable*> focusOrder_;  // scratch
    Selectable* focused_ = nullptr;
};

}  // namespace engine
