/*
 * Keeps the player's profile in memory and in the preference store, picks the language and loads
 * its texts, and starts the outside services. The first Instance() call in a scene that holds a
 * manager runs Initialize(), which loads the profile before it requests an ad. From then on the
 * setters change a field and its preference together, while AddSkin touches memory only and needs
 * SaveSkins to be stored. The manager is cached in static fields behind one mutex, and
 * OnApplicationQuit clears that cache.
 */
#include "game/foundation/game_manager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <pugixml.hpp>

#include "engine/audio/audio_mixer.h"
#include "game/foundation/game_trace.h"
#include "game/foundation/int_array_encoding.h"
#include "game/services/gpg_cloud_save_system.h"
#include "game/services/messages.h"
#include "platform/analytics/analytics.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/prefs/pref_store.h"

namespace game {

std::mutex GameManager::_lock;

const std::vector<std::pair<std::string_view, std::string_view>> GameManager::langs = {
    {"en", "English"}, {"de", "German"},  {"ru", "Russian"}, {"es", "Spanish"}, {"fr", "French"},
    {"pt", "Portuguese"}, {"sv", "Swedish"}, {"da", "Danish"}, {"nl", "Dutch"}, {"cs", "Czech"},
    {"pl", "Polish"}, {"tr", "Turkish"}, {"it", "Italian"},
};

namespace {

platform::PrefStore& Prefs() { return *Application::services().prefs; }

// The match is exact and case-sensitive: "en" is found, "en-US" and "EN" are not.
bool IsSupported(std::string_view code) {
    return std::any_of(GameManager::langs.begin(), GameManager::langs.end(),
                       [&](const auto& l) { return l.first == code; });
}

// A decimal integer with optional surrounding spaces and sign; 0 when it does not parse.
int ParseId(const char* text) {
    // strtol reports overflow only through errno and leaves it alone on success, so an old ERANGE
    // has to be cleared first.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // end == text means there were no digits, as in an empty string. "12 " gives 12, while "12a"
    // and "99999999999" give 0. The INT range test matters where long is wider than int.
    if (end == text || (end && *end != '\0') || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    return static_cast<int>(v);
}

}  // namespace

// Returns null when there is no active scene or it holds no manager, and searches again on the
// next call. The lock is held through Initialize() and is not recursive, so nothing run from there
// may call Instance() on the same thread.
GameManager* GameManager::Instance() {
    std::lock_guard lock(_lock);
    // The handle first: once the manager's object (or its scene) is gone, the pointer dangles.
    if (!instance || !instanceObject.get()) {
        Scene* scene = Application::activeScene();
        instance = scene ? scene->FindObjectOfType<GameManager>() : nullptr;
        instanceObject = ObjectHandle(instance ? &instance->gameObject() : nullptr);
        if (instance) Initialize();
    }
    return instance;
}

void GameManager::Initialize() {
    // The game has one scene, which lives as long as the application: the manager's object
    // survives by construction.
    auto& services = Application::services();
    const std::int64_t ticks = services.clock->NowTicks();
    // The low 32 bits of the clock serve as the seed only when the services configure none.
    const auto clockSeed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
    Random::InitState(services.seed.value_or(clockSeed));
    // The profile comes first because the ad request made by InitAds reads consent, which is
    // loaded here.
    instance->LoadPlayerPerfs();
    instance->InitFirebase();
    instance->InitAds(true);
}

void GameManager::LoadPlayerPerfs() {
    auto& prefs = Prefs();
    // The key's absence marks the first start, so it must be tested before the next line writes
    // it.
    firstStart = !prefs.HasKey(FIRST_START);
    prefs.SetInt(FIRST_START, 0);
    // Endless stands unless a stored mode passes both checks below. A rejected value is left in
    // the store, so the warning returns at each load until SetMode overwrites it.
    mode = Constants::MODE_ENDLESS;
    if (prefs.HasKey(MODE)) {
        // A damaged or hand-edited value would start a round no rule can end but a miss.
        if (prefs.TypeOfKey(MODE) != platform::PrefType::Int) {
            platform::Log::Warning("The stored mode is not a whole number; playing the endless mode");
        } else if (const int stored = prefs.GetInt(MODE);
                   stored < Constants::MODE_ENDLESS || stored > Constants::MODE_BUNNY) {
            platform::Log::Warning("The stored mode " + std::to_string(stored) +
                                   " is not one of 1, 2, 3; playing the endless mode");
        } else {
            mode = stored;
        }
    }
    bestScoreEndless = prefs.GetInt(BEST_SCORE_ENDLESS, 0);
    lastScoreEndless = prefs.GetInt(LAST_SCORE_ENDLESS, 0);
    bestScoreTime = prefs.GetInt(BEST_SCORE_TIME, 0);
    lastScoreTime = prefs.GetInt(LAST_SCORE_TIME, 0);
    bestScoreBunny = prefs.GetInt(BEST_SCORE_BUNNY, 0);
    lastScoreBunny = prefs.GetInt(LAST_SCORE_BUNNY, 0);
    starsCount = prefs.GetInt(STARS_COUNT, 0);
    secondsToGift = prefs.GetInt(SECONDS_TO_GIFT, 0);

    // Cleared so that a repeated load does not mix with skins from an earlier one. SKINS_COUNT
    // decides whether a skin record exists. The count and the id list are read separately, so an
    // unreadable list leaves the count as stored and no owned ids.
    skinsIdDictionary.clear();
    if (prefs.HasKey(SKINS_COUNT)) {
        skins_count = prefs.GetInt(SKINS_COUNT);
        if (prefs.HasKey(SKINS_ID_ARRAY)) {
            if (prefs.TypeOfKey(SKINS_ID_ARRAY) != platform::PrefType::String) {
                platform::Log::Error("Cannot read the owned skins: \"skins_id_aray\" is not a text value");
            } else {
                auto decoded = DecodeIntArray(prefs.GetString(SKINS_ID_ARRAY));
                if (!decoded.values) {
                    platform::Log::Error("Cannot read the owned skins: \"skins_id_aray\" holds " + decoded.error);
                } else {
                    for (int id : *decoded.values) AddSkin(id);
                }
            }
        }
        currSkinID = prefs.HasKey(CURRENT_SKIN) ? prefs.GetInt(CURRENT_SKIN) : 0;
    } else {
        skins_count = 1;
        AddSkin(0);
        currSkinID = 0;
    }
    sfxVolume = prefs.HasKey(SFX_VOLUME) ? prefs.GetFloat(SFX_VOLUME) : 0.0f;
    // A stored language goes before the system's. Both branches write the preference through
    // SetLang, so the system language is consulted only while none is stored.
    if (prefs.HasKey(LANGUAGE))
        SetLanguage(prefs.GetString(LANGUAGE));
    else
        CheckAndSetSystemLanguage();
    if (prefs.HasKey(CONSENT)) consent = prefs.GetInt(CONSENT);
}

void GameManager::SetMode(int val) {
    mode = val;
    Prefs().SetInt(MODE, val);
}

void GameManager::SetStarsCount(int count) {
    starsCount = count;
    Prefs().SetInt(STARS_COUNT, count);
}

void GameManager::SetCurrSkin(int id) {
    currSkinID = id;
    Prefs().SetInt(CURRENT_SKIN, id);
}

void GameManager::SetSkinsCount(int count) {
    skins_count = count;
    Prefs().SetInt(SKINS_COUNT, count);
}

bool GameManager::AddSkin(int id) {
    if (HasSkin(id)) return false;  // a stored array never repeats an id; a damaged one is read once each
    skinsIdDictionary.emplace_back(id, id);
    return true;
}

bool GameManager::HasSkin(int id) const {
    return std::any_of(skinsIdDictionary.begin(), skinsIdDictionary.end(), [&](auto& e) { return e.first == id; });
}

std::vector<int> GameManager::PopulateIDarray() const {
    std::vector<int> ids;
    ids.reserve(skinsIdDictionary.size());
    for (auto& [key, value] : skinsIdDictionary) ids.push_back(value);
    return ids;
}

void GameManager::SaveSkins() { Prefs().SetString(SKINS_ID_ARRAY, EncodeIntArray(PopulateIDarray())); }

void GameManager::SetConsent(int val) {
    consent = val;
    Prefs().SetInt(CONSENT, val);
    RequestAdMobInterstitial();  // the answer applies to the next ad at once
}

void GameManager::SetSfxVolume(bool on) {
    sfxVolume = on ? 0.0f : -80.0f;
    SetVolume();
    Prefs().SetFloat(SFX_VOLUME, sfxVolume);
}

// Does nothing until a mixer is attached. sfxVolume keeps the value meanwhile, and loading the
// profile fills only that field, so this must be called after attaching to apply it.
void GameManager::SetVolume() {
    if (mixer) mixer->SetFloat("SFXVolume", sfxVolume);
}

// A tolerance of the smallest positive float amounts to a test for zero: 0 reads as on, the -80 of
// SetSfxVolume(false) as off.
bool GameManager::IsSoundOn() const { return std::fabs(sfxVolume) <= std::numeric_limits<float>::denorm_min(); }

// The last score of the current mode is overwritten each time, the best only when beaten: with a
// best of 40, a 55 updates both, a 40 only the last. An unlisted mode stores no score, yet the
// result is still reported and the preferences saved.
void GameManager::SetBestLastScore(int score) {
    auto store = [&](int& best, int& last, std::string_view bestKey, std::string_view lastKey) {
        last = score;
        Prefs().SetInt(lastKey, score);
        if (best < score) {
            best = score;
            Prefs().SetInt(bestKey, score);
        }
    };
    switch (mode) {
        case Constants::MODE_ENDLESS:
            store(bestScoreEndless, lastScoreEndless, BEST_SCORE_ENDLESS, LAST_SCORE_ENDLESS);
            break;
        case Constants::MODE_TIME: store(bestScoreTime, lastScoreTime, BEST_SCORE_TIME, LAST_SCORE_TIME); break;
        case Constants::MODE_BUNNY: store(bestScoreBunny, lastScoreBunny, BEST_SCORE_BUNNY, LAST_SCORE_BUNNY); break;
        default: break;
    }
    if (GameTrace::sink) GameTrace::sink->RoundResult(mode, score);
    Prefs().Save();
}

int GameManager::GetLastScore() const {
    switch (mode) {
        case Constants::MODE_ENDLESS: return lastScoreEndless;
        case Constants::MODE_TIME: return lastScoreTime;
        case Constants::MODE_BUNNY: return lastScoreBunny;
        default: return 0;
    }
}

int GameManager::GetBestScore() const {
    switch (mode) {
        case Constants::MODE_ENDLESS: return bestScoreEndless;
        case Constants::MODE_TIME: return bestScoreTime;
        case Constants::MODE_BUNNY: return bestScoreBunny;
        default: return 0;
    }
}

// An unsupported code makes gameLang the default, but the preference receives the code as passed:
// "xx" selects "en" and stores "xx". The texts stay as they were until LoadI18N runs, which both
// callers here do next.
void GameManager::SetLang(std::string_view code) {
    gameLang = IsSupported(code) ? std::string(code) : defaultLang;
    Prefs().SetString(LANGUAGE, code);
}

void GameManager::SetLanguage(std::string_view code) {
    SetLang(code);
    LoadI18N();
}

void GameManager::CheckAndSetSystemLanguage() {
    const std::string& system = Application::services().systemLanguage;
    SetLang(IsSupported(system) ? std::string_view(system) : std::string_view(defaultLang));
    LoadI18N();
}

// Adds one language's messages to the map. It returns false, with the map untouched, when the
// resource is missing, malformed or has no messages element. For "de" the path is
// locale/de/i18n_de.
bool GameManager::ParseMessages(std::string_view code, std::unordered_map<int, std::string>& into,
                                bool warnDuplicates) {
    const std::string path = "locale/" + std::string(code) + "/i18n_" + std::string(code);
    auto text = Application::services().resources->LoadText(path);
    if (!text) {
        platform::Log::Warning("Messages " + path + " are missing; showing fallback texts");
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text->data(), text->size());
    if (!parsed) {
        platform::Log::Warning("Messages " + path + " are not valid XML (" + parsed.description() + " at byte " +
                               std::to_string(parsed.offset) + "); showing fallback texts");
        return false;
    }
    pugi::xml_node messages = doc.document_element().child("messages");
    if (!messages) {
        platform::Log::Warning("Messages " + path + " have no \"messages\" element; showing fallback texts");
        return false;
    }
    std::string duplicates;
    for (pugi::xml_node node : messages.children()) {
        if (node.type() != pugi::node_element) continue;
        // A missing or unreadable id becomes 0, so several of these collide under 0 and only the
        // first text is kept.
        const int id = ParseId(node.attribute("id").value());
        if (!into.emplace(id, node.attribute("text").value()).second && warnDuplicates)
            duplicates += (duplicates.empty() ? "" : ", ") + std::to_string(id);
    }
    if (!duplicates.empty())
        platform::Log::Warning("Messages " + path + " repeat the ids " + duplicates + "; the first text of each is used");
    return true;
}

void GameManager::LoadI18N() {
    I18N.clear();
    platform::Log::Info("gameLang = " + gameLang);
    const bool documentRead = ParseMessages(gameLang, I18N, true);
    // Every id the interface shows must read as something: English, then the id's name.
    std::unordered_map<int, std::string> english;
    bool englishLoaded = false;
    std::string missing;
    for (const Messages::Entry& e : Messages::All()) {
        if (I18N.count(e.id)) continue;
        // English is read at most once, and only when a gap turns up. When English is already the
        // current language it is not read again, and a gap shows the entry's name.
        if (!englishLoaded && gameLang != defaultLang) ParseMessages(defaultLang, english, false);
        englishLoaded = true;
        auto it = english.find(e.id);
        I18N.emplace(e.id, it != english.end() ? it->second : std::string(e.name));
        missing += (missing.empty() ? "" : ", ") + std::string(e.name);
    }
    // A document that could not be read has said so already; only gaps in a readable one are news.
    if (!missing.empty() && documentRead)
        platform::Log::Warning("Messages for \"" + gameLang + "\" lack " + missing + "; showing fallback texts");
}

// An unknown id gives a static empty string, so the returned reference stays valid. A reference to
// a found text lasts only until LoadI18N clears the map.
const std::string& GameManager::GetI18NString(int id) const {
    static const std::string empty;
    auto it = I18N.find(id);
    return it != I18N.end() ? it->second : empty;
}

void GameManager::InitFirebase() {
    auto* services = Application::services().appServices;
    if (!services) return;
    // The callback captures nothing, so a late answer does not depend on this manager still
    // existing.
    services->CheckAndFixDependenciesAsync([](platform::DependencyStatus status) {
        if (status != platform::DependencyStatus::Available)
            platform::Log::Error("Could not resolve all Firebase dependencies: " +
                                 std::string(platform::DependencyStatusName(status)));
    });
}

GameManager::~GameManager() {
    // The save system lives as long as the application, which is this manager's life; answers
    // still on their way find it gone.
    GPG_CloudSaveSystem::Release(this);
}

void GameManager::OnApplicationQuit() {
    Prefs().SetInt(SECONDS_TO_GIFT, secondsToGift);
    Prefs().Save();
    // The lock is needed only for the cached pair. Both are cleared together, so a later
    // Instance() call searches afresh instead of returning this object.
    std::lock_guard lock(_lock);
    instance = nullptr;
    instanceObject = ObjectHandle();
}

}  // namespace game
