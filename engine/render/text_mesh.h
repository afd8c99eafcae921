// Text placed in the world (score pop-ups): the string, its colour and size.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {

class TextMesh : public Component {
public:
    // Re-laid out by the renderer only when the text changes.
    void SetText(std::string_view value) {
        if (text_ != value) {
            text_.assign(value);
            ++version_;
        }
    }
    const std::string& text() const { return text_; }
    unsigned version() const { return version_; }

    glm::vec4 color{1.0f};
    float characterSize = 0.1f;
    int fontSize = 64;

private:
    std::string text_;
    unsigned version_ = 0;
};

}  // namespace engine
