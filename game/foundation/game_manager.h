// The application-wide game manager: the player profile in memory and in the preference
// store, the language and its texts, and the start-up of the services.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/foundation/common.h"

namespace engine {
class AudioMixer;
}

namespace game {

class GameManager : public Component {
public:
    // Preference keys.
    static constexpr std::string_view FIRST_START = "first_start";
    static constexpr std::string_view MODE = "mode";
    static constexpr std::string_view BEST_SCORE_ENDLESS = "best_endless";
    static constexpr std::string_view LAST_SCORE_ENDLESS = "last_endless";
    static constexpr std::string_view BEST_SCORE_TIME = "best_time";
    static constexpr std::string_view LAST_SCORE_TIME = "last_time";
    static constexpr std::string_view BEST_SCORE_BUNNY = "best_bunny";
    static constexpr std::string_view LAST_SCORE_BUNNY = "last_bunny";
    static constexpr std::string_view STARS_COUNT = "stars_count";
    static constexpr std::string_view SECONDS_TO_GIFT = "sec_to_gift";
    static constexpr std::string_view SKINS_COUNT = "skins_count";
    static constexpr std::string_view SKINS_ID_ARRAY = "skins_id_aray";
    static constexpr std::string_view CURRENT_SKIN = "current_skin";
    static constexpr std::string_view SFX_VOLUME = "SFXVolume";
    static constexpr std::string_view LANGUAGE = "language";
    static constexpr std::string_view CONSENT = "consent";

    // The singleton of the active scene, created (and the profile loaded) on first use.
    static GameManager* Instance();
    static void Initialize();

    void LoadPlayerPerfs();
    void SetMode(int val);
    void SetStarsCount(int count);
    void SetCurrSkin(int id);
    void SetSkinsCount(int count);
    std::vector<int> PopulateIDarray() const;
    void SaveSkins();
    int GetConsent() const { return consent; }
    void SetConsent(int val);
    void SetSfxVolume(bool on);
    void SetVolume();
    bool IsSoundOn() const;
    void SetBestLastScore(int score);
    int GetLastScore() const;
    int GetBestScore() const;
    int GetBestScoreEndless() const { return bestScoreEndless; }
    int GetBestScoreTime() const { return bestScoreTime; }
    int GetBestScoreBunny() const { return bestScoreBunny; }

    // Owned skins: adds the id once; keeps the order of adding.
    bool AddSkin(int id);
    bool HasSkin(int id) const;

    // Localization.
    static void SetLang(std::string_view code);
    void SetLanguage(std::string_view code);
    void CheckAndSetSystemLanguage();
    void LoadI18N();
    const std::string& GetI18NString(int id) const;

    void InitFirebase();

    void OnApplicationQuit() override;

    static inline const std::string defaultLang = "en";
    static inline std::string gameLang;
    // Supported codes with their English names, in this order.
    static const std::vector<std::pair<std::string_view, std::string_view>> langs;

    bool videoAdsInitialized = false;
    std::unordered_map<int, std::string> I18N;
    engine::AudioMixer* mixer = nullptr;
    bool firstStart = true;
    int mode = Constants::MODE_ENDLESS;
    int starsCount = 0;
    int secondsToGift = 0;
    std::vector<std::pair<int, int>> skinsIdDictionary;  // id -> id, in the order added
    int currSkinID = 0;
    bool GPActivated = false;
    bool gameFromCoudLoaded = false;
    int bestScoreEndless = 0;
    int lastScoreEndless = 0;
    int bestScoreTime = 0;
    int lastScoreTime = 0;
    int bestScoreBunny = 0;
    int lastScoreBunny = 0;
    int skins_count = 0;
    float sfxVolume = 0.0f;
    int consent = Constants::CONSENT_NOT_SET;

private:
    bool ParseMessages(std::string_view code, std::unordered_map<int, std::string>& into, bool warnDuplicates);

    static inline GameManager* instance = nullptr;
    static inline ObjectHandle instanceObject;
    static std::mutex _lock;
};

}  // namespace game
