// One slingshot skin: its id (the index of its icon in the lottery's icon array) and its icon.
#pragma once

#include <cstdint>

namespace engine {
struct Sprite;
}

namespace game {

struct SlingshotSkin {
    SlingshotSkin(std::int32_t id, const engine::Sprite* icon) : id(id), icon(icon) {}
    std::int32_t id = 0;
    const engine::Sprite* icon = nullptr;
};

}  // namespace game
