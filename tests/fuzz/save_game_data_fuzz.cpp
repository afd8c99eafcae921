// Feeds arbitrary bytes to the cloud record's reader: it must refuse or decode, never crash,
// read out of bounds or take memory the input could not account for.
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/services/save_game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const game::DecodedSaveGameData decoded = game::SaveGameData::Decode(std::span(data, size));
    if (decoded.data) {
        // Whatever decodes re-encodes and decodes to the same record.
        const auto again = game::SaveGameData::Decode(game::SaveGameData::ToByteArray(*decoded.data));
        if (!again.data || !(*again.data == *decoded.data)) __builtin_trap();
    }
    return 0;
}
