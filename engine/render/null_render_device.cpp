/*
 * Does a graphics device's bookkeeping without drawing: creating a texture or target appends a
 * slot to a table and hands out its position as the handle, and destroying one marks the slot dead
 * but leaves it in place. Updates, passes and draws are checked against those tables and then
 * counted either in the stats or as misuse. Draw relies on the state BeginPass leaves behind, so a
 * pass has to be open before it and closed with EndPass.
 */
#include "engine/render/null_render_device.h"

#include <algorithm>
#include <cstring>

namespace engine {

// A handle is the slot's index plus one: with three textures, ids 1 to 3 reach slots 0 to 2 and id
// 4 gives null, as does a destroyed slot. The pointer lasts only until NewTexture grows the
// vector.
NullRenderDevice::TextureSlot* NullRenderDevice::FindTexture(TextureId texture) {
    if (texture.id == 0 || texture.id > textures_.size()) return nullptr;
    TextureSlot& slot = textures_[texture.id - 1];
    return slot.alive ? &slot : nullptr;
}

const NullRenderDevice::TextureSlot* NullRenderDevice::FindTexture(TextureId texture) const {
    return const_cast<NullRenderDevice*>(this)->FindTexture(texture);
}

const NullRenderDevice::TargetSlot* NullRenderDevice::FindTarget(RenderTargetId target) const {
    if (target.id == 0 || target.id > targets_.size()) return nullptr;
    const TargetSlot& slot = targets_[target.id - 1];
    return slot.alive ? &slot : nullptr;
}

TextureId NullRenderDevice::NewTexture(glm::ivec2 size, TextureFormat format, bool ownedByTarget) {
    textures_.push_back({size, format, true, ownedByTarget});
    ++stats_.texturesCreated;
    return TextureId{static_cast<std::uint32_t>(textures_.size())};
}

TextureId NullRenderDevice::CreateTexture(const TextureDesc& desc) {
    if (desc.width <= 0 || desc.height <= 0) {
        ++misuses_;
        return {};
    }
    if (desc.pixels) ++stats_.textureUploads;
    return NewTexture({desc.width, desc.height}, desc.format, false);
}

void NullRenderDevice::UpdateTexture(TextureId texture, int x, int y, int width, int height, const void* pixels) {
    const TextureSlot* slot = FindTexture(texture);
    if (!slot || !pixels || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > slot->size.x ||
        y + height > slot->size.y) {
        ++misuses_;
        return;
    }
    ++stats_.textureUploads;
}

void NullRenderDevice::DestroyTexture(TextureId texture) {
    TextureSlot* slot = FindTexture(texture);
    // A render target's texture goes only with its target; destroying it here would leave the
    // target's slot naming a dead texture.
    if (!slot || slot->ownedByTarget) {
        ++misuses_;
        return;
    }
    slot->alive = false;
    ++stats_.texturesDestroyed;
}

glm::ivec2 NullRenderDevice::TextureSize(TextureId texture) const {
    const TextureSlot* slot = FindTexture(texture);
    return slot ? slot->size : glm::ivec2(0);
}

RenderTargetId NullRenderDevice::CreateRenderTarget(int width, int height) {
    if (width <= 0 || height <= 0) {
        ++misuses_;
        return {};
    }
    const TextureId texture = NewTexture({width, height}, TextureFormat::RGBA8, true);
    targets_.push_back({texture, true});
    ++stats_.renderTargetsCreated;
    return RenderTargetId{static_cast<std::uint32_t>(targets_.size())};
}

TextureId NullRenderDevice::RenderTargetTexture(RenderTargetId target) const {
    const TargetSlot* slot = FindTarget(target);
    return slot ? slot->texture : TextureId{};
}

void NullRenderDevice::DestroyRenderTarget(RenderTargetId target) {
    if (!FindTarget(target)) {
        ++misuses_;
        return;
    }
    TargetSlot& slot = targets_[target.id - 1];
    textures_[slot.texture.id - 1].alive = false;
    slot.alive = false;
    ++stats_.renderTargetsDestroyed;
    // CreateRenderTarget counted a texture too, through NewTexture, so both counters move here and
    // created minus destroyed still matches the live counts.
    ++stats_.texturesDestroyed;
}

void NullRenderDevice::BeginPass(const PassDesc& pass) {
    // A misused pass is opened all the same, so the EndPass that follows is not counted as a
    // second mistake.
    if (inPass_ || (pass.target && !FindTarget(pass.target))) ++misuses_;
    inPass_ = true;
    currentTarget_ = pass.target;
    drawsInPass_ = 0;
    ++stats_.passes;
}

void NullRenderDevice::Draw(const DrawCall& call) {
    const bool badTexture = call.texture && !FindTexture(call.texture);
    // The screen has handle 0 and no texture to sample, so this test concerns offscreen targets
    // alone.
    const bool feedback = call.texture && currentTarget_ && call.texture == RenderTargetTexture(currentTarget_);
    const bool noGeometry = !call.vertices || call.vertexCount <= 0 || (call.indices && call.indexCount <= 0);
    const bool badTarget = currentTarget_ && !FindTarget(currentTarget_);
    // noGeometry is tested first because max_element needs a non-empty range to give an element
    // that can be read. With 4 vertices a highest index of 3 passes and 4 is refused.
    const bool badIndex = !noGeometry && call.indices &&
                          *std::max_element(call.indices, call.indices + call.indexCount) >= call.vertexCount;
    if (!inPass_ || badTexture || feedback || noGeometry || badTarget || badIndex) {
        ++misuses_;
        return;
    }
    ++stats_.drawCalls;
    stats_.vertices += static_cast<std::uint64_t>(call.vertexCount);
    ++drawsInPass_;
}

void NullRenderDevice::EndPass() {
    if (!inPass_) ++misuses_;
    inPass_ = false;
}

bool NullRenderDevice::ReadScreenRGB(int x, int y, int width, int height, std::uint8_t* out) {
    if (!out || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > screenSize_.x || y + height > screenSize_.y)
        return false;
    std::memset(out, 0, static_cast<std::size_t>(width) * height * 3);
    return true;
}

int NullRenderDevice::liveTextures() const {
    int n = 0;
    for (const auto& t : textures_) n += t.alive ? 1 : 0;
    return n;
}

int NullRenderDevice::liveRenderTargets() const {
    int n = 0;
    for (const auto& t : targets_) n += t.alive ? 1 : 0;
    return n;
}

}  // namespace engine
