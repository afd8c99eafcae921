/*
 * Shows on the game's canvas what the platform's share service hands over. Awake registers this
 * screen with the service, which drives it through ShowShareSheet and HideShareSheet, while the
 * buttons and the back key pass the player's choice back to the service. Pictures are decoded once
 * by content and kept for the life of the screen.
 */
#include "game/stars_skins/share_sheet_screen.h"

#include "engine/art/png_image.h"
#include "engine/input/input_system.h"
#include "engine/ui/widgets.h"
#include "platform/files/files.h"
#include "platform/log/log.h"

namespace game {

void ShareSheetScreen::Awake() {
    service_ = Application::HasServices() ? Application::services().shareSheet : nullptr;
    if (service_) service_->SetScreens(this);
}

ShareSheetScreen::~ShareSheetScreen() {
    // Unregisters only if the service still points here, so a screen registered later is not cut
    // off.
    if (service_ && service_->screens() == this) service_->SetScreens(nullptr);
}

const Sprite* ShareSheetScreen::Picture(const std::string& path) {
    if (path.empty()) return nullptr;
    std::string error;
    std::optional<std::string> bytes = platform::ReadInputFile(path, &error, engine::MAX_PNG_BYTES);
    if (!bytes) {
        platform::Log::Warning("Share sheet: cannot show the picture: " + error);
        return nullptr;
    }
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : *bytes) hash = (hash ^ c) * 1099511628211ull;
    // Keyed by content, not path: a file rewritten under the same name gets a new texture, and
    // identical bytes reuse the old one.
    auto& slot = textures_[hash];
    if (!slot) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
        RasterImage image = DecodePng(std::span<const std::uint8_t>(data, bytes->size()), &error);
        if (!image) {
            // Drops the empty slot made by the lookup above, so textures_ holds decoded pictures
            // only.
            textures_.erase(hash);
            platform::Log::Warning("Share sheet: cannot show the picture: " + error);
            return nullptr;
        }
        slot = std::make_unique<Texture>();
        slot->path = "share:" + std::to_string(hash);
        slot->width = image.width;
        slot->height = image.height;
        slot->pixels = std::move(image.pixels);
        // A deque keeps its elements in place when it grows at the end, so sprite pointers handed
        // out earlier stay valid.
        sprites_.push_back(Sprite{"share_picture", slot.get(), glm::vec2(1.0f)});
    }
    for (const Sprite& s : sprites_)
        if (s.texture == slot.get()) return &s;
    return nullptr;
}

void ShareSheetScreen::ShowShareSheet(const platform::ShareSheetView& view) {
    if (picture) {
        picture->sprite = Picture(view.picturePath);
        // A picture that cannot be read or decoded hides the image; the texts are still shown.
        picture->gameObject().SetActive(picture->sprite != nullptr);
    }
    if (subject) subject->SetText(view.subject);
    if (text) text->SetText(view.text);
    if (title) title->SetText(view.chooserTitle);
    if (sheet) sheet->SetActive(true);
}

void ShareSheetScreen::Update() {
    if (!sheet || !sheet->activeSelf()) return;
    if (InputSystem* input = InputSystem::Of(scene()); input && input->UseKeyDown(Key::Back)) Close();
}

void ShareSheetScreen::HideShareSheet() {
    if (sheet) sheet->SetActive(false);
}

void ShareSheetScreen::CopyText() {
    if (service_) service_->CopyText();
}

void ShareSheetScreen::OpenFolder() {
    if (service_) service_->OpenFolder();
}

// With a service the closing is its decision; without one the sheet is just hidden.
void ShareSheetScreen::Close() {
    if (service_) service_->Close();
    else HideShareSheet();
}

}  // namespace game
