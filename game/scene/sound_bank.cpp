/*
 * Reads one JSON definition for each list in a fixed table, checks them all, then renders their
 * clips on a few threads into storage the bank owns. Load goes from table row to parsed file to
 * slots to render jobs, and gives back a bank only when no file failed. WireSoundFX then copies
 * the addresses of the clips into SoundFX. Everything after Slots holds plain pointers, so the
 * bank must outlive its users and its vectors must not be resized again.
 */
#include "game/scene/sound_bank.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>
#include <optional>
#include <span>
#include <string>

#include "engine/audio/synth/sound_definition.h"
#include "engine/audio/synth/synth.h"
#include "platform/files/files.h"

namespace game {

namespace {

// How many clips each list must have: the lists the rules pick from at random take any number.
struct ListSpec {
    // The name is both the file's stem and the key Slots looks up. It views a string literal, so
    // the bank's entries can keep it without a copy.
    std::string_view name;
    int least;
    int most;
};

// Not unlimited: the synthesizer's own cap on the clips in one file.
constexpr int ANY = engine::synth::MAX_CLIPS_PER_FILE;

// This order is also the order of ListNames and of the bank's entries. Equal bounds mark lists
// stored in a single clip or a fixed array, where another count would not fit; a new row needs its
// own branch in Slots.
constexpr ListSpec LISTS[] = {
    {"rubber", 1, ANY},
    {"shot", 1, ANY},
    {"popup", 1, 1},
    {"miss", 1, ANY},
    {"hit", 1, ANY},
    {"centerHit", 1, 1},
    {"button", 1, 1},
    {"applause", 1, ANY},
    {"applauseCenter", SoundFX::APPLAUSE_CENTER_SOUNDS, SoundFX::APPLAUSE_CENTER_SOUNDS},
    {"monster", SoundFX::MONSTER_SOUNDS, SoundFX::MONSTER_SOUNDS},
    {"stars", 1, 1},
    {"spin", 1, 1},
    {"newItem", 1, 1},
    {"handle", 1, 1},
    {"select", 1, 1},
    {"bunny", 1, 1},
};

// Rendering at start shares the machine with nothing else yet; a few threads are plenty.
constexpr unsigned RENDER_THREADS = 4;

}  // namespace

// Where a list's clips go: a list the rules pick from takes as many as its file has, once, so
// that pointers into it stay good.
std::span<AudioClip> SoundBank::Slots(SoundBank& b, std::string_view n, std::size_t count) {
    // Resizing moves the clips, so it has to happen before the first pointer to one is taken. The
    // fixed arrays and single clips ignore count; the bounds in LISTS have already made it match.
    auto many = [count](std::vector<AudioClip>& v) {
        v.resize(count);
        return std::span<AudioClip>(v);
    };
    if (n == "rubber") return many(b.rubber);
    if (n == "shot") return many(b.shot);
    if (n == "miss") return many(b.miss);
    if (n == "hit") return many(b.hit);
    if (n == "applause") return many(b.applause);
    if (n == "applauseCenter") return b.applauseCenter;
    if (n == "monster") return b.monster;
    // "bunny" is reached by elimination, so the name must be one from LISTS.
    AudioClip* one = n == "popup"      ? &b.popup
                     : n == "centerHit" ? &b.centerHit
                     : n == "button"    ? &b.button
                     : n == "stars"     ? &b.stars
                     : n == "spin"      ? &b.spin
                     : n == "newItem"   ? &b.newItem
                     : n == "handle"    ? &b.handle
                     : n == "select"    ? &b.select
                                        : &b.bunny;
    // A span of one lets Load index a single clip as it does a list.
    return {one, 1};
}

namespace {

// Takes addresses inside the vector, which stay good until it is resized.
std::vector<const AudioClip*> Pointers(const std::vector<AudioClip>& clips) {
    std::vector<const AudioClip*> out;
    out.reserve(clips.size());
    for (const AudioClip& c : clips) out.push_back(&c);
    return out;
}

}  // namespace

const std::vector<std::string_view>& SoundBank::ListNames() {
    // Built on the first call and kept, so the returned reference stays good for later callers.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        for (const ListSpec& spec : LISTS) n.push_back(spec.name);
        return n;
    }();
    return names;
}

// The constructor is private, out of reach of std::make_unique, hence the plain new.
std::unique_ptr<SoundBank> SoundBank::Empty() { return std::unique_ptr<SoundBank>(new SoundBank()); }

std::unique_ptr<SoundBank> SoundBank::Load(const platform::Resources& resources, std::string* error) {
    const auto began = std::chrono::steady_clock::now();
    std::unique_ptr<SoundBank> bank(new SoundBank());
    // Every file is read and checked first, so a fault stops the start before anything is rendered.
    struct Job {
        // Points into the parsed files, as slot points into the bank; neither may move until the
        // threads are joined.
        const engine::synth::ClipDef* def;
        AudioClip* slot;
        std::string name;
    };
    std::vector<engine::synth::SoundFile> files;
    // Room for one file per list, so push_back does not reallocate and the definitions the jobs
    // point to stay put.
    files.reserve(std::size(LISTS));
    std::vector<Job> jobs;
    for (const ListSpec& spec : LISTS) {
        const std::string path = "sound/" + std::string(spec.name) + ".json";
        const std::optional<std::string> text = resources.LoadText(path);
        if (!text) {
            if (error) *error = "The sound definition " + path + " is missing from " + resources.root() + ".";
            return nullptr;
        }
        std::string why;
        std::optional<engine::synth::SoundFile> file = engine::synth::ParseSoundFile(*text, &why);
        if (!file) {
            if (error) *error = "The sound definition " + path + " is wrong: " + why + ".";
            return nullptr;
        }
        const int count = static_cast<int>(file->clips.size());
        // Both ends are allowed. Two clips in "popup" give "has 2 clips; the game needs 1", while
        // a list with a range prints both bounds.
        if (count < spec.least || count > spec.most) {
            if (error) {
                *error = "The sound definition " + path + " has " + std::to_string(count) + " clips; the game needs " +
                         (spec.least == spec.most ? std::to_string(spec.least)
                                                  : std::to_string(spec.least) + " to " + std::to_string(spec.most)) +
                         ".";
            }
            return nullptr;
        }
        files.push_back(std::move(*file));
        const engine::synth::SoundFile& kept = files.back();
        const std::span<AudioClip> slots = Slots(*bank, spec.name, static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const engine::synth::ClipDef& def = kept.clips[static_cast<std::size_t>(i)];
            AudioClip& slot = slots[static_cast<std::size_t>(i)];
            jobs.push_back({&def, &slot, std::string(spec.name) + "_" + std::to_string(i)});
            // Recorded in file order before the jobs are sorted. The clip pointer is already
            // final, though the clip behind it is filled later.
            bank->entries_.push_back({.list = spec.name, .index = i, .clip = &slot, .family = kept.family, .loop = def.loop});
        }
    }
    // Clips do not depend on each other: a few threads render them, longest first, and are all
    // joined before the bank is handed out.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.def->length > b.def->length; });
    // Each next++ hands out a different index, so no two threads write the same slot and no lock
    // is needed.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t j = next++; j < jobs.size(); j = next++)
            *jobs[j].slot = AudioClip(jobs[j].name, engine::synth::SAMPLE_RATE, 1, engine::synth::Render(*jobs[j].def));
    };
    // The calling thread is one of the four: with 8 cores, min(4, 8) - 1 = 3 helpers. An unknown
    // core count is reported as 0, raised to 1, and leaves no helpers.
    const unsigned helpers = std::min(RENDER_THREADS, std::max(1u, std::thread::hardware_concurrency())) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (unsigned t = 0; t < helpers; ++t) threads.emplace_back(work);
    work();
    // The helpers use jobs, files and next, which are locals here, so they must end before this
    // function returns. Joining also makes their clips visible to the caller.
    for (std::thread& t : threads) t.join();
    // The clock started before the first file was read, so reading and parsing count too.
    bank->renderSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return bank;
}

// Copies addresses, not sound. With an Empty() bank the lists come out empty, while the single
// clips are still non-null pointers to clips without samples.
void WireSoundFX(SoundFX& soundFX, const SoundBank& bank) {
    soundFX.rubberSound = Pointers(bank.rubber);
    soundFX.shotSound = Pointers(bank.shot);
    soundFX.popupSound = &bank.popup;
    soundFX.missSound = Pointers(bank.miss);
    soundFX.hitSound = Pointers(bank.hit);
    soundFX.centerHitSound = &bank.centerHit;
    soundFX.buttonSound = &bank.button;
    soundFX.applauseSound = Pointers(bank.applause);
    for (std::size_t i = 0; i < bank.applauseCenter.size(); ++i) soundFX.applauseCenterSound[i] = &bank.applauseCenter[i];
    for (std::size_t i = 0; i < bank.monster.size(); ++i) soundFX.monsterSound[i] = &bank.monster[i];
    soundFX.starsSound = &bank.stars;
    soundFX.spinSound = &bank.spin;
    soundFX.newItemSound = &bank.newItem;
    soundFX.handleSound = &bank.handle;
    soundFX.selectSound = &bank.select;
    soundFX.bunnySound = &bank.bunny;
}

}  // namespace game
