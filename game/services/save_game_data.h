// The progress kept in the cloud saved game: scores of the three modes, stars and skins, stored
// in the .NET binary object format exactly as the standard formatter writes a SaveGameData.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct DecodedSaveGameData;

class SaveGameData {
public:
    // The library the class is said to live in; existing saved games carry this name. It is not
    // matched when reading.
    static constexpr std::string_view DEFAULT_LIBRARY_NAME =
        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    static constexpr std::string_view CLASS_NAME = "SaveGameData";

    SaveGameData() = default;
    SaveGameData(int bestScoreEndless, int lastScoreEndless, int bestScoreTime, int lastScoreTime, int starsCount,
                 int skinsCount, std::span<const int> skinIdArray, int currSkinID, int bestScoreBunny,
                 int lastScoreBunny);

    // Fields in their stored order.
    std::int32_t bestScoreEndless = 0;
    std::int32_t lastScoreEndless = 0;
    std::int32_t bestScoreTime = 0;
    std::int32_t lastScoreTime = 0;
    std::int32_t bestScoreBunny = 0;
    std::int32_t lastScoreBunny = 0;
    std::int32_t starsCount = 0;
    std::int32_t skins_count = 0;
    std::vector<std::int32_t> skinIdArray;
    std::int32_t currSkinID = 0;

    bool operator==(const SaveGameData&) const = default;

    static std::vector<std::uint8_t> ToByteArray(const SaveGameData& data,
                                                 std::string_view libraryName = DEFAULT_LIBRARY_NAME);
    // Nothing (with the game's log line) for empty input or any stream that is not a whole,
    // valid SaveGameData.
    static std::optional<SaveGameData> FromByteArray(std::span<const std::uint8_t> bytes);

    // The same decoding, with the reason instead of a log line (tools).
    static DecodedSaveGameData Decode(std::span<const std::uint8_t> bytes);
};

struct DecodedSaveGameData {
    std::optional<SaveGameData> data;
    std::string error;  // one sentence when data is empty
};

}  // namespace game
