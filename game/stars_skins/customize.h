// The skin lottery, a slot machine: each pull of the handle costs 100 stars and wins one skin
// drawn uniformly among those not owned yet. The win is stored (profile, cloud, collection,
// analytics) at the pull; the screen spins for the length of the roll sound, reveals the icon
// with a "NEW" label, and then offers to share a picture of the new skin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/foundation/common.h"
#include "game/stars_skins/slingshot_skin.h"

namespace engine {
class AnimationClip;
class Animator;
class AudioClip;
class Image;
class Text;
struct Sprite;
}  // namespace engine

namespace game {

class CustomizePanel;
class GameManager;
class HashIDs;
class SoundFX;
class StarsManager;

class Customize : public Component {
public:
    Animator* screenAnim = nullptr;
    Animator* lightsAnim = nullptr;
    Animator* handleAnim = nullptr;
    const Sprite* emptyScreen = nullptr;
    const Sprite* lamps1 = nullptr;
    const Sprite* lampsFull = nullptr;
    Image* screenImage = nullptr;
    Image* lampsImage = nullptr;
    std::vector<const Sprite*> allIcons;
    HashIDs* hash = nullptr;
    Image* slingshotIcon = nullptr;
    StarsManager* starsManager = nullptr;
    Text* starsText = nullptr;
    CustomizePanel* customizePanel = nullptr;
    SoundFX* soundFX = nullptr;
    std::vector<SlingshotSkin> availableSkins;
    const AudioClip* rollSound = nullptr;
    GameObject* newText = nullptr;
    const AnimationClip* newClip = nullptr;
    GameObject* noMorePanel = nullptr;
    GameObject* shareButton = nullptr;
    WaitSeconds rollTime;
    WaitSeconds newTime;
    std::optional<SlingshotSkin> skin;
    bool rolling = false;
    std::string fileName;
    std::vector<std::uint8_t> texture;  // the share icon as loaded
    std::vector<std::uint8_t> dataToSave;
    GameManager* GM = nullptr;
    // The reel running on the screen during the spin, and how many pictures a second.
    std::vector<const Sprite*> spinScreens;
    float spinFrameRate = 12.0f;

    static std::string IconPath(std::int32_t id);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Init();
    void PopulateAvailableSkins();
    void HandleClick();
    bool HasAvailableSkins() const { return !availableSkins.empty(); }
    void SetStarsText();
    void SkinAnalyticEvent();
    void Unselect();
    void ShareNewItem();

private:
    Sequence StopRolling();
    Sequence StopNewText();
    Sequence ProcessShare();
    Sequence SaveIcon();
    Sequence ShareIcon();
    void EnsureStarted();

    bool started_ = false;
    bool saved_ = false;  // the last SaveIcon wrote the file
    float spinTime_ = 0.0f;
    char label_[16] = {};
};

}  // namespace game
