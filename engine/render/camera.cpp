#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/screen.h"

namespace engine {

namespace {

// Every camera alive, in creation order (a component is made just before it is attached).
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

struct MainCache {
    Camera* camera = nullptr;
    const Scene* activeScene = nullptr;  // Application::activeScene() when it was found
};
MainCache mainCache;

void DropMainCache() { mainCache = {}; }

bool Eligible(const Camera& c) { return c.isActiveAndEnabled() && c.gameObject().CompareTag("MainCamera"); }

float ScreenAspect() {
    // A zero-sized screen (a minimised window) must not turn every point into NaN.
    return static_cast<float>(std::max(Screen::width, 1)) / static_cast<float>(std::max(Screen::height, 1));
}

constexpr float kMinDepth = 1e-6f;

}  // namespace

Camera::Camera() {
    Cameras().push_back(this);
    DropMainCache();
}

Camera::~Camera() {
    auto& cameras = Cameras();
    cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
    DropMainCache();
}

void Camera::OnEnable() { DropMainCache(); }
void Camera::OnDisable() { DropMainCache(); }

Camera* Camera::main() {
    const Scene* active = Application::activeScene();
    if (mainCache.camera && mainCache.activeScene == active && Eligible(*mainCache.camera)) return mainCache.camera;
    Camera* found = active ? MainIn(*active) : nullptr;
    if (!found) {
        for (Camera* c : Cameras()) {
            if (Eligible(*c)) {
                found = c;
                break;
            }
        }
    }
    // A miss is not cached: a scene builder usually tags the camera's object after adding it.
    mainCache = {found, active};
    return found;
}

Camera* Camera::MainIn(const Scene& scene) {
    for (Camera* c : Cameras())
        if (&c->scene() == &scene && Eligible(*c)) return c;
    return nullptr;
}

glm::vec2 Camera::HalfExtentsAtUnitDepth() const {
    const float fov = std::clamp(fieldOfView, 0.01f, 179.99f);
    const float tanHalf = std::tan(glm::radians(fov) * 0.5f);
    return {tanHalf * ScreenAspect(), tanHalf};
}

glm::vec3 Camera::WorldToCamera(glm::vec3 world) const {
    const Transform& t = transform();
    return glm::inverse(t.rotation()) * (world - t.position());
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    const glm::vec3 local = WorldToCamera(world);
    const glm::vec2 half = HalfExtentsAtUnitDepth();
    float depth = local.z;
    if (std::abs(depth) < kMinDepth) depth = depth < 0.0f ? -kMinDepth : kMinDepth;
    const glm::vec2 ndc(local.x / (depth * half.x), local.y / (depth * half.y));
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(Screen::width),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(Screen::height), local.z};
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
    const glm::vec2 half = HalfExtentsAtUnitDepth();
    const glm::vec2 ndc(2.0f * screen.x / static_cast<float>(std::max(Screen::width, 1)) - 1.0f,
                        2.0f * screen.y / static_cast<float>(std::max(Screen::height, 1)) - 1.0f);
    const glm::vec3 local(ndc.x * half.x * screen.z, ndc.y * half.y * screen.z, screen.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    const glm::vec2 half = HalfExtentsAtUnitDepth();
    const glm::vec2 ndc(2.0f * screen.x / static_cast<float>(std::max(Screen::width, 1)) - 1.0f,
                        2.0f * screen.y / static_cast<float>(std::max(Screen::height, 1)) - 1.0f);
    const Transform& t = transform();
    const glm::vec3 alongUnitDepth = t.rotation() * glm::vec3(ndc.x * half.x, ndc.y * half.y, 1.0f);
    return Ray{t.position() + alongUnitDepth * nearClipPlane, glm::normalize(alongUnitDepth)};
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    const glm::mat4 worldToCamera =
        glm::mat4_cast(glm::inverse(t.rotation())) * glm::translate(glm::mat4(1.0f), -t.position());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

glm::mat4 Camera::ProjectionMatrix() const {
    const float fov = std::clamp(fieldOfView, 0.01f, 179.99f);
    return glm::perspectiveRH_NO(glm::radians(fov), ScreenAspect(), nearClipPlane, farClipPlane);
}

}  // namespace engine
