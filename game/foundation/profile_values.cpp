/*
 * Decides key by key whether a stored value has the type and range the game needs, and words the
 * problem when it does not. The checks share one pattern: an empty string means the value is fine,
 * and a failure ends with what was found instead. Skin ids are the exception in depth, since their
 * text is decoded and every element is looked at.
 */
#include "game/foundation/profile_values.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "game/foundation/constants.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/int_array_encoding.h"

namespace game {

namespace {

// Describes a value for the end of a message. A string's content is left out and only its type is
// named.
std::string Got(const platform::PrefValue& value) {
    switch (platform::TypeOf(value)) {
        case platform::PrefType::Int: return "got the int " + std::to_string(std::get<int>(value));
        case platform::PrefType::Float: {
            const float f = std::get<float>(value);
            // NaN and the infinities are spelled out here, so the text does not depend on how the
            // C library prints them.
            if (std::isnan(f)) return "got the float NaN";
            if (std::isinf(f)) return f > 0 ? "got the float Infinity" : "got the float -Infinity";
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
            return std::string("got the float ") + buf;
        }
        case platform::PrefType::String: return "got a string";
    }
    return {};
}

// get_if yields null for a value of another type, so a float 2.0 fails even where the int 2 would
// pass. Both bounds are inclusive.
std::string IntIn(const platform::PrefValue& value, int lo, int hi, const std::string& range) {
    const int* i = std::get_if<int>(&value);
    if (!i || *i < lo || *i > hi) return "must be an int " + range + ", " + Got(value);
    return {};
}

}  // namespace

std::string CheckProfileValue(std::string_view key, const platform::PrefValue& value) {
    using GM = GameManager;
    constexpr int kMax = std::numeric_limits<int>::max();
    // "first_start" counts by its presence alone: any value will do.
    if (key == GM::MODE)
        return IntIn(value, Constants::MODE_ENDLESS, Constants::MODE_BUNNY, "from 1 to 3 (endless, time, bunny)");
    if (key == GM::BEST_SCORE_ENDLESS || key == GM::LAST_SCORE_ENDLESS || key == GM::BEST_SCORE_TIME ||
        key == GM::LAST_SCORE_TIME || key == GM::BEST_SCORE_BUNNY || key == GM::LAST_SCORE_BUNNY ||
        key == GM::STARS_COUNT || key == GM::SKINS_COUNT || key == GM::CURRENT_SKIN)
        return IntIn(value, 0, kMax, "of 0 or more");
    if (key == GM::SECONDS_TO_GIFT)
        return IntIn(value, 0, Constants::MAX_SECONDS_TO_GIFT,
                     "from 0 to " + std::to_string(Constants::MAX_SECONDS_TO_GIFT) + " seconds");
    if (key == GM::CONSENT)
        return IntIn(value, Constants::CONSENT_NOT_SET, Constants::CONSENT_DISAGREE,
                     "from 0 to 2 (not asked, agreed, declined)");
    if (key == GM::SFX_VOLUME) {
        // The range test is written as a negated "inside" so that NaN, for which every comparison
        // is false, is refused too.
        const float* f = std::get_if<float>(&value);
        // Sound is on at 0 dB and off at -80 dB; the mixer takes nothing outside.
        if (!f || !(*f >= -80.0f && *f <= 0.0f)) return "must be a float from -80 to 0 (decibels), " + Got(value);
        return {};
    }
    if (key == GM::LANGUAGE) {
        if (!std::holds_alternative<std::string>(value)) return "must be a string (a language code), " + Got(value);
        return {};
    }
    // Three steps, each with its own message: the value is a string, the string decodes, and no id
    // is negative. An empty array passes, but an empty string does not, because it lacks the kind
    // byte.
    if (key == GM::SKINS_ID_ARRAY) {
        const std::string* text = std::get_if<std::string>(&value);
        if (!text) return "must be a string (the owned skin ids, encoded), " + Got(value);
        const DecodedIntArray decoded = DecodeIntArray(*text);
        if (!decoded.values) return "must hold the owned skin ids, but holds " + decoded.error;
        // A skin id indexes the skins' icons and colours.
        for (int id : *decoded.values)
            if (id < 0) return "must hold skin ids of 0 or more, but holds " + std::to_string(id);
        return {};
    }
    // Reached by "first_start" and by keys that no test above names; they are accepted whatever
    // their type.
    return {};
}

}  // namespace game
