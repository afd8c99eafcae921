// A JSON object read from a data file's text (animations, screen layouts), bounded before the
// parser sees it: no larger than `maxBytes`, nested no deeper than `maxNesting`. The error says
// where a malformed file breaks, by line and column. Runs at start, never in a frame.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

bool ReadJsonObject(std::string_view text, std::size_t maxBytes, int maxNesting, nlohmann::json& out,
                    std::string& error);

}  // namespace engine
