// The window's URL opener as the game's platform service: SDL hands the address to the desktop's
// browser (it refuses anything but a plain http or https address).
#pragma once

#include "platform/os/sdl/sdl_window.h"
#include "platform/os/url_opener.h"

namespace platform {

class SdlUrlOpener final : public UrlOpener {
public:
    explicit SdlUrlOpener(const SdlWindow& window) : window_(window) {}
    bool OpenUrl(std::string_view url) override { return window_.OpenUrl(url); }

private:
    const SdlWindow& window_;
};

}  // namespace platform
