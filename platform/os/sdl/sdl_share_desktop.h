// The share sheet's desktop in a window: SDL's clipboard for the text, SDL's URL opener (which
// starts the file manager itself, no shell) for the folder.
#pragma once

#include "platform/os/sdl/sdl_window.h"
#include "platform/share/share_sheet.h"

namespace platform {

class SdlShareDesktop final : public ShareDesktop {
public:
    explicit SdlShareDesktop(const SdlWindow& window) : window_(window) {}
    bool SetClipboardText(std::string_view text) override { return window_.SetClipboardText(text); }
    bool OpenFolder(std::string_view folderUri) override { return window_.OpenFolderUri(folderUri); }

private:
    const SdlWindow& window_;
};

}  // namespace platform
