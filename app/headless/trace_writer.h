// The headless trace's line format: one JSON object per line with the time ("t", seconds since
// launch as frames × dt), the frame ("f") and the kind, then the kind's fields. Numbers that
// are not whole are written with four decimals, so the same run gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <span>
#include <string>
#include <string_view>

namespace app::headless {

class TraceWriter {
public:
    // Takes each finished line, its line break included.
    using Output = std::function<void(std::string_view line)>;
    explicit TraceWriter(Output output) : output_(std::move(output)) { line_.reserve(512); }

    // The time stamp of the lines that follow.
    void SetFrame(std::uint64_t frame, double time) {
        frame_ = frame;
        time_ = time;
    }
    std::uint64_t frame() const { return frame_; }

    // A line is Begin(kind), fields in order, End().
    TraceWriter& Begin(std::string_view kind);
    TraceWriter& Int(std::string_view key, long long value);
    TraceWriter& Number(std::string_view key, double value);
    TraceWriter& Bool(std::string_view key, bool value);
    TraceWriter& String(std::string_view key, std::string_view value);
    TraceWriter& Vec(std::string_view key, std::span<const float> values);
    TraceWriter& Vec2(std::string_view key, glm::vec2 v) { return Vec(key, {&v.x, 2}); }
    TraceWriter& Vec3(std::string_view key, glm::vec3 v) { return Vec(key, {&v.x, 3}); }
    TraceWriter& Vec4(std::string_view key, glm::vec4 v) { return Vec(key, {&v.x, 4}); }
    // An already written JSON value (an object of parameters).
    TraceWriter& Raw(std::string_view key, std::string_view json);
    void End();

    // JSON helpers the callers use for nested values.
    static void AppendNumber(std::string& out, double value);
    static void AppendString(std::string& out, std::string_view value);

private:
    void Key(std::string_view key);

    Output output_;
    std::string line_;
    std::uint64_t frame_ = 0;
    double time_ = 0.0;
};

}  // namespace app::headless
