/*
 * Converts between world space and screen pixels, and chooses the main camera. Points pass through
 * camera space and a -1 to 1 screen square, scaled by the view's half extents at depth 1. Awake
 * enters a camera in its session's registry, whose list stays in creation order so that the first
 * eligible entry is the earliest made. Enabling, disabling, adding or removing a registered camera
 * drops the cached choice.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "engine/render/screen.h"

namespace engine {

namespace {

std::uint64_t nextCameraIndex = 1;

bool Eligible(const Camera& c) { return c.isActiveAndEnabled() && c.gameObject().CompareTag("MainCamera"); }

constexpr float kMinDepth = 1e-6f;

}  // namespace

Camera::Camera() : creationIndex_(nextCameraIndex++) {}

Camera::~Camera() {
    if (registry_) registry_->Remove(*this);
}

void Camera::Awake() {
    if (!registry_) scene().session().cameras().Add(*this);
}

void Camera::OnEnable() {
    if (registry_) registry_->DropCache();
}
void Camera::OnDisable() {
    if (registry_) registry_->DropCache();
}

Camera* Camera::main() {
    Scene* active = Application::activeScene();
    return active ? active->session().cameras().Main(active) : nullptr;
}

Camera* Camera::MainIn(const Scene& scene) { return scene.session().cameras().MainIn(scene); }

CameraRegistry::~CameraRegistry() {
    // Cameras can outlive the registry, so their back pointers are cleared here; otherwise their
    // destructors would call Remove on a destroyed object.
    for (Camera* c : cameras_) c->registry_ = nullptr;
}

void CameraRegistry::Add(Camera& camera) {
    if (camera.registry_) camera.registry_->Remove(camera);
    // Cameras may awake in another order than they were made, so each is inserted by index: 2
    // arriving after 1 and 4 goes between them.
    auto at = std::lower_bound(cameras_.begin(), cameras_.end(), camera.creationIndex_,
                               [](const Camera* c, std::uint64_t index) { return c->creationIndex_ < index; });
    cameras_.insert(at, &camera);
    camera.registry_ = this;
    DropCache();
}

void CameraRegistry::Remove(Camera& camera) {
    cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), &camera), cameras_.end());
    camera.registry_ = nullptr;
    DropCache();
}

Camera* CameraRegistry::Main(const Scene* active) {
    // The cached pointer cannot outlive its camera, because the destructor goes through Remove,
    // which drops the cache. Eligibility is tested again because a tag change does not drop it.
    if (cache_.camera && cache_.activeScene == active && Eligible(*cache_.camera)) return cache_.camera;
    Camera* found = active ? MainIn(*active) : nullptr;
    if (!found) {
        for (Camera* c : cameras_) {
            if (Eligible(*c)) {
                found = c;
                break;
            }
        }
    }
    // A miss is not cached: a scene builder usually tags the camera's object after adding it.
    cache_ = {found, active};
    return found;
}

Camera* CameraRegistry::MainIn(const Scene& scene) const {
    for (Camera* c : cameras_)
        if (&c->scene() == &scene && Eligible(*c)) return c;
    return nullptr;
}

glm::vec2 Camera::ToNdc(glm::vec2 point) const {
    const Screen& screen = Screen::Of(scene());
    return {2.0f * point.x / static_cast<float>(std::max(screen.width(), 1)) - 1.0f,
            2.0f * point.y / static_cast<float>(std::max(screen.height(), 1)) - 1.0f};
}

float Camera::Aspect() const {
    // A zero-sized screen cannot happen (Screen keeps its last size), but the division stays safe.
    const Screen& screen = Screen::Of(scene());
    return static_cast<float>(std::max(screen.width(), 1)) / static_cast<float>(std::max(screen.height(), 1));
}

glm::vec2 Camera::HalfExtentsAtUnitDepth() const {
    // Keeps half the angle strictly between 0 and 90 degrees, so the tangent is positive and
    // finite. ProjectionMatrix uses the same limits, which keeps drawing and picking in agreement.
    const float fov = std::clamp(fieldOfView, 0.01f, 179.99f);
    const float tanHalf = std::tan(glm::radians(fov) * 0.5f);
    return {tanHalf * Aspect(), tanHalf};
}

glm::vec3 Camera::WorldToCamera(glm::vec3 world) const {
    const Transform& t = transform();
    return glm::inverse(t.rotation()) * (world - t.position());
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    const glm::vec3 local = WorldToCamera(world);
    const glm::vec2 half = HalfExtentsAtUnitDepth();
    float depth = local.z;
    // Only the divisor is kept away from zero, with its sign preserved; the returned z is the true
    // depth. On an 800 by 600 screen at 60 degrees, a point 1 up and 2 ahead lands near pixel
    // (400, 560).
    if (std::abs(depth) < kMinDepth) depth = depth < 0.0f ? -kMinDepth : kMinDepth;
    const glm::vec2 ndc(local.x / (depth * half.x), local.y / (depth * half.y));
    const Screen& screen = Screen::Of(scene());
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(screen.width()),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(screen.height()), local.z};
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
    const glm::vec2 half = HalfExtentsAtUnitDepth();
    const glm::vec2 ndc = ToNdc(glm::vec2(screen));
    const glm::vec3 local(ndc.x * half.x * screen.z, ndc.y * half.y * screen.z, screen.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    const glm::vec2 half = HalfExtentsAtUnitDepth();
    const glm::vec2 ndc = ToNdc(glm::vec2(screen));
    const Transform& t = transform();
    const glm::vec3 alongUnitDepth = t.rotation() * glm::vec3(ndc.x * half.x, ndc.y * half.y, 1.0f);
    // The direction is scaled before it is normalized: its forward part is 1, so the origin lies
    // on the near plane itself, even for pixels away from the centre.
    return Ray{t.position() + alongUnitDepth * nearClipPlane, glm::normalize(alongUnitDepth)};
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    const glm::mat4 worldToCamera =
        glm::mat4_cast(glm::inverse(t.rotation())) * glm::translate(glm::mat4(1.0f), -t.position());
    // The flip must come after the move into camera space: a point 5 ahead has z = 5 there and
    // becomes -5.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

glm::mat4 Camera::ProjectionMatrix() const {
    const float fov = std::clamp(fieldOfView, 0.01f, 179.99f);
    return glm::perspectiveRH_NO(glm::radians(fov), Aspect(), nearClipPlane, farClipPlane);
}

}  // namespace engine
