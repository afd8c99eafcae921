// A drawing device for tests that checks every call as the null device does and keeps what each
// pass and draw was: its target, pipeline, texture, vertices (copied) and scissor.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/null_render_device.h"

namespace test_support {

class RecordingDevice final : public engine::RenderDevice {
public:
    struct DrawRecord {
        engine::RenderTargetId target;
        engine::Pipeline pipeline;
        engine::TextureId texture;
        std::vector<engine::Vertex> vertices;  // as the indices take them, three per triangle
        glm::ivec4 scissor;
        glm::vec4 params;
        glm::mat4 transform;
    };
    struct Pass {
        engine::RenderTargetId target;
        bool clear;
        glm::ivec4 viewport;
    };

    engine::TextureId CreateTexture(const engine::TextureDesc& desc) override {
        created.push_back(desc.format);
        return null.CreateTexture(desc);
    }
    void UpdateTexture(engine::TextureId t, int x, int y, int w, int h, const void* p) override {
        ++updates;
        null.UpdateTexture(t, x, y, w, h, p);
    }
    void DestroyTexture(engine::TextureId t) override { null.DestroyTexture(t); }
    glm::ivec2 TextureSize(engine::TextureId t) const override { return null.TextureSize(t); }
    engine::RenderTargetId CreateRenderTarget(int w, int h) override { return null.CreateRenderTarget(w, h); }
    engine::TextureId RenderTargetTexture(engine::RenderTargetId t) const override { return null.RenderTargetTexture(t); }
    void DestroyRenderTarget(engine::RenderTargetId t) override { null.DestroyRenderTarget(t); }
    glm::ivec2 ScreenSize() const override { return null.ScreenSize(); }
    void BeginPass(const engine::PassDesc& pass) override {
        passes.push_back({pass.target, pass.clear, pass.viewport});
        null.BeginPass(pass);
    }
    void Draw(const engine::DrawCall& call) override {
        DrawRecord d{null.currentTarget(), call.pipeline, call.texture, {}, call.scissor, call.params, call.transform};
        for (int i = 0; i < (call.indices ? call.indexCount : call.vertexCount); ++i)
            d.vertices.push_back(call.vertices[call.indices ? call.indices[i] : i]);
        draws.push_back(std::move(d));
        null.Draw(call);
    }
    void EndPass() override { null.EndPass(); }
    // Row r of the screen (bottom first) is filled with the byte r.
    bool ReadScreenRGB(int x, int y, int width, int height, std::uint8_t* out) override {
        reads.push_back({x, y, width, height});
        for (int r = 0; r < height; ++r)
            for (int i = 0; i < width * 3; ++i)
                out[static_cast<std::size_t>(r * width * 3 + i)] = static_cast<std::uint8_t>(y + r);
        return true;
    }
    using engine::RenderDevice::ReadScreenRGB;
    void Finish() override {}

    // Draws into the screen (target 0) since `from`.
    std::vector<const DrawRecord*> ScreenDraws(std::size_t from = 0) const {
        std::vector<const DrawRecord*> out;
        for (std::size_t i = from; i < draws.size(); ++i)
            if (!draws[i].target) out.push_back(&draws[i]);
        return out;
    }
    void Clear() {
        draws.clear();
        passes.clear();
    }

    engine::NullRenderDevice null;
    std::vector<DrawRecord> draws;
    std::vector<Pass> passes;
    std::vector<glm::ivec4> reads;  // the rectangles read from the screen
    std::vector<engine::TextureFormat> created;
    int updates = 0;
};

}  // namespace test_support
