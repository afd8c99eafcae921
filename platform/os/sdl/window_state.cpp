/*
 * Keeps the window's rectangle and fullscreen flag as short key=value text and works out where a
 * window should open. LoadWindowState reads the file and hands its bytes to ParseWindowState; the
 * result, or nothing, is what PlaceWindow takes as remembered. SaveWindowState goes the other way,
 * through FormatWindowState and an atomic write. No state is held between calls, and a load that
 * fails yields nothing, which PlaceWindow answers with a centred window when there is a display.
 */
#include "platform/os/sdl/window_state.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/files/files.h"
#include "platform/files/folder.h"
#include "platform/log/log.h"

namespace platform {

namespace {

// Limits both the read and the parse; text from FormatWindowState stays under 100 bytes even with
// the widest 32-bit numbers.
constexpr std::size_t kMaxStateBytes = 1024;

// Room kept above a default window for the window manager's title bar, and the strip of a
// remembered window that must still be on a display for it to be reachable.
constexpr int kTitleBarAllowance = 48;
constexpr int kGrabStrip = 32;
constexpr glm::ivec2 kFallbackSize{540, 960};

// The whole text must be one number: "12px" stops at the p and fails, as do a leading space, a
// plus sign and a value too big for int. out can be changed even on failure.
bool ParseInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Edges that only touch do not overlap: a window at x = 1920 is off a display covering 0 to 1919.
bool Overlaps(const WindowRect& a, const WindowRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A window larger than the area keeps its top-left corner on it, so its title bar can be reached.
WindowRect Centred(const WindowRect& area, glm::ivec2 size) {
    return {area.x + std::max(0, (area.width - size.x) / 2), area.y + std::max(0, (area.height - size.y) / 2), size.x,
            size.y};
}

}  // namespace

std::string FormatWindowState(const WindowState& state) {
    return "version=1\nx=" + std::to_string(state.rect.x) + "\ny=" + std::to_string(state.rect.y) +
           "\nwidth=" + std::to_string(state.rect.width) + "\nheight=" + std::to_string(state.rect.height) +
           "\nfullscreen=" + (state.fullscreen ? "1" : "0") + "\n";
}

std::optional<WindowState> ParseWindowState(std::string_view text) {
    if (text.size() > kMaxStateBytes) return std::nullopt;
    // A key's index here is also its index in values and seen, and matches the order the names are
    // unpacked in below.
    constexpr std::string_view kKeys[] = {"version", "x", "y", "width", "height", "fullscreen"};
    int values[6] = {};
    bool seen[6] = {};
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq);
        const auto* it = std::find(std::begin(kKeys), std::end(kKeys), key);
        if (it == std::end(kKeys)) return std::nullopt;
        const auto i = static_cast<std::size_t>(it - std::begin(kKeys));
        if (seen[i] || !ParseInt(line.substr(eq + 1), values[i])) return std::nullopt;
        seen[i] = true;
    }
    // Without this a missing key would pass as the 0 its value starts with.
    if (!std::all_of(std::begin(seen), std::end(seen), [](bool b) { return b; })) return std::nullopt;
    const auto [version, x, y, width, height, fullscreen] = values;
    const auto side = [](int v) { return v >= kMinWindowSide && v <= kMaxWindowSide; };
    // Negative places are valid, since a display may lie left of or above the first one.
    const auto coordinate = [](int v) { return v >= -kMaxWindowSide && v <= 2 * kMaxWindowSide; };
    if (version != 1 || !side(width) || !side(height) || !coordinate(x) || !coordinate(y) ||
        (fullscreen != 0 && fullscreen != 1)) {
        return std::nullopt;
    }
    return WindowState{{x, y, width, height}, fullscreen == 1};
}

std::string DefaultWindowStatePath() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return JoinPath(JoinPath(xdg, "tarvonix"), "window.state");
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return JoinPath(JoinPath(home, ".local/state/tarvonix"), "window.state");
    return {};
}

namespace {

// The folder and the plain name of a state path.
std::pair<std::string, std::string> Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    // "/state" has its slash at 0; cutting there would leave an empty folder name instead of "/".
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::optional<WindowState> LoadWindowState(const std::string& path) {
    const auto [dir, name] = Split(path);
    std::string error;
    const std::unique_ptr<Folder> folder = Folder::Open(dir, false, &error);
    if (!folder) return std::nullopt;  // no folder yet: the first launch
    const FolderRead read = folder->Read(name, kMaxStateBytes);
    std::optional<WindowState> state;
    switch (read.status) {
        case FolderRead::Status::Missing: return std::nullopt;
        case FolderRead::Status::Error:
            Log::Warning("The window state " + path + " cannot be read (" + read.error +
                         "); the window opens at its default place");
            return std::nullopt;
        case FolderRead::Status::Ok:
            state = ParseWindowState(std::string_view(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size()));
            break;
        case FolderRead::Status::NotRegular:
        // state stays empty, so these share the warning for damaged text below.
        case FolderRead::Status::TooLarge: break;
    }
    if (!state) Log::Warning("The window state " + path + " is damaged; the window opens at its default place");
    return state;
}

bool SaveWindowState(const std::string& path, const WindowState& state) {
    const auto [dir, name] = Split(path);
    std::string error;
    const std::unique_ptr<Folder> folder = Folder::Open(dir, true, &error);
    const std::string text = FormatWindowState(state);
    // error comes from whichever step failed: a folder that did not open skips the write.
    if (!folder || !folder->WriteAtomic(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                        &error)) {
        Log::Warning("The window state cannot be kept in " + path + ": " + error);
        return false;
    }
    return true;
}

// With 1920 × 1080 usable, height is 1080 - 48 = 1032 and width 1032 * 9 / 16 = 580. In an area
// 400 wide, 580 is too much, so width becomes 400 and height 711. The lower bound of 213 keeps a
// tiny area from giving a zero or negative height.
glm::ivec2 DefaultWindowSize(const WindowRect& usable) {
    int height = std::max(usable.height - kTitleBarAllowance, kMinWindowSide * 16 / 9);
    int width = height * 9 / 16;
    if (width > usable.width) {
        width = std::max(usable.width, kMinWindowSide);
        height = width * 16 / 9;
    }
    return {width, height};
}

WindowRect PlaceWindow(const std::optional<WindowState>& remembered, std::span<const WindowRect> usableAreas,
                       glm::ivec2 size) {
    const bool asked = size.x > 0 && size.y > 0;
    if (usableAreas.empty()) {
        const glm::ivec2 s = asked ? size : kFallbackSize;
        return {0, 0, s.x, s.y};
    }
    if (remembered) {
        const WindowRect& r = remembered->rect;
        // Only the top 32 rows count: with one display 1080 high, starting at 0, a window at y =
        // 1060 keeps its place, while one at y = 1080 is centred anew.
        const WindowRect grab{r.x, r.y, r.width, kGrabStrip};
        for (const WindowRect& area : usableAreas) {
            if (!Overlaps(grab, area)) continue;
            // An asked size is taken as it is, not shrunk to the area.
            if (asked) return {r.x, r.y, size.x, size.y};
            return {r.x, r.y, std::min(r.width, area.width), std::min(r.height, area.height)};
        }
    }
    return Centred(usableAreas.front(), asked ? size : DefaultWindowSize(usableAreas.front()));
}

}  // namespace platform
