// What the ad stand-ins put on screen, drawn in-game: the rewarded video's reward clip and the
// interstitial's full-screen house ad. The service hands the UI a plain description and takes
// the player's answer back through the callback it gave; the UI calls it at most once, on the
// main loop (later calls are ignored).
//
//   class AdOverlay : public platform::AdScreens {
//       void PlayRewardClip(const RewardClip& clip, std::function<void(ClipEnd)> ended) override {
//           // play clip.lengthSeconds; offer "VideoSkipButton" after clip.skipAfterSeconds
//       }
//       void ShowHouseAd(const HouseAd& ad, std::function<void(HouseAdEnd)> closed) override {
//           // draw the card; "AdCloseButton" calls closed(HouseAdEnd::Closed)
//       }
//   };
#pragma once

#include <functional>
#include <string>

namespace platform {

struct RewardClip {
    std::string placement;
    double lengthSeconds = 5.0;
    double skipAfterSeconds = 2.0;  // the skip button is offered from then on
};

enum class ClipEnd {
    Watched,      // played to its end
    Skipped,      // the player pressed skip
    Interrupted,  // could not be played to its end (the screen went away)
};

// A card about one of the game's own modes or skins.
struct HouseAd {
    std::string title;
    std::string text;
    std::string image;  // an asset path, empty for none
    // The game's own words for the title and the text, by the game's message id, shown in the
    // player's language; 0: the title or the text as it stands.
    int titleMessage = 0;
    int textMessage = 0;
};

enum class HouseAdEnd {
    Closed,   // the close button
    Clicked,  // the card itself: the player follows the ad
};

class AdScreens {
public:
    virtual ~AdScreens() = default;
    virtual void PlayRewardClip(const RewardClip& clip, std::function<void(ClipEnd)> ended) = 0;
    virtual void ShowHouseAd(const HouseAd& ad, std::function<void(HouseAdEnd)> closed) = 0;
};

}  // namespace platform
