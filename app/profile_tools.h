// The player's and support's tools: the profile as the game loads it, and store backup/restore.
#pragma once

#include <string>

#include "platform/prefs/pref_store.h"

namespace app {

// Loads the profile the way the game does, on a copy of the store (the store is not changed),
// and renders it as JSON.
std::string ProfileJson(const platform::PrefStore& store);

}  // namespace app
