// The share sheet's screen in the game's UI: the desktop's stand-in for the system's chooser
// shows here the picture it was handed, the subject and the text, with its three buttons.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/foundation/common.h"
#include "platform/share/share_sheet.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class ShareSheetScreen : public Component, public platform::ShareScreens {
public:
    GameObject* sheet = nullptr;  // the screen's root, shown while a chooser is open
    Image* picture = nullptr;
    Text* subject = nullptr;
    Text* text = nullptr;
    Text* title = nullptr;

    // The service must outlive the scene (the app's platform does).
    ~ShareSheetScreen() override;
    void Awake() override;
    // The back key closes the sheet alone; made before the menus, so that it takes the key first.
    void Update() override;

    void ShowShareSheet(const platform::ShareSheetView& view) override;
    void HideShareSheet() override;

    // The buttons.
    void CopyText();
    void OpenFolder();
    void Close();

private:
    const Sprite* Picture(const std::string& path);
    platform::ShareSheet* service_ = nullptr;
    // One picture for each card shown, by its bytes' hash: the renderer knows a texture by its address.
    std::map<std::uint64_t, std::unique_ptr<Texture>> textures_;
    std::deque<Sprite> sprites_;
};

}  // namespace game
