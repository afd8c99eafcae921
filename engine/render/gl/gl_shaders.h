// The GLSL 3.30 sources of the device's four pipelines; every pipeline shares one vertex shader.
#pragma once

#include "engine/render/render_device.h"

namespace engine::gl_shaders {

extern const char* const kVertex;
// The fragment shader of a pipeline.
const char* Fragment(Pipeline pipeline);
const char* Name(Pipeline pipeline);

}  // namespace engine::gl_shaders
