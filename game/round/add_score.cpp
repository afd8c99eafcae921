/*
 * Enabling the pop-up copies its text and colour to the mesh and computes its goal from the
 * current position, so all three must be set before activation.
 */
#include "game/round/add_score.h"

#include <limits>

#include "engine/animation/smooth_damp.h"
#include "engine/render/text_mesh.h"

namespace game {

void AddScore::OnEnable() {
    if (!textMesh) textMesh = gameObject().GetComponent<TextMesh>();
    initColor = color;
    flyToPosition = transform().localPosition + glm::vec3(0.0f, yStep, 0.0f);
    if (textMesh) {
        textMesh->color = initColor;
        textMesh->SetText(text);
    }
    currAlpha = 1.0f;
    isFlying = true;
}

void AddScore::Update() {
    if (!isFlying) return;
    // With the default step of 0.01 the fade from 1 takes about 100 updates.
    currAlpha -= alphaStep;  // per frame, as the pop-up always did
    if (textMesh) textMesh->color.a = currAlpha;
    // The velocity is kept between frames so that the movement continues smoothly.
    transform().localPosition = SmoothDamp(transform().localPosition, flyToPosition, velocity, 0.3f,
                                           std::numeric_limits<float>::infinity(), time().deltaTime);
}

}  // namespace game
