// Animation clips and controllers as data: JSON documents under animation/ in the assets, read
// and checked at start (the format is docs/animation.md), shared by every animator that plays them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator_controller.h"

namespace platform {
class Resources;
}

namespace engine {

struct Sprite;

// Bounds of a document; anything past them is refused, not cut.
inline constexpr std::size_t MAX_ANIMATION_FILE_BYTES = 256 * 1024;
inline constexpr int MAX_ANIMATION_NESTING = 16;
inline constexpr int MAX_CLIP_TRACKS = 64;
inline constexpr int MAX_TRACK_KEYS = 256;
inline constexpr float MAX_CLIP_SECONDS = 60.0f;
inline constexpr int MAX_CONTROLLER_STATES = 64;
inline constexpr int MAX_CONTROLLER_TRANSITIONS = 256;

// The game's picture at an asset path ("art/targets/monster_03.svg"); null when it has none.
using SpriteLookup = std::function<const Sprite*(std::string_view image)>;
// The clip of that name; null with the reason in `error` when it cannot be had.
using ClipLookup = std::function<const AnimationClip*(std::string_view name, std::string& error)>;

// Reads one clip document into `out` (its name is left as it was). False with one sentence in
// `error` that says where in the document the fault is; `out` is then unspecified. Never throws.
bool ReadAnimationClip(std::string_view json, const SpriteLookup& sprites, AnimationClip& out, std::string& error);
// The same for a controller; its states name clips, which `clips` hands out.
bool ReadAnimatorController(std::string_view json, const ClipLookup& clips, AnimatorController& out,
                            std::string& error);

// Every clip and controller of the game by name, read on first request from
// animation/clips/<name>.json and animation/controllers/<name>.json and kept at a stable address
// for the library's life. A file that is missing or wrong yields an empty stand-in (a clip of
// length 0 that drives nothing, a controller without states) and one line in failures(), so the
// scene can still be built and the app can refuse to start with that line; a controller whose
// clip is wrong plays the clip's stand-in and adds no line of its own.
class AnimationLibrary {
public:
    // Without resources every request is a failure.
    AnimationLibrary(const platform::Resources* resources, SpriteLookup sprites);
    ~AnimationLibrary();
    AnimationLibrary(const AnimationLibrary&) = delete;
    AnimationLibrary& operator=(const AnimationLibrary&) = delete;

    static std::string ClipPath(std::string_view name);
    static std::string ControllerPath(std::string_view name);

    const AnimationClip& Clip(std::string_view name);
    const AnimatorController& Controller(std::string_view name);

    // "<path>: <what is wrong>", one per file that could not be used, in the order they were asked for.
    const std::vector<std::string>& failures() const { return failures_; }

private:
    const AnimationClip* FindClip(std::string_view name, std::string& error);
    // The one place the documents are read from: the assets through the resources.
    bool ReadDocument(const std::string& path, std::string& text, std::string& error) const;

    const platform::Resources* resources_;
    SpriteLookup sprites_;
    std::map<std::string, std::unique_ptr<AnimationClip>, std::less<>> clips_;
    std::map<std::string, std::unique_ptr<AnimatorController>, std::less<>> controllers_;
    std::vector<std::string> failures_;
};

}  // namespace engine
