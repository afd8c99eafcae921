// A string that counts its changes, so the renderer lays text out again only when it changed.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class TextContent {
public:
    void SetText(std::string_view value) {
        if (text_ != value) {
            text_.assign(value);
            ++version_;
        }
    }
    const std::string& text() const { return text_; }
    unsigned version() const { return version_; }

private:
    std::string text_;
    unsigned version_ = 0;
};

}  // namespace engine
