// The application-wide game manager: the player profile in memory and in the preference
// store, the language and its texts, the start-up of the services, the interstitial's life
// cycle with the connectivity check, and the glue between the cloud save and the profile.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/foundation/common.h"
#include "platform/ads/interstitial.h"

namespace engine {
class AudioMixer;
}

namespace game {

class GPG_CloudSaveSystem;
class SaveGameData;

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

    // Advertising, consent and connectivity (game_manager_ads.cpp).
    static constexpr std::string_view AD_LOG_TAG = "============== TARVONIX ==============::: ";
    static constexpr float CONNECTIVITY_RETRY_SECONDS = 2.0f;
    void InitAds(bool checkInternet);
    Sequence CheckInternetConnection();
    void RequestAdMobInterstitial();
    void LoadInterstitial();
    void ShowInterstitial();
    void ShowADMobInterstitial();
    void NoInterstitial();
    void HandleOnInterLoaded(platform::InterstitialAd* sender);
    void HandleOnInterFailedToLoad(platform::InterstitialAd* sender, std::string_view message);
    void HandleOnInterOpened(platform::InterstitialAd* sender);
    void HandleOnInterClosed(platform::InterstitialAd* sender);
    void HandleOnInterLeavingApplication(platform::InterstitialAd* sender);

    // Cloud save (game_manager_cloud.cpp). Until InitSaveSystem, after the first successful
    // sign-in, every cloud operation does nothing.
    void InitSaveSystem();
    void SaveGameToGPGCloud();
    void ProcessDataFromGPCloud(const SaveGameData& record);
    void LoadSavedGame();
    void ShowSavedGames();
    void DeleteSavedGame();

    ~GameManager() override;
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
    std::unique_ptr<platform::InterstitialAd> interstitial;
    std::optional<platform::AdRequest> request;
    GPG_CloudSaveSystem* gpgSaveSystem = nullptr;

private:
    bool ParseMessages(std::string_view code, std::unordered_map<int, std::string>& into, bool warnDuplicates);

    static inline GameManager* instance = nullptr;
    static inline ObjectHandle instanceObject;
    static std::mutex _lock;
};

}  // namespace game
