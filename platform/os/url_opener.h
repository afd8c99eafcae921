// Opening a web page in the user's browser. The app installs the window's opener (SDL's, which
// takes only plain http and https addresses, never through a shell); tests install the recording
// double and read what the game asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the address was handed to the browser.
    virtual bool OpenUrl(std::string_view url) = 0;
};

// Whether a page may be opened for the player: https, or plain http, with a host, no spaces or
// control characters, at most 2048 bytes.
bool IsWebPageUrl(std::string_view url);

// Keeps every address it is asked to open; `succeed` false makes it refuse them all.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool OpenUrl(std::string_view url) override {
        opened.emplace_back(url);
        return succeed;
    }
    std::vector<std::string> opened;
    bool succeed = true;
};

}  // namespace platform
