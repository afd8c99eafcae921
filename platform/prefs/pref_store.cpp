// The store's typed front (defaults, observer notifications) and the volatile store.
#include "platform/prefs/pref_store.h"

#include <algorithm>

namespace platform {

// The cases follow the order of types in PrefValue; reordering the variant without this switch
// would report wrong types.
PrefType TypeOf(const PrefValue& value) {
    switch (value.index()) {
        case 0:
            return PrefType::Int;
        case 1:
            return PrefType::Float;
        default:
            return PrefType::String;
    }
}

std::optional<PrefType> PrefStore::TypeOfKey(std::string_view key) const {
    std::optional<PrefValue> value = Find(key);
    if (!value) return std::nullopt;
    return TypeOf(*value);
}

// No conversion is done: a key holding the float 3.0 gives defaultValue here, not 3.
int PrefStore::GetInt(std::string_view key, int defaultValue) const {
    std::optional<PrefValue> value = Find(key);
    if (const int* v = value ? std::get_if<int>(&*value) : nullptr) return *v;
    return defaultValue;
}

float PrefStore::GetFloat(std::string_view key, float defaultValue) const {
    std::optional<PrefValue> value = Find(key);
    if (const float* v = value ? std::get_if<float>(&*value) : nullptr) return *v;
    return defaultValue;
}

std::string PrefStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::optional<PrefValue> value = Find(key);
    // Find returned its own copy, so moving the string out leaves the store's value alone.
    if (std::string* v = value ? std::get_if<std::string>(&*value) : nullptr) return std::move(*v);
    return std::string(defaultValue);
}

void PrefStore::Set(std::string_view key, const PrefValue& value) {
    Write(key, value);
    // After the write, so an observer that reads the store back sees the new value.
    if (observer_) observer_->OnPrefSet(key, value);
}

bool PrefStore::Save() {
    const bool ok = Sync();
    // The observer hears of the flush even when Sync failed; only the return value tells.
    if (observer_) observer_->OnPrefFlush();
    return ok;
}

namespace {

// Lets lower_bound compare an entry with a bare key, with no string or PrefValue built for the
// search. Its order must match the sort in ReplaceAll.
struct KeyLess {
    bool operator()(const std::pair<std::string, PrefValue>& entry, std::string_view key) const {
        return std::string_view(entry.first) < key;
    }
};

}  // namespace

std::vector<std::pair<std::string, PrefValue>> MemoryPrefStore::All() const { return entries_; }

bool MemoryPrefStore::ReplaceAll(const std::vector<std::pair<std::string, PrefValue>>& entries, std::string* error) {
    // Work is done on a copy, so a refusal leaves entries_ as it was. Sorting also brings equal
    // keys together, which adjacent_find needs: b, a, b becomes a, b, b.
    std::vector<std::pair<std::string, PrefValue>> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Refused like the SQLite store refuses it: a second value for a key is a broken backup, not an update.
    auto dup = std::adjacent_find(sorted.begin(), sorted.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; });
    if (dup != sorted.end()) {
        if (error) *error = "duplicate key \"" + dup->first + "\"";
        return false;
    }
    entries_ = std::move(sorted);
    return true;
}

std::optional<PrefValue> MemoryPrefStore::Find(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess{});
    // lower_bound gives the first entry not less than key: with a and c stored, a search for b
    // lands on c, so the key must still be compared.
    if (it == entries_.end() || it->first != key) return std::nullopt;
    return it->second;
}

void MemoryPrefStore::Write(std::string_view key, const PrefValue& value) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess{});
    if (it != entries_.end() && it->first == key) {
        it->second = value;
    } else {
        // The search stopped where key belongs, so inserting there keeps the sorted order that
        // later searches rely on.
        entries_.insert(it, {std::string(key), value});
    }
}

}  // namespace platform
