// What the game relies on in each profile key it reads: the checks a restored backup passes
// before any of it is stored.
#pragma once

#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"

namespace game {

// The problem with a value stored under a profile key ("must be an int from 1 to 3, got 7"), or
// empty when the game can use it. Keys the profile does not know are left to their owners: any
// value passes.
std::string CheckProfileValue(std::string_view key, const platform::PrefValue& value);

}  // namespace game
