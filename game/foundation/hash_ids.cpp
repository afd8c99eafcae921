/*
 * Builds the table of target trigger ids by hashing "TargetMonster" plus a number that counts from
 * 1, so index 0 holds "TargetMonster1".
 */
#include "game/foundation/hash_ids.h"

#include <string>

namespace game {

std::array<int, Constants::MAX_TARGET_ANIMATIONS> HashIDs::MonsterTriggers() {
    std::array<int, Constants::MAX_TARGET_ANIMATIONS> ids{};
    for (int i = 0; i < Constants::MAX_TARGET_ANIMATIONS; ++i)
        ids[i] = AnimationHash("TargetMonster" + std::to_string(i + 1));
    return ids;
}

}  // namespace game
