// What the game reports about itself as it plays, for the headless trace. Nothing is reported
// unless a sink is installed; reporting never changes what the game does.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

namespace game {

class GameTraceSink {
public:
    virtual ~GameTraceSink() = default;
    virtual void Score(int value, int points) = 0;
    virtual void Popup(std::string_view text, glm::vec4 color) = 0;
    virtual void Stones(int count) = 0;
    virtual void Stars(int count) = 0;
    virtual void TimerText(std::string_view text) = 0;
    virtual void RoundStart(int mode) = 0;
    virtual void RoundResult(int mode, int score) = 0;
    virtual void RoundStop(int mode, int score) = 0;
    virtual void Spawning(bool on) = 0;
    virtual void Shot(glm::vec3 impulse, float drag) = 0;
    virtual void TargetCreated(std::string_view entry, std::string_view move, int monster, bool star, glm::vec2 from,
                               glm::vec2 to) = 0;
    virtual void BonusPlaced(std::string_view type, glm::vec2 pos) = 0;
    virtual void Panel(std::string_view name, bool active) = 0;
    virtual void File(std::string_view relativePath) = 0;
};

// The sink hangs off the active scene's session (`session.SetObserver<GameTraceSink>(&sink)`);
// `GameTrace::sink` reads it like a pointer: `if (GameTrace::sink) GameTrace::sink->Score(...)`.
struct GameTrace {
    struct SinkRef {
        GameTraceSink* get() const;
        GameTraceSink* operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }
    };
    static constexpr SinkRef sink{};
};

}  // namespace game
