// A whole preference store as one JSON document, for backups and the save-data tools:
// {"language": {"string": "pt"}, "SFXVolume": {"float": -80.0}, "first_start": {"int": 0}}.
#pragma once

#include <string>
#include <string_view>

#include "platform/prefs/pref_store.h"

namespace platform {

// Every stored key in the store's order, one per line. A float is written as the shortest
// decimal that reads back as the same float; NaN and the infinities, which JSON cannot write as
// numbers, as the strings "NaN", "Infinity" and "-Infinity". Invalid UTF-8 in a key or string
// is written as U+FFFD.
std::string ExportPrefsJson(const PrefStore& store);

// Replaces the store's whole content with the document's, in one transaction. A malformed
// document is refused with a message naming the problem (and the key), leaving the store as it was.
bool ImportPrefsJson(PrefStore& store, std::string_view jsonText, std::string* error);

}  // namespace platform
