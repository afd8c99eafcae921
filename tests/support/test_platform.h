// The app's platform as tests need it: a memory preference store, the assets folder (or a
// scratch folder), a manual clock, null analytics and a main-loop queue (drained at the start of
// each frame) installed for the engine, a session (the screen, the cameras, the observers), and
// one active scene on it that can be replaced to play the next launch on the same store. Online
// services are left out; a test installs its doubles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "platform/analytics/analytics.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/loop/main_loop_queue.h"
#include "platform/prefs/pref_store.h"

namespace test_support {

// 2026-01-01 00:00:00, local: a fixed instant, so seeds and dates repeat between runs.
std::int64_t DefaultTicks();

class TestPlatform {
public:
    explicit TestPlatform(std::string resourcesRoot = TARVONIX_ASSETS_DIR);
    ~TestPlatform();
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;

    engine::Scene& scene() { return *scene_; }
    // Ends the current scene without quitting hooks, as a killed app would, and makes a fresh
    // one active: the next launch reads the same store.
    engine::Scene& Relaunch();

    platform::MemoryPrefStore prefs;
    platform::Resources resources;
    platform::ManualClock clock{DefaultTicks()};
    platform::NullAnalytics analytics;
    platform::MainLoopQueue mainLoop;  // outlives every scene and the services a test adds after it
    engine::PlatformServices services;
    engine::Session session;

private:
    void MakeScene();

    std::unique_ptr<engine::Scene> scene_;
};

// The session of the active scene (recorders install themselves there).
engine::Session& ActiveSession();

// What the preference store was told, in order: one entry per write and per flush.
class PrefRecorder final : public platform::PrefObserver {
public:
    struct Entry {
        std::string key;  // empty for a flush
        std::optional<platform::PrefValue> value;
    };

    explicit PrefRecorder(platform::PrefStore& store) : store_(store) { store_.SetObserver(this); }
    ~PrefRecorder() override { store_.SetObserver(nullptr); }
    PrefRecorder(const PrefRecorder&) = delete;
    PrefRecorder& operator=(const PrefRecorder&) = delete;

    void OnPrefSet(std::string_view key, const platform::PrefValue& value) override {
        entries.push_back({std::string(key), value});
    }
    void OnPrefFlush() override { entries.push_back({{}, std::nullopt}); }

    int Writes(std::string_view key) const;
    int Flushes() const;
    // Keys written, in order, without flushes.
    std::vector<std::string> WrittenKeys() const;
    // Whether a flush came after the last write.
    bool FlushedAfterLastWrite() const;
    void Clear() { entries.clear(); }

    std::vector<Entry> entries;

private:
    platform::PrefStore& store_;
};

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file at a path relative to the directory, making its folders.
    void Write(std::string_view relativePath, std::string_view content) const;

private:
    std::string path_;
};

// Which per-frame hooks a JournalProbe writes down (all of them are counted).
enum class FrameHooks {
    None,
    UpdateOnly,  // Update and LateUpdate, not the FixedUpdate of each physics step
    All,
};

// A component that writes "<label>.<Hook>" to a journal for each hook it gets, and runs an
// optional action of the test in some of them.
class JournalProbe : public engine::Component {
public:
    using Action = std::function<void(JournalProbe&)>;
    JournalProbe(std::vector<std::string>& journal, std::string label, FrameHooks frameHooks = FrameHooks::UpdateOnly)
        : journal_(journal), label_(std::move(label)), frameHooks_(frameHooks) {}

    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", onStart); }
    void FixedUpdate() override {
        ++fixedUpdates;
        NoteFrame("FixedUpdate", onFixedUpdate, frameHooks_ == FrameHooks::All);
    }
    void Update() override {
        ++updates;
        NoteFrame("Update", onUpdate, frameHooks_ != FrameHooks::None);
    }
    void LateUpdate() override {
        ++lateUpdates;
        NoteFrame("LateUpdate", onLateUpdate, frameHooks_ != FrameHooks::None);
    }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnApplicationQuit() override { Note("OnApplicationQuit", nullptr); }
    void OnDestroy() override { Note("OnDestroy", nullptr); }

    const std::string& label() const { return label_; }
    void Write(const std::string& text) { journal_.push_back(label_ + "." + text); }

    Action onAwake, onEnable, onStart, onFixedUpdate, onUpdate, onLateUpdate, onDisable;
    int fixedUpdates = 0;
    int updates = 0;
    int lateUpdates = 0;

private:
    void Note(const char* hook, const Action& action) {
        journal_.push_back(label_ + "." + hook);
        if (action) action(*this);
    }
    void NoteFrame(const char* hook, const Action& action, bool write) {
        if (write) journal_.push_back(label_ + "." + hook);
        if (action) action(*this);
    }

    std::vector<std::string>& journal_;
    std::string label_;
    FrameHooks frameHooks_;
};

// The lines of a capture at one level.
std::vector<std::string> LinesAt(const platform::ScopedLogCapture& capture, platform::LogLevel level);

}  // namespace test_support
