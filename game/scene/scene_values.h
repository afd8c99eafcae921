// Every value of the game scene a designer would tune, named, one block per object. World
// axes: x right, y up, z away from the viewer; the play field's local space is the world's.
#pragma once

#include <glm/glm.hpp>

namespace game::scene_values {

// Main camera: straight ahead along +z, centred over the field. It starts close enough for a
// 3:4 tablet and the framing pass pulls it back until both field markers show (one step on a
// 9:16 phone, most of its 4 units on a 9:19.5 one).
inline constexpr glm::vec3 CAMERA_START{-8.84f, 0.58f, -10.5f};
inline constexpr float CAMERA_FOV = 60.0f;
// First pull-back step (each next one is 0.75 of it): up to 6 units in all, enough for 20:9.
inline constexpr float CAMERA_BACK_STEP = 1.5f;

// Slingshot, a child of the camera so it keeps its place on every screen shape: the pouch sits
// 3 units ahead, a little below the middle of the screen, and the lower half is the pull area.
// With the pouch nearer than 4 units, a pull without finger movement is not yet full strength.
inline constexpr glm::vec3 SLINGSHOT_LOCAL{0.0f, -0.104f, 3.0f};
inline constexpr glm::vec3 FORK_LEFT_LOCAL{-0.32f, 0.42f, 0.0f};
inline constexpr glm::vec3 FORK_RIGHT_LOCAL{0.32f, 0.42f, 0.0f};
inline constexpr glm::vec3 BAND_END_LEFT_LOCAL{-0.09f, 0.0f, 0.0f};   // on the pouch
inline constexpr glm::vec3 BAND_END_RIGHT_LOCAL{0.09f, 0.0f, 0.0f};
inline constexpr float POUCH_PRESS_RADIUS = 0.28f;  // the finger's target around the pouch
inline constexpr float POUCH_MASS = 0.2f;
inline constexpr float POUCH_SPRING = 60.0f;   // brings the pouch back to rest after a release
inline constexpr float POUCH_DAMPER = 3.0f;
inline constexpr float RUBBER_WIDTH = 0.05f;
inline constexpr glm::vec4 RUBBER_COLOR{0.784f, 0.271f, 0.184f, 1.0f};  // skin 0's red bands: the rubber's "_Color"
// The fork's wraps are drawn at this fraction of the tie points' distance from the camera.
inline constexpr float FORK_SIGHT_SCALE = 0.4f;
// The pull's look: at a full pull the leather is this much longer along the pull and narrower
// across it, tilted at most this far; a band is never thinner than this share of its width.
inline constexpr float POUCH_STRETCH = 0.35f;
inline constexpr float POUCH_NARROWING = 0.2f;
inline constexpr float POUCH_MAX_TILT = 35.0f;  // degrees
inline constexpr float RUBBER_MIN_WIDTH_SCALE = 0.45f;
// The stone lies in the leather, its lower half behind the pouch's front. (The rules launch it a
// little beyond, which on the screen is a step along its flight.)
inline constexpr glm::vec3 LOADED_STONE_LOCAL{0.0f, 0.06f, 0.02f};
// After a release the next stone shows once the pouch is this close to rest, this slow, and
// no sooner than this.
inline constexpr float POUCH_SETTLED = 0.06f;
inline constexpr float POUCH_SETTLED_SPEED = 0.6f;
inline constexpr float RELOAD_SECONDS = 0.3f;

// Stones: fast enough to fly flat, light enough that the pull aims them.
inline constexpr float STONE_MASS = 0.4f;
inline constexpr float STONE_RADIUS = 0.15f;
inline constexpr float STONE_DRAG = 0.0f;
inline constexpr int STONE_POOL = 6;
inline constexpr glm::vec3 GRAVITY{0.0f, -6.0f, 0.0f};

// The play field: the markers fix the width that must show and the lowest target height
// (their height + 1.5); the test target is slid to the screen edges to measure the bounds.
inline constexpr glm::vec3 LEFT_VISIBLE_POINT{-14.02f, 0.0f, 5.0f};
inline constexpr glm::vec3 RIGHT_VISIBLE_POINT{-3.66f, 0.0f, 5.0f};
inline constexpr glm::vec3 FLY_TO_START{-8.84f, 4.71f, 5.0f};
inline constexpr glm::vec3 TEST_TARGET_START{-8.84f, 4.71f, 5.0f};
inline constexpr float TEST_TARGET_HALF = 0.8f;  // its edge markers, as far as a target's edges

// Targets.
inline constexpr int TARGET_POOL = 4;
inline constexpr glm::vec2 TARGET_SIZE{1.6f, 1.6f};
inline constexpr glm::vec3 TARGET_BOX{1.5f, 1.5f, 0.2f};
inline constexpr float TARGET_CAPSULE_RADIUS = 0.75f;
inline constexpr float TARGET_CAPSULE_HEIGHT = 1.6f;
// The centre zone reaches farther towards the viewer than the outer volumes, so a stone that
// flies at the centre meets it first.
inline constexpr glm::vec3 CENTER_ZONE_BOX{0.5f, 0.5f, 2.4f};
inline constexpr glm::vec3 STAR_DECOR_LOCAL{0.55f, 0.55f, -0.05f};
inline constexpr glm::vec3 SHADE_LOCAL{0.12f, -0.12f, 0.05f};
// Approach: an ease-out over one unit of curve time (0.4 s at speed 2.5).
inline constexpr float APPROACH_CURVE_TIME = 1.0f;

// Bonus object.
inline constexpr glm::vec3 BONUS_BOX{1.2f, 1.2f, 0.6f};

// Bunny, at the field's centre.
inline constexpr glm::vec2 BUNNY_SIZE{1.4f, 1.8f};
inline constexpr float BUNNY_CAPSULE_RADIUS = 0.7f;
inline constexpr float BUNNY_CAPSULE_HEIGHT = 1.8f;

// The miss zone: a wall behind the field and a floor under the flight path; a stone can cross
// into one of them only once.
inline constexpr glm::vec3 MISS_WALL_CENTER{-8.0f, 98.5f, 33.5f};
inline constexpr glm::vec3 MISS_WALL_SIZE{280.0f, 203.0f, 53.0f};
inline constexpr glm::vec3 MISS_FLOOR_CENTER{-8.0f, -21.5f, -6.5f};
inline constexpr glm::vec3 MISS_FLOOR_SIZE{280.0f, 37.0f, 27.0f};
inline constexpr int MISS_MARKER_POOL = 4;

// Effects. Their animations, and so how long each stays, are files under assets/animation.
inline constexpr int EFFECT_POOL = 4;
inline constexpr glm::vec2 HIT_SIZE{1.6f, 1.6f};
inline constexpr int STAR_POOL = 4;

// The clock's text is Cream; its time bonus animation (timer_up) comes back to this colour.
inline constexpr glm::vec4 TIMER_TEXT_COLOR{1.0f, 0.965f, 0.89f, 1.0f};

// Backdrop, far behind the field.
inline constexpr glm::vec3 BACKGROUND_POSITION{-8.84f, 4.5f, 40.0f};
inline constexpr glm::vec2 BACKGROUND_SIZE{60.0f, 90.0f};

// Text looks: labels over the field carry an Ink outline so they read on every backdrop.
inline constexpr glm::vec4 INK{0.231f, 0.165f, 0.247f, 1.0f};
inline constexpr glm::vec4 CREAM{1.0f, 0.965f, 0.890f, 1.0f};
inline constexpr float HUD_OUTLINE = 6.0f;     // canvas units
inline constexpr float POPUP_OUTLINE = 5.0f;   // in the pop-up's font size units

// The UI: laid out on a 1080 × 1920 reference, scaled to fit the screen (the kit's pictures
// carry their own 9-slice frames in art/ui/kit.json).
inline constexpr glm::vec2 CANVAS_REFERENCE{1080.0f, 1920.0f};

// The picture keeps a phone's portrait shape in any window: it fills windows from 9:21 to 3:4
// and stands in the middle of wider (or taller) ones, so targets still enter from outside it.
inline constexpr float PICTURE_MIN_ASPECT = 9.0f / 21.0f;
inline constexpr float PICTURE_MAX_ASPECT = 3.0f / 4.0f;

// Sound: sources on the sound object.
inline constexpr int SOUND_SOURCES = 8;

// The menus' blur.
inline constexpr int BLUR_ITERATIONS = 3;
inline constexpr int BLUR_DOWN_RES = 2;

}  // namespace game::scene_values
