// The perspective camera: maps between world space and screen pixels, casts rays through the
// screen, and gives the renderer its view and projection matrices.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/geometry.h"

namespace engine {

class CameraRegistry;
class Scene;

// The camera sits at its object's world position and looks along its object's forward axis
// (+z turned by the world rotation), with its up along the object's up; the object's scale is
// ignored. The aspect ratio is that of its session's Screen at the moment of each call.
//
// Screen points are (x, y) in pixels from the bottom-left corner of the screen and z, the depth:
// the signed distance from the camera along its forward axis, in world units (negative behind).
class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    // The first camera, in creation order, that is enabled on an active object tagged
    // "MainCamera", among the cameras of the active scene's session; those of
    // Application::activeScene() come before those of the session's other scenes. Cached by the
    // session: the cache is dropped whenever a camera is enabled, disabled, awakened or destroyed,
    // or the active scene changes, and checked on each call (a cached camera whose object was
    // re-tagged is given up). Null when there is none.
    static Camera* main();
    // The same choice among the cameras of one scene only, not cached (scene systems use it, so
    // a test that keeps two scenes alive never reads the other's camera).
    static Camera* MainIn(const Scene& scene);

    // A point behind the camera comes out mirrored through the screen centre with a negative z,
    // as a projection does; a point in the camera's own plane (depth 0) is taken at a depth of
    // 1e-6 so that nothing divides by zero.
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    // The exact inverse of WorldToScreenPoint: the world point at depth screen.z seen through the
    // pixel (screen.x, screen.y). Depth 0 gives the camera position.
    glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
    // From the near plane through the pixel, unit direction, pointing away from the camera.
    Ray ScreenPointToRay(glm::vec2 screen) const;

    // For an OpenGL renderer. The world is left-handed (x right, y up, z forward) while OpenGL's
    // eye space is right-handed looking down -z, so the view matrix is the inverse of the
    // camera's pose followed by a flip of z; the projection is then the usual OpenGL one (depth
    // -1 at the near plane, +1 at the far plane). Together they put every world point on the
    // pixel WorldToScreenPoint gives, so what is seen, and which way a triangle winds on screen,
    // does not depend on which of the two a caller uses.
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;

    void Awake() override;  // joins the cameras of its scene's session
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class CameraRegistry;
    // The camera-space point (x right, y up, z forward) of a world point.
    glm::vec3 WorldToCamera(glm::vec3 world) const;
    // Half extents of the view at depth 1: (tan(fov/2) × aspect, tan(fov/2)).
    glm::vec2 HalfExtentsAtUnitDepth() const;
    float Aspect() const;
    glm::vec2 ToNdc(glm::vec2 screenPoint) const;

    CameraRegistry* registry_ = nullptr;  // the session's, once awake
    std::uint64_t creationIndex_;
};

// The cameras of one session, in creation order, and the cached choice of the main one.
class CameraRegistry {
public:
    CameraRegistry() = default;
    CameraRegistry(const CameraRegistry&) = delete;
    CameraRegistry& operator=(const CameraRegistry&) = delete;
    ~CameraRegistry();

    void Add(Camera& camera);
    void Remove(Camera& camera);
    void DropCache() { cache_ = {}; }
    Camera* Main(const Scene* activeScene);
    Camera* MainIn(const Scene& scene) const;
    std::size_t size() const { return cameras_.size(); }

private:
    struct MainCache {
        Camera* camera = nullptr;
        const Scene* activeScene = nullptr;  // Application::activeScene() when it was found
    };
    std::vector<Camera*> cameras_;
    MainCache cache_;
};

}  // namespace engine
