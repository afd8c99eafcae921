/*
 * Keeps the parent and child links of scene objects in step and converts between local and world
 * values. Only local values are stored; each world value is worked out on demand by walking up the
 * parents, so moving a parent needs no update of its children. The setters go the other way,
 * turning a world value into the local one that gives it under the current parent.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

void Transform::SetParent(Transform* newParent) {
    if (newParent == parent_ || newParent == this) return;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    // Comes after parent_ is set, so that the refresh works from the new place in the hierarchy.
    gameObject_->RefreshHierarchyFlag();
    gameObject_->scene().StructureChanged();
}

glm::mat4 Transform::LocalMatrix() const {
    // Each factor is multiplied on the right, so a point is scaled first, then rotated, then
    // moved.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    m *= glm::mat4_cast(localRotation);
    return glm::scale(m, localScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    return parent_ ? parent_->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(glm::vec3 world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(glm::quat world) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

// Multiplies the scales axis by axis and leaves out rotations between levels.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale : localScale;
}

// Level by level, scale then rotate then translate: the same as the matrix product, cheaper.
glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    glm::vec3 p = local;
    for (const Transform* t = this; t; t = t->parent_) p = t->localPosition + t->localRotation * (t->localScale * p);
    return p;
}

// Undoes the outermost parent first, then this level in reverse order: move, rotation, scale.
// Under no rotation, position (10, 0, 0) and scale 2 turn world x 14 into (14 - 10) / 2 = 2. Every
// scale component on the way up must be nonzero.
glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    const glm::vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    return (glm::inverse(localRotation) * (inParent - localPosition)) / localScale;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

}  // namespace engine
