/*
 * Finds the trace sink anew at every use through the active scene's session, null without a scene.
 */
#include "game/foundation/game_trace.h"

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"

namespace game {

GameTraceSink* GameTrace::SinkRef::get() const {
    const engine::Scene* scene = engine::Application::activeScene();
    return scene ? scene->session().observer<GameTraceSink>() : nullptr;
}

}  // namespace game
