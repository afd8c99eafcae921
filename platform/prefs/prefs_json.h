// A whole preference store as one JSON document, for backups and the save-data tools:
// {"language": {"string": "pt"}, "SFXVolume": {"float": -80.0}, "first_start": {"int": 0}}.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"

namespace platform {

// Every stored key in the store's order, one per line. A float is written as the shortest
// decimal that reads back as the same float; NaN and the infinities, which JSON cannot write as
// numbers, as the strings "NaN", "Infinity" and "-Infinity". Invalid UTF-8 in a key or string
// is written as U+FFFD.
std::string ExportPrefsJson(const PrefStore& store);

// The problem with one value as it is read ("must be an int from 1 to 3, got the int 7"), or empty
// when it may be stored.
using PrefCheck = std::function<std::string(std::string_view key, const PrefValue& value)>;

// Replaces the store's whole content with the document's, in one transaction. A malformed
// document, or a value that `check` refuses, is refused with a message naming the problem (and
// the key), leaving the store as it was.
bool ImportPrefsJson(PrefStore& store, std::string_view jsonText, std::string* error, const PrefCheck& check = {});

}  // namespace platform
