// The online services' own screens, drawn in-game over everything: the games service's
// achievements and leaderboards, its saved-games chooser, the rewarded video's reward clip and the
// interstitial's house ad. Their layouts are files under assets/ui (listed in ui/overlays.json),
// built on a canvas of their own that draws after the menus' and takes taps before them; each
// screen's dimmer keeps every tap, Enter and the back key from what is below.
//
// One screen at a time: a screen asked for while another is up waits its turn. Every answer is
// given at most once, on the main loop (a tap, the clip's frames, the back key), after the screen
// has gone, so an answer may put up the next screen at once (a deletion in the chooser does).
// When the scene ends, a clip still playing answers Interrupted and a house ad Closed.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/foundation/common.h"
#include "game/scene/ui_layout.h"
#include "game/scene/ui_screens.h"
#include "platform/ads/ad_screens.h"
#include "platform/games_service/games_service_screens.h"

namespace engine {
class Font;
class Image;
class RectTransform;
class Text;
class TextLayout;
struct Sprite;
}  // namespace engine

namespace game {

class ServiceOverlay final : public Component,
                             public platform::GamesServiceScreens,
                             public platform::AdScreens {
public:
    enum class Screen { None, Achievements, Leaderboards, SavedGames, RewardClip, HouseAd };

    static constexpr int MAX_SAVED_GAMES = 3;   // the chooser's entries, "SavedGame1" … "SavedGame3"
    static constexpr float ROW_PITCH = 180.0f;  // a list row and the gap below it, canvas units

    // One row of the achievements or leaderboards list, as built from ui/overlay_row.json.
    struct Row {
        GameObject* root = nullptr;
        Image* icon = nullptr;
        Text* title = nullptr;
        Text* detail = nullptr;
        Text* value = nullptr;
        GameObject* mark = nullptr;
    };
    struct SavedGameEntry {
        GameObject* root = nullptr;  // the "SavedGame<n>" button
        Text* name = nullptr;
        Text* detail = nullptr;
        GameObject* deleteButton = nullptr;
    };
    // What the scene's builder hands over: the screens' objects by role. A part no layout gave
    // stays null and its screen answers at once (closed, or the clip interrupted).
    struct Parts {
        GameObject* listScreen = nullptr;
        Image* listIcon = nullptr;
        const Sprite* achievementsIcon = nullptr;
        const Sprite* leaderboardsIcon = nullptr;
        const Sprite* lockedIcon = nullptr;
        Text* listTitle = nullptr;
        RectTransform* listContent = nullptr;
        const UiLayoutDoc* rowLayout = nullptr;

        GameObject* savedGamesScreen = nullptr;
        Text* savedGamesTitle = nullptr;
        SavedGameEntry savedGames[MAX_SAVED_GAMES];
        GameObject* createButton = nullptr;

        GameObject* clipScreen = nullptr;
        RectTransform* clipFill = nullptr;
        Text* clipTimeText = nullptr;
        GameObject* skipButton = nullptr;
        RectTransform* clipTarget = nullptr;
        GameObject* clipHit = nullptr;

        GameObject* adScreen = nullptr;
        Text* adTitle = nullptr;
        Text* adText = nullptr;
        Image* adImage = nullptr;
    };

    ServiceOverlay();
    ~ServiceOverlay() override;

    // The builder's: the parts, and how rows and pictures are made later.
    void Wire(const Parts& parts, UiBuildContext context);

    void ShowAchievements(const platform::AchievementsScreen& screen, std::function<void()> closed) override;
    void ShowLeaderboards(const platform::LeaderboardsScreen& screen, std::function<void()> closed) override;
    void ShowSavedGames(const platform::SavedGamesScreen& screen,
                        std::function<void(platform::SavedGamesChoice)> chosen) override;
    void PlayRewardClip(const platform::RewardClip& clip, std::function<void(platform::ClipEnd)> ended) override;
    void ShowHouseAd(const platform::HouseAd& ad, std::function<void(platform::HouseAdEnd)> closed) override;

    // The buttons' operations. Close is every screen's close button and the back key (the clip
    // takes it as a skip, once skipping is offered).
    void Close();
    void Skip();
    void Pick(int entry);    // 1 … MAX_SAVED_GAMES
    void Delete(int entry);  // 1 … MAX_SAVED_GAMES
    void Create();

    Screen showing() const { return showing_; }
    std::size_t waiting() const { return queue_.size(); }
    // The reward clip's time so far, in real seconds (a pause of the game does not hold an ad).
    double clipTime() const { return clipTime_; }
    bool skipOffered() const;
    // The list's rows built so far (they are kept and reused); the first `rowsShown` are up.
    const std::vector<Row>& rows() const { return rows_; }
    int rowsShown() const { return rowsShown_; }

    void Update() override;

private:
    struct Request {
        Screen screen = Screen::None;
        platform::AchievementsScreen achievements;
        platform::LeaderboardsScreen leaderboards;
        platform::SavedGamesScreen savedGames;
        platform::RewardClip clip;
        platform::HouseAd ad;
        std::function<void()> closed;
        std::function<void(platform::SavedGamesChoice)> chosen;
        std::function<void(platform::ClipEnd)> clipEnded;
        std::function<void(platform::HouseAdEnd)> adEnded;
    };

    void Ask(Request request);
    void Present(Request request);
    // Takes the screen down, then gives its answer, then puts up the next one waiting.
    void Answer(const std::function<void(Request&)>& give);
    void ShowList(bool leaderboards);
    void ShowChooser();
    void ShowClip();
    void ShowAd();
    void ClipFrame();
    Row* RowAt(int index);  // null when no row can be made
    // The label gets the text, cut with an ellipsis where even its least size cannot hold it.
    void Fill(Text* label, std::string_view text);
    GameObject* ScreenOf(Screen screen) const;

    Parts parts_;
    UiBuildContext context_;
    std::unique_ptr<TextLayout> measure_;
    std::vector<Row> rows_;
    int rowsShown_ = 0;
    Screen showing_ = Screen::None;
    Request current_;
    std::deque<Request> queue_;
    double clipTime_ = 0.0;
    int clipSecondsShown_ = -1;
};

// The buttons' operations of the overlay's layouts ("ServiceOverlay.Close", "ServiceOverlay.Pick(1)", …).
UiOperations ServiceOverlayOperations(ServiceOverlay& overlay);

// Reads the overlay's layouts (ui/overlays.json, and ui/overlay_row.json for a list's row) and
// builds them on a canvas of their own, drawn after every other and taking taps first, then wires
// the overlay. A file that cannot be read or is wrong is a failure line; so is a name that one of
// `menus`' elements has already (scripts click buttons by name).
void BuildServiceOverlay(Scene& scene, const UiScreenSources& sources, glm::vec2 referenceSize, const UiScreens& menus,
                         ServiceOverlay& overlay, UiScreens& out, std::vector<std::string>& failures);

// A text cut at a character boundary, with "…", so that it fits the box in this face from `size`
// down to `minSize` (the label's own shrinking); the text itself when it fits or there is no face.
std::string FitWithEllipsis(TextLayout& measure, std::string_view text, Font* font, float size, float minSize,
                            glm::vec2 box);

// "2026-01-01 12:00": a local date and time for the screens.
std::string ScreenDate(std::int64_t ticks);

}  // namespace game
