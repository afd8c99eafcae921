// Fuzzes the import of a preference backup with arbitrary bytes, with the game's checks of each
// key: a refused document changes nothing and says why; an accepted one holds only values the
// game can use, and its export imports back to the very same entries.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/foundation/profile_values.h"
#include "platform/prefs/prefs_json.h"

namespace {

using Entries = std::vector<std::pair<std::string, platform::PrefValue>>;

void Require(bool condition) {
    if (!condition) std::abort();
}

bool Same(const platform::PrefValue& a, const platform::PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) {
        const float g = std::get<float>(b);
        return std::isnan(*f) ? std::isnan(g) : std::signbit(*f) == std::signbit(g) && *f == g;
    }
    return a == b;
}

bool SameEntries(const Entries& a, const Entries& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || !Same(a[i].second, b[i].second)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::MemoryPrefStore store;
    store.SetInt("mode", 2);
    store.SetString("language", "de");
    const Entries before = store.All();
    std::string error;
    if (!platform::ImportPrefsJson(store, text, &error, &game::CheckProfileValue)) {
        Require(!error.empty());
        Require(SameEntries(store.All(), before));
        return 0;
    }
    const Entries imported = store.All();
    for (const auto& [key, value] : imported) Require(game::CheckProfileValue(key, value).empty());
    platform::MemoryPrefStore again;
    Require(platform::ImportPrefsJson(again, platform::ExportPrefsJson(store), &error, &game::CheckProfileValue));
    Require(SameEntries(again.All(), imported));
    return 0;
}
