#include "engine/render/gl/gl_shaders.h"

namespace engine::gl_shaders {

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPosition, 1.0);
}
)";

namespace {

const char* const kTextured = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// The outline is the glyph's coverage dilated by uParams.x texels: the largest coverage found on
// two rings (the full radius and half of it) of sixteen directions, so thin strokes are not
// stepped over. The glyph is drawn over its outline.
const char* const kText = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uParams;
uniform vec4 uParams2;
out vec4 fragColor;
const vec2 kRing[16] = vec2[](
    vec2(1.0, 0.0), vec2(0.9239, 0.3827), vec2(0.7071, 0.7071), vec2(0.3827, 0.9239),
    vec2(0.0, 1.0), vec2(-0.3827, 0.9239), vec2(-0.7071, 0.7071), vec2(-0.9239, 0.3827),
    vec2(-1.0, 0.0), vec2(-0.9239, -0.3827), vec2(-0.7071, -0.7071), vec2(-0.3827, -0.9239),
    vec2(0.0, -1.0), vec2(0.3827, -0.9239), vec2(0.7071, -0.7071), vec2(0.9239, -0.3827));
void main() {
    float coverage = texture(uTexture, vUv).r;
    vec4 fill = vColor * coverage;
    if (uParams.x <= 0.0) {
        fragColor = fill;
        return;
    }
    vec2 step = uParams.x / vec2(textureSize(uTexture, 0));
    float outline = coverage;
    for (int i = 0; i < 16; ++i) {
        outline = max(outline, texture(uTexture, vUv + kRing[i] * step).r);
        outline = max(outline, texture(uTexture, vUv + kRing[i] * step * 0.5).r);
    }
    fragColor = fill + uParams2 * outline * (1.0 - fill.a);
}
)";

// Nine binomial taps read as five: each pair of outer taps is one linear-filtered sample placed
// between them at the ratio of their weights.
const char* const kBlur = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uParams;
out vec4 fragColor;
void main() {
    vec2 near = uParams.xy * 1.3846153846;
    vec2 far = uParams.xy * 3.2307692308;
    vec4 sum = texture(uTexture, vUv) * 0.2270270270;
    sum += (texture(uTexture, vUv + near) + texture(uTexture, vUv - near)) * 0.3162162162;
    sum += (texture(uTexture, vUv + far) + texture(uTexture, vUv - far)) * 0.0702702703;
    fragColor = sum;
}
)";

const char* const kCopy = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv);
}
)";

}  // namespace

const char* Fragment(Pipeline pipeline) {
    switch (pipeline) {
        case Pipeline::Textured: return kTextured;
        case Pipeline::Text: return kText;
        case Pipeline::Blur: return kBlur;
        case Pipeline::Copy: return kCopy;
    }
    return kCopy;
}

const char* Name(Pipeline pipeline) {
    switch (pipeline) {
        case Pipeline::Textured: return "Textured";
        case Pipeline::Text: return "Text";
        case Pipeline::Blur: return "Blur";
        case Pipeline::Copy: return "Copy";
    }
    return "?";
}

}  // namespace engine::gl_shaders
