/*
 * Checks a text's size and nesting, parses it, and accepts it only if the top level is an object.
 * The first check that fails returns false with its reason in error; on success error is left as
 * it was.
 */
#include "engine/core/json_document.h"

#include <algorithm>

namespace engine {

namespace {

// The nesting of arrays and objects, outside strings.
int Nesting(std::string_view text) {
    // {"a":[1]} gives 2. Brackets inside a string do not count, and the escape flag keeps an
    // escaped quote from ending the string early.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

}  // namespace

bool ReadJsonObject(std::string_view text, std::size_t maxBytes, int maxNesting, nlohmann::json& out,
                    std::string& error) {
    if (text.size() > maxBytes) {
        error = "it is larger than " + std::to_string(maxBytes / 1024) + " KiB";
        return false;
    }
    if (Nesting(text) > maxNesting) {
        error = "it nests more than " + std::to_string(maxNesting) + " levels deep";
        return false;
    }
    // The parser's own exception stays in here.
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // An exception that carries no position is reported at the end of the text.
        std::size_t at = text.size();
        if (const auto* p = dynamic_cast<const nlohmann::json::parse_error*>(&e))
            at = std::min<std::size_t>(p->byte > 0 ? p->byte - 1 : 0, text.size());
        const std::string_view before = text.substr(0, at);
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        const std::size_t lineStart = before.rfind('\n');
        const std::size_t column = at - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        error = "it is not JSON (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
        return false;
    }
    // Valid JSON such as [1] fails here with out already overwritten; after a parse error out
    // keeps its old value.
    if (!out.is_object()) {
        error = "it is not a JSON object";
        return false;
    }
    return true;
}

}  // namespace engine
