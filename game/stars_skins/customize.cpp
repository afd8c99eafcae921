/*
 * Runs the skin machine: a pull of the handle spends stars, draws a skin the player lacks, stores
 * it and then plays the spin that reveals it. Init has to come first, as it sets the game manager
 * and fills the list to draw from. HandleClick does the checks and starts StopRolling, which
 * starts StopNewText; rolling stays true across both and blocks further pulls. Sharing is a
 * separate chain that writes the last drawn skin's picture to a file and offers that file to the
 * share sheet.
 */
#include "game/stars_skins/customize.h"

#include <cstdio>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/hash_ids.h"
#include "game/stars_skins/customize_panel.h"
#include "game/stars_skins/stars_manager.h"
#include "platform/analytics/analytics.h"
#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/share/share_sheet.h"

namespace game {

namespace {

constexpr const char* kShareFile = "new_item.png";
// A share card is about 100 KB; anything past this is not one.
constexpr std::size_t kMaxShareIconBytes = std::size_t{4} << 20;

void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

void SetAnimatorOn(Animator* a, bool on) {
    if (a) a->SetEnabled(on);
}

platform::Analytics* Analytics() {
    return Application::HasServices() ? Application::services().analytics : nullptr;
}

// The built resource of that name as raw bytes: the file the build made for it, "<name>.png".
std::optional<std::vector<std::uint8_t>> LoadBuiltBytes(const std::string& name, std::string* error) {
    const std::string& dir = Application::services().builtResourcesDir;
    if (dir.empty() || !platform::Resources::IsInside(name)) {
        *error = "no built resources to read it from";
        return std::nullopt;
    }
    // The limit is 4 << 20, that is 4194304 bytes.
    std::optional<std::string> bytes = platform::ReadInputFile(platform::JoinPath(dir, name + ".png"), error,
                                                               kMaxShareIconBytes);
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// Compares the signature only, not the picture behind it. The size test comes first so that the
// comparison can't run past the end, and a file of just the 8 signature bytes is refused.
bool IsPng(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() > sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

}  // namespace

// Id 7 gives "SlingshotIcons/slingshot_bytes7".
std::string Customize::IconPath(std::int32_t id) { return "SlingshotIcons/slingshot_bytes" + std::to_string(id); }

// Also called by HandleClick and ShareNewItem, so the wait times and the file name are ready even
// if one of them runs before Start. The waits are taken once from the clips' lengths, and a
// missing clip gives a wait of zero.
void Customize::EnsureStarted() {
    if (started_) return;
    started_ = true;
    rollTime = WaitSeconds{rollSound ? rollSound->length() : 0.0f};
    newTime = WaitSeconds{newClip ? newClip->length : 0.0f};
    fileName = platform::JoinPath(Application::persistentDataPath(), kShareFile);
}

void Customize::Start() { EnsureStarted(); }

void Customize::OnEnable() {
    SetActive(shareButton, false);
    SetStarsText();
    SetActive(slingshotIcon ? &slingshotIcon->gameObject() : nullptr, false);
    if (lampsImage) lampsImage->sprite = lamps1;
}

// Closed mid-draw: the sequences end here with the screen, the win already stored. The machine
// comes back at rest, ready for the next pull.
void Customize::OnDisable() {
    if (!rolling) return;
    // StopNewText, which normally clears the flag, no longer gets there. Left true, it would make
    // HandleClick refuse every later pull.
    rolling = false;
    SetAnimatorOn(screenAnim, false);
    SetAnimatorOn(lightsAnim, false);
    if (screenImage) screenImage->sprite = emptyScreen;
    SetActive(newText, false);
}

// Picks the frame from the time spent spinning and wraps around: 0.5 seconds at a rate of 12 is
// frame 6, which with 5 screens shows number 1. The empty test also keeps the remainder from
// dividing by zero.
void Customize::Update() {
    if (!screenAnim || !screenAnim->enabled() || !screenImage || spinScreens.empty()) return;
    spinTime_ += time().deltaTime;
    const auto n = static_cast<std::size_t>(spinTime_ * spinFrameRate) % spinScreens.size();
    screenImage->sprite = spinScreens[n];
}

void Customize::Init() {
    if (!GM) GM = GameManager::Instance();
    PopulateAvailableSkins();
}

void Customize::PopulateAvailableSkins() {
    availableSkins.clear();
    for (std::size_t i = 0; i < allIcons.size(); ++i) {
        // A skin's id is its position in allIcons, so reordering that list would change which skin
        // a stored id means.
        const auto id = static_cast<std::int32_t>(i);
        if (!GM->HasSkin(id)) availableSkins.emplace_back(id, allIcons[i]);
    }
    platform::Log::Info("POPULATING SKINS...");
    if (customizePanel) customizePanel->PopulateOwnedSkins(allIcons);
}

void Customize::SetStarsText() {
    if (!starsText || !starsManager) return;
    std::snprintf(label_, sizeof label_, "%d", starsManager->GetStarsCount());
    starsText->SetText(label_);
}

void Customize::HandleClick() {
    EnsureStarted();
    // Checked ahead of the stars, so a player who owns everything sees this panel even with too
    // few stars for a pull.
    if (!HasAvailableSkins() && noMorePanel && !noMorePanel->activeInHierarchy()) noMorePanel->SetActive(true);
    // Every reason to refuse is tested before any stars are spent.
    if (rolling || !starsManager || !starsManager->EnoughStarsForPurchase() || !HasAvailableSkins()) return;
    SetActive(shareButton, false);
    if (soundFX) soundFX->PlaySpinSound();
    starsManager->SpendStars(Constants::STAR_PRICE_SLINGHOT);
    SetStarsText();
    SetActive(slingshotIcon ? &slingshotIcon->gameObject() : nullptr, false);
    SetAnimatorOn(screenAnim, true);
    SetAnimatorOn(lightsAnim, true);
    spinTime_ = 0.0f;
    // Shows the first frame at once instead of waiting for the next Update.
    if (screenImage && !spinScreens.empty()) screenImage->sprite = spinScreens.front();
    rolling = true;
    if (handleAnim && hash) handleAnim->SetTrigger(hash->handleTrigger);
    StartSequence(StopRolling());
}

Sequence Customize::StopRolling() {
    // The win is the player's at once: stored before the spin is shown.
    const int index = Random::Range(0, static_cast<int>(availableSkins.size()));
    // Kept apart from the list, because the entry is erased below while the skin is still needed
    // for its id and later for sharing.
    skin = availableSkins[static_cast<std::size_t>(index)];
    if (slingshotIcon) slingshotIcon->sprite = skin->icon;
    availableSkins.erase(availableSkins.begin() + index);
    GM->AddSkin(skin->id);
    // Counted after AddSkin so that the new skin is included, and set before the two saves so that
    // they follow the updated count.
    GM->SetSkinsCount(static_cast<int>(GM->skinsIdDictionary.size()));
    GM->SaveSkins();
    GM->SaveGameToGPGCloud();
    if (customizePanel) customizePanel->PopulateOwnedSkins(allIcons);
    // Has to follow both the erase and AddSkin, as it reads the number owned and whether anything
    // is left to draw.
    SkinAnalyticEvent();

    co_await rollTime;
    SetAnimatorOn(screenAnim, false);
    SetAnimatorOn(lightsAnim, false);
    if (screenImage) screenImage->sprite = emptyScreen;
    if (lampsImage) lampsImage->sprite = lampsFull;
    SetActive(slingshotIcon ? &slingshotIcon->gameObject() : nullptr, true);
    SetActive(newText, true);
    // Started on its own rather than awaited, so the sound below plays along with the text and not
    // after it.
    StartSequence(StopNewText());
    if (soundFX) soundFX->PlayNewItemSound();
}

Sequence Customize::StopNewText() {
    co_await newTime;
    SetActive(newText, false);
    SetActive(shareButton, true);
    // Cleared only now, so no new pull can begin while the text for the last win is showing.
    rolling = false;
}

void Customize::SkinAnalyticEvent() {
    platform::Analytics* analytics = Analytics();
    if (!analytics) return;
    const int owned = static_cast<int>(GM->skinsIdDictionary.size());
    const platform::AnalyticsParam count{Constants::ANALYTIC_DATA_SKINS_COUNT, owned};
    analytics->LogEvent(Constants::ANALYTIC_EVENT_NEW_SKIN, std::span(&count, 1));
    // Each threshold is one above the number in the event's name: owning 6 skins logs the event
    // for 5. The exact comparison keeps a milestone from being logged again at higher counts.
    if (owned == 2) analytics->LogEvent(Constants::ANALYTIC_EVENT_1_SKINS);
    else if (owned == 6) analytics->LogEvent(Constants::ANALYTIC_EVENT_5_SKINS);
    else if (owned == 11) analytics->LogEvent(Constants::ANALYTIC_EVENT_10_SKINS);
    if (!HasAvailableSkins()) analytics->LogEvent(Constants::ANALYTIC_EVENT_NO_SKINS);
}

void Customize::Unselect() {
    if (customizePanel) customizePanel->Unselect();
}

void Customize::ShareNewItem() {
    EnsureStarted();
    // Logged on the request itself, whether or not the picture can then be shared.
    if (platform::Analytics* analytics = Analytics()) analytics->LogEvent(Constants::ANALYTIC_EVENT_SHARED_SKIN);
    StartSequence(ProcessShare());
}

Sequence Customize::ProcessShare() {
    co_await SaveIcon();
    // SaveIcon reports its outcome through saved_, which it clears on entry, so a failed attempt
    // can't pass on the success of an earlier one.
    if (saved_) co_await ShareIcon();
}

Sequence Customize::SaveIcon() {
    saved_ = false;
    // Nothing has been drawn yet, so there is no picture to share and the chain ends without a
    // warning.
    if (!skin) co_return;
    const std::string path = IconPath(skin->id);
    std::string error;
    std::optional<std::vector<std::uint8_t>> bytes = LoadBuiltBytes(path, &error);
    if (!bytes || !IsPng(*bytes)) {
        // The error text is filled only when loading failed; bytes that loaded but lack the
        // signature get their own wording.
        platform::Log::Warning("Cannot share the new item: " + path + (bytes ? " is not a PNG picture" : ": " + error));
        co_return;
    }
    texture = std::move(*bytes);
    dataToSave = texture;
    if (!platform::WriteFileAtomic(fileName, std::span<const std::uint8_t>(dataToSave), &error)) {
        platform::Log::Warning("Cannot share the new item: " + error);
        co_return;
    }
    if (GameTrace::sink) GameTrace::sink->File(kShareFile);
    saved_ = true;
    co_await NextFrame();
}

Sequence Customize::ShareIcon() {
    platform::ShareIntent intent;
    intent.action = platform::ShareIntent::ACTION_SEND;
    // Points at the file SaveIcon has just written, so this sequence must not run before it.
    intent.stream = platform::FileUri(fileName);
    intent.type = "image/png";
    intent.subject = "New item in Tarvonix";
    const std::string& store = Application::services().storeUrl;
    intent.text = "I've got a new item in #tarvonix! " +
                  (store.empty() ? std::string(Constants::APP_GOOGLE_PLAY_URL) : store);
    intent.chooserTitle = "Share Via";
    if (platform::ShareSheet* sheet = Application::services().shareSheet) sheet->StartChooser(intent);
    else platform::Log::Warning("Cannot share the new item: this system has no share sheet");
    co_await NextFrame();
}

}  // namespace game
