/*
 * Installs in-memory and null services into the process-wide engine Application for the life of a
 * TestPlatform, and gives tests helpers over recorded preferences, log lines and scratch files.
 * The services go in before the first scene is made, and the destructor ends the scene before it
 * takes them out. Since the installation is global, one platform is in force at a time.
 */
#include "tests/support/test_platform.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace test_support {

std::int64_t DefaultTicks() { return platform::TicksFromCivil(2026, 1, 1, 0, 0, 0); }

TestPlatform::TestPlatform(std::string resourcesRoot) : resources(std::move(resourcesRoot)) {
    services.prefs = &prefs;
    services.resources = &resources;
    services.clock = &clock;
    services.analytics = &analytics;
    services.mainLoop = &mainLoop;
    services.builtResourcesDir = TARVONIX_BUILT_RESOURCES_DIR;
    services.settledLoads = true;
    services.dataDir = "/nonexistent/tarvonix-test-data";  // nothing here may write files
    engine::Application::Install(&services);
    engine::Application::ResetQuit();
    MakeScene();
}

void TestPlatform::MakeScene() {
    scene_ = std::make_unique<engine::Scene>(session);
    scene_->onFrameStart = [this] { mainLoop.Drain(); };
    engine::Application::SetActiveScene(scene_.get());
}

TestPlatform::~TestPlatform() {
    scene_.reset();  // clears the active scene as it goes
    engine::Application::SetActiveScene(nullptr);
    engine::Application::Install(nullptr);
    engine::Application::ResetQuit();
}

engine::Scene& TestPlatform::Relaunch() {
    // Ending the old scene first matters: the assignment in MakeScene would build the new one on
    // the shared session while the old still lived.
    scene_.reset();
    MakeScene();
    return *scene_;
}

// Needs an active scene, since the pointer is used unchecked.
engine::Session& ActiveSession() { return engine::Application::activeScene()->session(); }

int PrefRecorder::Writes(std::string_view key) const {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.value && e.key == key; }));
}

int PrefRecorder::Flushes() const {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.value; }));
}

std::vector<std::string> PrefRecorder::WrittenKeys() const {
    std::vector<std::string> keys;
    for (const Entry& e : entries)
        if (e.value) keys.push_back(e.key);
    return keys;
}

bool PrefRecorder::FlushedAfterLastWrite() const {
    // Searches from the newest entry back, so the range tested next holds just what followed the
    // last write. Write, flush gives true; write, flush, write leaves the range empty and gives
    // false. With no write at all, any flush counts.
    auto lastWrite = std::find_if(entries.rbegin(), entries.rend(), [](const Entry& e) { return e.value.has_value(); });
    return std::any_of(entries.rbegin(), lastWrite, [](const Entry& e) { return !e.value; });
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvonix-test-XXXXXX").string();
    // mkdtemp fills in the X characters in place; on failure path_ stays empty, which the
    // destructor checks before removing anything.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing from the
    // destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(std::string_view relativePath, std::string_view content) const {
    const std::filesystem::path full = std::filesystem::path(path_) / relativePath;
    std::filesystem::create_directories(full.parent_path());
    // An existing file at that path is replaced, and binary mode keeps the bytes as given.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::vector<std::string> LinesAt(const platform::ScopedLogCapture& capture, platform::LogLevel level) {
    std::vector<std::string> out;
    for (const platform::LogLine& line : capture.lines)
        if (line.level == level) out.push_back(line.text);
    return out;
}

}  // namespace test_support
