/*
 * Swaps a built-in id for a configured one: the default selects an entry in all, whose name picks
 * the replacement; without a match it returns unchanged.
 */
#include "game/foundation/gps_ids.h"

#include "engine/core/application.h"

namespace game {

std::string_view GPSids::Id(std::string_view defaultId) {
    if (!engine::Application::HasServices()) return defaultId;
    const auto& set = engine::Application::services().gamesServiceIds;
    if (set.empty()) return defaultId;
    for (const Entry& e : all) {
        if (e.id != defaultId) continue;
        for (const auto& [name, id] : set)
            if (name == e.name) return id;
        break;
    }
    return defaultId;
}

}  // namespace game
