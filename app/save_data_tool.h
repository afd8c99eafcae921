// `tarvonix save-data`: the cloud record as JSON and back, for players and support.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/services/save_game_data.h"

namespace app {

// One JSON object with the record's field names, in their stored order, and a line break.
std::string SaveDataToJson(const game::SaveGameData& data);

struct ParsedSaveData {
    std::optional<game::SaveGameData> data;
    std::string error;  // one sentence naming the problem (and the field) when data is empty
};
// Exactly the ten fields, each a whole number in 32-bit range (skinIdArray an array of them).
ParsedSaveData SaveDataFromJson(std::string_view text);

// args after "save-data": decode FILE | encode JSONFILE [-o FILE]. Returns the exit code.
int RunSaveDataTool(const std::vector<std::string>& args);

}  // namespace app
