// The game manager's side of the cloud save: the record built from the profile, and the
// profile replaced by a loaded record, field by field.
#include "game/foundation/game_manager.h"
#include "game/foundation/int_array_encoding.h"
#include "game/services/gpg_cloud_save_system.h"
#include "game/services/save_game_data.h"
#include "platform/prefs/pref_store.h"

namespace game {

void GameManager::InitSaveSystem() {
    gpgSaveSystem = GPG_CloudSaveSystem::Instance();
    gpgSaveSystem->gameManager = this;
}

void GameManager::SaveGameToGPGCloud() {
    if (!gpgSaveSystem) return;
    const std::vector<int> ids = PopulateIDarray();
    gpgSaveSystem->saveData = SaveGameData(bestScoreEndless, lastScoreEndless, bestScoreTime, lastScoreTime, starsCount,
                                           skins_count, ids, currSkinID, bestScoreBunny, lastScoreBunny);
    gpgSaveSystem->SaveToCloud();
}

void GameManager::ProcessDataFromGPCloud(const SaveGameData& record) {
    // The cloud wins in every field, also where the device has more.
    bestScoreEndless = record.bestScoreEndless;
    lastScoreEndless = record.lastScoreEndless;
    bestScoreTime = record.bestScoreTime;
    lastScoreTime = record.lastScoreTime;
    bestScoreBunny = record.bestScoreBunny;
    lastScoreBunny = record.lastScoreBunny;
    starsCount = record.starsCount;
    skins_count = record.skins_count;
    currSkinID = record.currSkinID;
    skinsIdDictionary.clear();
    for (int id : record.skinIdArray) AddSkin(id);

    platform::PrefStore& prefs = *Application::services().prefs;
    prefs.SetInt(BEST_SCORE_ENDLESS, bestScoreEndless);
    prefs.SetInt(LAST_SCORE_ENDLESS, lastScoreEndless);
    prefs.SetInt(BEST_SCORE_TIME, bestScoreTime);
    prefs.SetInt(LAST_SCORE_TIME, lastScoreTime);
    prefs.SetInt(BEST_SCORE_BUNNY, bestScoreBunny);
    prefs.SetInt(LAST_SCORE_BUNNY, lastScoreBunny);
    prefs.SetInt(STARS_COUNT, starsCount);
    prefs.SetInt(SKINS_COUNT, skins_count);
    prefs.SetInt(CURRENT_SKIN, currSkinID);
    // The owned set as it now stands: a record that repeats an id is kept once, as in memory.
    prefs.SetString(SKINS_ID_ARRAY, EncodeIntArray(PopulateIDarray()));
    prefs.Save();
    gameFromCoudLoaded = true;
}

void GameManager::LoadSavedGame() {
    gameFromCoudLoaded = false;
    if (!gpgSaveSystem) return;
    gpgSaveSystem->LoadFromCloud();
}

void GameManager::ShowSavedGames() {
    if (gpgSaveSystem) gpgSaveSystem->showUI();
}

void GameManager::DeleteSavedGame() {
    if (gpgSaveSystem) gpgSaveSystem->DeleteSavedGame();
}

}  // namespace game
