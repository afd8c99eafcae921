// The headless drawing device: keeps every texture and render target it was asked for (sizes
// only, no pixels), checks each call against them and counts what it was asked to do, so tests
// can see that a frame creates nothing, releases what it took and never samples its own target.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render_device.h"

namespace engine {

class NullRenderDevice final : public RenderDevice {
public:
    explicit NullRenderDevice(glm::ivec2 screenSize = {1080, 1920}) : screenSize_(screenSize) {}

    TextureId CreateTexture(const TextureDesc& desc) override;
    void UpdateTexture(TextureId texture, int x, int y, int width, int height, const void* pixels) override;
    void DestroyTexture(TextureId texture) override;
    glm::ivec2 TextureSize(TextureId texture) const override;

    RenderTargetId CreateRenderTarget(int width, int height) override;
    TextureId RenderTargetTexture(RenderTargetId target) const override;
    void DestroyRenderTarget(RenderTargetId target) override;

    glm::ivec2 ScreenSize() const override { return screenSize_; }
    void SetScreenSize(glm::ivec2 size) { screenSize_ = size; }

    void BeginPass(const PassDesc& pass) override;
    void Draw(const DrawCall& call) override;
    void EndPass() override;

    // Black: the null device has no pixels, but a capture still gets a frame of the right size.
    bool ReadScreenRGB(int x, int y, int width, int height, std::uint8_t* out) override;
    using RenderDevice::ReadScreenRGB;
    void Finish() override {}

    int liveTextures() const;       // render targets' own textures included
    int liveRenderTargets() const;
    // Calls that broke the contract: a draw outside a pass, a pass begun inside another, an
    // unknown handle, a draw that samples the target it draws into, a draw whose indices go past
    // its vertices, a bad update rectangle.
    std::uint64_t misuses() const { return misuses_; }
    // The target of the pass now open (or of the last one), and the draws since it began.
    RenderTargetId currentTarget() const { return currentTarget_; }
    std::uint64_t drawsInPass() const { return drawsInPass_; }

private:
    struct TextureSlot {
        glm::ivec2 size{0};
        TextureFormat format = TextureFormat::RGBA8;
        bool alive = false;
        bool ownedByTarget = false;
    };
    struct TargetSlot {
        TextureId texture;
        bool alive = false;
    };
    TextureSlot* FindTexture(TextureId texture);
    const TextureSlot* FindTexture(TextureId texture) const;
    const TargetSlot* FindTarget(RenderTargetId target) const;
    TextureId NewTexture(glm::ivec2 size, TextureFormat format, bool ownedByTarget);

    glm::ivec2 screenSize_;
    std::vector<TextureSlot> textures_;  // TextureId = index + 1; ids are never reused
    std::vector<TargetSlot> targets_;    // RenderTargetId = index + 1
    bool inPass_ = false;
    RenderTargetId currentTarget_;
    std::uint64_t drawsInPass_ = 0;
    std::uint64_t misuses_ = 0;
};

}  // namespace engine
