/*
 * Runs the three sounds subcommands, each of which loads the whole sound bank first and returns a
 * process exit status, 0 or 1. Results go to stdout and complaints to stderr, so the output can be
 * piped. Export and measure only read the clips' samples; play also opens the audio device and
 * keeps it running by polling until each clip ends. All three name a clip the same way, so a name
 * printed by one can be given to another.
 */
#include "app/sound_tools.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/app_platform.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/openal/openal_audio_backend.h"
#include "engine/audio/synth/sound_measure.h"
#include "engine/audio/wav_file.h"
#include "game/scene/sound_bank.h"
#include "platform/files/files.h"
#include "platform/log/log.h"

namespace app {

namespace {

// Prints the reason itself and returns null, so callers only have to return 1.
std::unique_ptr<game::SoundBank> LoadBank() {
    std::string error;
    auto bank = game::SoundBank::Load(platform::Resources(AssetsDir()), &error);
    if (!bank) std::fprintf(stderr, "tarvonix: %s\n", error.c_str());
    return bank;
}

// The list and the index joined: index 6 of the list monster is monster_6.
std::string FileName(const game::SoundBank::Entry& e) {
    return std::string(e.list) + "_" + std::to_string(e.index);
}

}  // namespace

int ExportSounds(const std::string& dir) {
    ::mkdir(dir.c_str(), 0755);
    // The result of mkdir is not looked at, since it also fails when the folder already exists;
    // stat decides whether there is a folder to write to. Only the last part of the path is
    // created, so its parent must exist.
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "tarvonix: cannot make the folder %s\n", dir.c_str());
        return 1;
    }
    auto bank = LoadBank();
    if (!bank) return 1;
    for (const game::SoundBank::Entry& e : bank->entries()) {
        const std::string path = platform::JoinPath(dir, FileName(e) + ".wav");
        std::string error;
        // The first failure ends the export, and the clips written before it stay in the folder.
        if (!platform::WriteFileAtomic(path, engine::EncodeWav16(*e.clip), &error)) {
            std::fprintf(stderr, "tarvonix: cannot write %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    std::printf("%zu clips written to %s\n", bank->entries().size(), dir.c_str());
    return 0;
}

int MeasureSounds(const std::string& only) {
    auto bank = LoadBank();
    if (!bank) return 1;
    // With a name, one clip is shown in detail and the function returns from inside the loop;
    // falling out of the loop means nothing matched. A list's name alone does not match here,
    // unlike in PlaySounds.
    if (!only.empty()) {
        for (const game::SoundBank::Entry& e : bank->entries()) {
            if (FileName(e) != only) continue;
            const auto& s = e.clip->samples();
            std::printf("%s: level every 20 ms (dBFS)\n", only.c_str());
            const std::vector<float> levels = engine::synth::LevelsOverTime(s, e.clip->sampleRate(), 0.02f);
            for (std::size_t i = 0; i < levels.size(); ++i) {
                // One mark for every 1.5 dB above -60: -30 dB draws 20 marks and 0 dB draws 40.
                // Quieter levels would give a negative count, which would turn into a huge length
                // as a size_t, hence the max.
                const int bar = std::max(0, static_cast<int>((levels[i] + 60.0f) / 1.5f));
                std::printf("%5.2f %6.1f %s\n", 0.02 * static_cast<double>(i), levels[i], std::string(static_cast<std::size_t>(bar), '#').c_str());
            }
            std::printf("energy by octave (Hz: %%)\n");
            const std::vector<float> shares = engine::synth::OctaveShares(s, e.clip->sampleRate());
            // The label doubles with each band: 62.5, 125, 250 and so on. A share of 0.25 prints
            // as 25.0 with 15 marks.
            for (std::size_t b = 0; b < shares.size(); ++b)
                std::printf("%6.0f %5.1f %s\n", 62.5 * std::pow(2.0, static_cast<double>(b)), 100.0 * shares[b],
                            std::string(static_cast<std::size_t>(shares[b] * 60.0f), '#').c_str());
            return 0;
        }
        std::fprintf(stderr, "tarvonix: no clip is named %s\n", only.c_str());
        return 1;
    }
    // The column widths here match those of the row format below; change them together.
    std::printf("%-18s %-7s %4s %6s %6s %6s %6s %5s %5s %6s %6s %7s %5s %5s\n", "clip", "family", "loop", "sec", "peak",
                "loud", "k-wtd", "rise", "fall", "seam", "seamdB", "centre", "low%", "high%");
    double seconds = 0;
    for (const game::SoundBank::Entry& e : bank->entries()) {
        const engine::synth::SoundMeasure m = engine::synth::Measure(e.clip->samples(), e.clip->sampleRate());
        seconds += m.seconds;
        std::printf("%-18s %-7s %4s %6.3f %6.1f %6.1f %6.1f %5.2f %5.2f %6.2f %6.1f %7.0f %5.1f %5.1f\n", FileName(e).c_str(),
                    e.family.c_str(), e.loop ? "yes" : "no", m.seconds, m.peakDb, m.loudnessDb, m.weightedDb, m.startRise, m.endFall,
                    m.seamJump, m.seamLevelDb, m.centroidHz, 100.0 * m.lowShare, 100.0 * m.highShare);
    }
    std::printf("%zu clips, %.1f s of sound, rendered in %.0f ms\n", bank->entries().size(), seconds,
                bank->renderSeconds() * 1000.0);
    return 0;
}

int PlaySounds(const std::vector<std::string>& names) {
    // The sink lives on this stack frame, so each way out after Attach has to detach it first. It
    // is attached before the bank loads so that messages from loading are shown too.
    platform::StderrSink sink;
    platform::Log::Attach(&sink);
    auto bank = LoadBank();
    if (!bank) {
        platform::Log::Detach(&sink);
        return 1;
    }
    int status = 0;
    {
        // The inner block destroys the device before the sink is detached, so anything logged
        // while it closes is still printed.
        engine::OpenAlAudioBackend device;
        // One voice serves all the clips, which is why they play one after another.
        const engine::VoiceId voice = device.CreateVoice();
        for (const std::string& name : names) {
            bool found = false;
            for (const game::SoundBank::Entry& e : bank->entries()) {
                // A list's name matches each of its entries, so the whole list plays in the bank's
                // order.
                if (name != e.list && name != FileName(e)) continue;
                found = true;
                std::printf("%s (%.2f s)\n", FileName(e).c_str(), e.clip->length());
                // Without the flush a piped stdout could show the name only long after the clip
                // was heard.
                std::fflush(stdout);
                device.SetBuffer(voice, e.clip);
                device.SetLooping(voice, e.loop);
                device.Play(voice);
                // A loop goes round twice; a one-shot plays until the device says it ended.
                const auto began = std::chrono::steady_clock::now();
                auto last = began;
                const double loopFor = 2.0 * e.clip->length();
                // The device is updated with the time that really passed, since a sleep may last
                // longer than asked. A loop would never end by itself: one of 1.5 s is stopped at
                // the first wake-up after 3 s, and the state then ends this while.
                while (device.GetState(voice) == engine::VoiceState::Playing) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    const auto now = std::chrono::steady_clock::now();
                    device.Update(std::chrono::duration<float>(now - last).count());
                    last = now;
                    if (e.loop && std::chrono::duration<double>(now - began).count() >= loopFor) device.Stop(voice);
                }
            }
            if (!found) {
                std::fprintf(stderr, "tarvonix: no clip or list is named %s\n", name.c_str());
                // An unknown name does not stop the names after it; it only makes the exit status
                // 1.
                status = 1;
            }
        }
        device.DestroyVoice(voice);
    }
    platform::Log::Detach(&sink);
    return status;
}

}  // namespace app
