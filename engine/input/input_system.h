// Pointer and key input for a scene: the app queues the events it reads, and the next frame's
// Input phase applies them, sending press, drag and release hooks to the objects under pointers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

enum class Key : std::uint8_t {
    Back,           // the phone's back key; Escape on a desktop
    Submit,         // Enter: the focused button, or the default one
    FocusNext,      // Tab: the next button takes the focus
    FocusPrevious,  // Shift+Tab
};
inline constexpr std::size_t KEY_COUNT = 4;

// One event as the app fed it. Positions are screen pixels from the bottom-left corner (the
// camera's screen space; the app flips a window's top-left y).
struct InputEvent {
    enum class Kind : std::uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
    Kind kind = Kind::PointerMove;
    int pointerId = 0;
    glm::vec2 position{0.0f};
    Key key = Key::Back;
};

// Sees every pointer event before the world does (the UI canvas). A press it takes is the
// layer's: the pointer reaches no collider, and its moves and release go to the layer alone.
class PointerLayer {
public:
    virtual ~PointerLayer() = default;
    // True when the layer takes the press.
    virtual bool PointerDown(int pointerId, glm::vec2 screenPos) = 0;
    virtual void PointerMove(int pointerId, glm::vec2 screenPos) = 0;
    virtual void PointerUp(int pointerId, glm::vec2 screenPos) = 0;
};

// Told of each event as it is applied, for the trace. op is one of "PointerDown" (target: the
// object the press landed on, or null for a miss), "PointerDownUI" (the UI took the press),
// "PointerMove", "PointerUp" (target: the object that had the press, or null), "KeyDown",
// "KeyUp" (target null).
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void OnInput(std::string_view op, const InputEvent& event, const GameObject* target) = 0;
};

// Wiring: `InputSystem input(scene);` adds it to the scene's systems and makes it
// `InputSystem::Of(scene)`, which is how components reach it (`InputSystem::Of(scene())`).
// Declare it after the scene and the physics world; it must not be ticked after it is gone.
//
// In the Input phase of a frame (after the physics steps, before Update) the events queued since
// the previous one are applied in arrival order:
//  - PointerDown: the pointer's position is set; unless the pointer layer takes the press, a ray from
//    the main camera of the scene (Camera::MainIn) through it is cast into the scene's physics
//    world, out to the far plane; when it hits a collider, that collider's object captures the
//    pointer and its components get OnPointerDown. A press on a pointer still down releases the
//    earlier press first (an Up the app lost).
//  - PointerMove: the position is set (and the layer told, if it holds the press).
//  - PointerUp: the position is set; the capturing object's components get OnPointerUp, wherever
//    the pointer is now, and the capture ends; a press the layer holds goes up in the layer.
// Then every pointer still down whose press was applied in an earlier frame sends OnPointerDrag
// to its capturing object, moved or not, pointers in the order they were pressed. So the frame of
// a press gets no drag, and a press and a release in the same frame give Down then Up and no drag.
// Hooks go to the components of that object that are enabled, while the object is active in the
// hierarchy (checked at each call, by index, so a handler may add components); an object that is
// destroyed or inactive gets nothing, and its capture still ends at the release. Handlers read
// capturePosition(&gameObject()), pointerPosition(id) or mousePosition(); events fed during the
// phase wait for the next frame.
class InputSystem final : public SceneSystem {
public:
    explicit InputSystem(Scene& scene);
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The input system made for this scene, or null.
    static InputSystem* Of(const Scene& scene);

    // The mouse is pointer 0; each touch has its own id, 1 or more.
    void PointerDown(int pointerId, glm::vec2 screenPos);
    void PointerMove(int pointerId, glm::vec2 screenPos);
    void PointerUp(int pointerId, glm::vec2 screenPos);
    void KeyDown(Key key);
    void KeyUp(Key key);

    // The latest applied position; (0, 0) for a pointer never seen. A touch that went up keeps its
    // last position until its slot is taken by a new touch.
    glm::vec2 pointerPosition(int pointerId) const;
    glm::vec2 mousePosition() const { return pointerPosition(0); }
    // The pointer whose press the object holds (from its OnPointerDown through its OnPointerUp),
    // the earliest pressed if several do; -1 if none. A handler that must follow its own touch
    // rather than the mouse reads capturePosition(&gameObject()), which falls back to
    // mousePosition() when the object holds no press.
    int capturingPointer(const GameObject* object) const;
    glm::vec2 capturePosition(const GameObject* object) const;
    // Whether the pointer is down, and whether it went down or up in the current frame (from the
    // Input phase on; in the physics steps before it, the frame has had no input yet).
    bool GetPointer(int pointerId) const;
    bool GetPointerDown(int pointerId) const;
    bool GetPointerUp(int pointerId) const;
    // Same for keys: GetKeyDown is true during the frame in which the key went down.
    bool GetKey(Key key) const;
    bool GetKeyDown(Key key) const;
    bool GetKeyUp(Key key) const;
    // Takes this frame's key press for the caller: GetKeyDown is false for it from now on in
    // this frame, so a screen over the menus answers the back key alone. Components update in
    // creation order, so the taker is made before those it keeps the key from. False when the
    // key did not go down in this frame (or was taken already).
    bool UseKeyDown(Key key);

    // First refusal of every press (the UI), or null. The pointer is down and its position set
    // whoever takes the press.
    PointerLayer* pointerLayer = nullptr;
    InputObserver* observer = nullptr;

    void Input(Scene& scene) override;

private:
    static constexpr std::uint64_t NEVER = ~std::uint64_t{0};

    struct Pointer {
        int id = 0;
        glm::vec2 position{0.0f};
        bool down = false;
        ObjectHandle capture;  // empty when the press hit nothing
        bool layerHolds = false;  // the pointer layer took the press
        std::uint64_t pressOrder = 0;
        std::uint64_t downFrame = NEVER;
        std::uint64_t upFrame = NEVER;
    };
    struct KeyState {
        bool held = false;
        std::uint64_t downFrame = NEVER;
        std::uint64_t upFrame = NEVER;
        std::uint64_t usedFrame = NEVER;
    };

    Pointer& Slot(int pointerId);
    const Pointer* Find(int pointerId) const;
    const Pointer* Capturing(const GameObject* object) const;
    std::uint64_t frame() const;
    void Queue(const InputEvent& event);
    void Apply(const InputEvent& event);
    void Press(Pointer& pointer, const InputEvent& event);
    void Release(Pointer& pointer, const InputEvent& event);
    void SendDrags();
    GameObject* HitObject(glm::vec2 screenPos);
    void Notify(std::string_view op, const InputEvent& event, const GameObject* target);
    enum class Hook { Down, Drag, Up };
    static void Send(GameObject* object, Hook hook);

    Scene* scene_;
    std::uint64_t sceneSerial_;
    bool registered_ = false;
    std::vector<InputEvent> queue_;
    std::vector<InputEvent> applying_;
    std::vector<Pointer> pointers_;
    std::vector<Pointer*> dragOrder_;
    std::array<KeyState, KEY_COUNT> keys_{};
    std::uint64_t nextPressOrder_ = 1;
    bool warnedNoCamera_ = false;
    bool warnedNoPhysics_ = false;
};

}  // namespace engine
