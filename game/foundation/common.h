// What every game file sees: the engine's notions, unqualified, inside namespace game.
#pragma once

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/sequence/sequence.h"
#include "game/foundation/constants.h"
#include "game/foundation/tags.h"

namespace game {
using namespace ::engine;
}  // namespace game
