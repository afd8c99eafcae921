// A restored backup is checked key by key against what the game relies on: a known key of the
// wrong type or out of range is refused with its name and the store is left as it was; keys the
// game does not know pass as they are.
#include "game/foundation/profile_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/prefs/prefs_json.h"

namespace game {
namespace {

using Entries = std::vector<std::pair<std::string, platform::PrefValue>>;

// Each case is one import that must fail: the call returns false, the error matches to the letter
// and the store still equals its snapshot. A reworded message in the check has to be changed here
// too.
TEST(ProfileValues, AnImportRefusesWhatTheGameCannotUseAndChangesNothing) {
    struct Case {
        std::string entry;
        std::string error;
    };
    // Several values sit one past a limit: 0 and 4 around 1 to 3, 601 after 600, 3 after 2. The
    // int 0 for SFXVolume lies within -80 to 0 and is still refused, because the type must be
    // float.
    const std::vector<Case> cases = {
        {R"("mode": {"int": 4})", R"(key "mode": must be an int from 1 to 3 (endless, time, bunny), got the int 4)"},
        {R"("mode": {"int": 0})", R"(key "mode": must be an int from 1 to 3 (endless, time, bunny), got the int 0)"},
        {R"("mode": {"string": "1"})", R"(key "mode": must be an int from 1 to 3 (endless, time, bunny), got a string)"},
        {R"("stars_count": {"int": -1})", R"(key "stars_count": must be an int of 0 or more, got the int -1)"},
        {R"("best_time": {"float": 3.5})", R"(key "best_time": must be an int of 0 or more, got the float 3.5)"},
        {R"("current_skin": {"int": -3})", R"(key "current_skin": must be an int of 0 or more, got the int -3)"},
        {R"("sec_to_gift": {"int": 601})",
         R"(key "sec_to_gift": must be an int from 0 to 600 seconds, got the int 601)"},
        {R"("consent": {"int": 3})",
         R"(key "consent": must be an int from 0 to 2 (not asked, agreed, declined), got the int 3)"},
        {R"("SFXVolume": {"float": "NaN"})",
         R"(key "SFXVolume": must be a float from -80 to 0 (decibels), got the float NaN)"},
        {R"("SFXVolume": {"float": 6})", R"(key "SFXVolume": must be a float from -80 to 0 (decibels), got the float 6)"},
        {R"("SFXVolume": {"int": 0})", R"(key "SFXVolume": must be a float from -80 to 0 (decibels), got the int 0)"},
        {R"("language": {"int": 1})", R"(key "language": must be a string (a language code), got the int 1)"},
        {R"("skins_id_aray": {"int": 5})",
         R"(key "skins_id_aray": must be a string (the owned skin ids, encoded), got the int 5)"},
        {R"("skins_id_aray": {"string": "AQAAAA"})",
         R"(key "skins_id_aray": must hold the owned skin ids, but holds a length that is not a multiple of 4)"},
        {R"("skins_id_aray": {"string": "Af////8="})",
         R"(key "skins_id_aray": must hold skin ids of 0 or more, but holds -1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        platform::MemoryPrefStore store;
        // Gives the store something to lose: against an empty one, an import that cleared it
        // before failing would go unnoticed.
        store.SetInt("mode", 2);
        const Entries before = store.All();
        std::string error;
        // The valid first_start stands ahead of the bad entry, so an import that wrote entries as
        // it read them would leave it behind and differ from `before`.
        const std::string doc = R"({"first_start": {"int": 0}, )" + c.entry + "}";
        EXPECT_FALSE(platform::ImportPrefsJson(store, doc, &error, &CheckProfileValue));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(store.All(), before);
    }
}

// The accepted side of the same limits: mode 3, 600 seconds, consent 0 and -80 decibels are still
// in range.
TEST(ProfileValues, AnImportKeepsWhatTheGameCanUseAndKeysItDoesNotKnow) {
    platform::MemoryPrefStore store;
    std::string error;
    const std::string doc = R"({
        "first_start": {"string": "any value"},
        "mode": {"int": 3},
        "best_endless": {"int": 2147483647},
        "sec_to_gift": {"int": 600},
        "consent": {"int": 0},
        "SFXVolume": {"float": -80.0},
        "language": {"string": "xx"},
        "skins_id_aray": {"string": "AQAAAAAJAAAADQAAAA=="},
        "future_setting": {"float": "NaN"},
        "mode_of_the_menu": {"int": -7}
    })";
    ASSERT_TRUE(platform::ImportPrefsJson(store, doc, &error, &CheckProfileValue)) << error;
    EXPECT_EQ(store.GetInt("mode"), 3);
    // The key begins with "mode" and holds a value "mode" would refuse, so a check that matched by
    // prefix would fail this import.
    EXPECT_EQ(store.GetInt("mode_of_the_menu"), -7);
    // Presence is tested rather than the value, since NaN compares unequal even to itself.
    EXPECT_TRUE(store.HasKey("future_setting"));
    EXPECT_EQ(store.GetString("first_start"), "any value");
    // The store began empty and the document has ten keys, so the count shows that none was
    // dropped or added.
    EXPECT_EQ(store.All().size(), 10u);
}

}  // namespace
}  // namespace game
