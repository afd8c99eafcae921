// The window's place remembered across launches: size, position and fullscreen choice in a
// small text file under $XDG_STATE_HOME/tarvonix, and where a window goes on the displays there
// are now. Knows nothing of SDL, so all of it is plain functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace platform {

// A rectangle in the desktop's coordinates (window points, y down).
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// The windowed rectangle (kept while fullscreen, to return to) and whether fullscreen was on.
struct WindowState {
    WindowRect rect;
    bool fullscreen = false;
    bool operator==(const WindowState&) const = default;
};

// Sides a window may have; a remembered size outside them is damage, not a choice.
inline constexpr int kMinWindowSide = 120;
inline constexpr int kMaxWindowSide = 16384;

// "version=1\nx=..\ny=..\nwidth=..\nheight=..\nfullscreen=0|1\n". Parse accepts exactly those
// keys, each once, in any order; anything else (a missing or unknown key, a value that is not a
// number or is out of range, a file over 1 KiB) is damage and gives nothing.
std::string FormatWindowState(const WindowState& state);
std::optional<WindowState> ParseWindowState(std::string_view text);

// $XDG_STATE_HOME/tarvonix/window.state (when it is absolute), else
// ~/.local/state/tarvonix/window.state; empty when neither variable says where.
std::string DefaultWindowStatePath();

// Through a platform::Folder, so a symlink in the folder is never followed. Missing (or no folder
// yet): nothing, silently. Damaged, a symlink, not a regular file, over 1 KiB or unreadable:
// nothing, and one log line naming the file.
std::optional<WindowState> LoadWindowState(const std::string& path);
// Creates the folder (0700) and replaces the file atomically (a symlink at the name is replaced,
// its target untouched); a failure is logged and returned.
bool SaveWindowState(const std::string& path, const WindowState& state);

// Portrait 9:16, as tall as fits in a display's usable area with room for a title bar, never
// wider than the area.
glm::ivec2 DefaultWindowSize(const WindowRect& usable);

// Where the window opens. size: the size asked for on the command line (0: none). With a
// remembered state whose title bar is still on one of the displays, its place is kept (its size
// too, unless one was asked for, shrunk to fit that display); otherwise the window is centred on
// the first display at the asked or default size. No display: the asked or a 540 × 960 size at 0, 0.
WindowRect PlaceWindow(const std::optional<WindowState>& remembered, std::span<const WindowRect> usableAreas,
                       glm::ivec2 size);

}  // namespace platform
