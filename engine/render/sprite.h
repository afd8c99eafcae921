// Pictures and textures as the scene refers to them: a name, the image asset it is drawn
// from, and its size. The GL backend loads the image; the null backend only reads the size.
#pragma once

#include <glm/glm.hpp>
#include <string>

namespace engine {

struct Texture {
    std::string name;
    std::string image;  // asset path of the source picture (an SVG under assets/)
    int width = 1;
    int height = 1;
};

struct Sprite {
    std::string name;
    std::string image;
    glm::vec2 size{1.0f, 1.0f};  // world units at scale 1
    glm::vec2 pivot{0.5f, 0.5f};
};

}  // namespace engine
