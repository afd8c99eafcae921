// Export and import of a whole store as JSON: exact text, exact round trip, refused documents.
#include "platform/prefs/prefs_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "platform/prefs/sqlite_pref_store.h"
#include "tests/platform/prefs/prefs_test_util.h"

namespace platform {
namespace {

using Entries = std::vector<std::pair<std::string, PrefValue>>;

// Equal entries, floats compared by bits (so -0.0 and NaN count).
::testing::AssertionResult SameEntries(const Entries& got, const Entries& want) {
    // Equal sizes are settled first, so want[i] stays in range in the loop.
    if (got.size() != want.size()) {
        return ::testing::AssertionFailure() << got.size() << " entries, want " << want.size();
    }
    for (size_t i = 0; i < got.size(); ++i) {
        const auto& [gk, gv] = got[i];
        const auto& [wk, wv] = want[i];
        // The variant indexes must match before the values are read: std::get<float> on an entry
        // of another type would throw. The index also keeps an int 5 and a float 5.0 apart.
        bool same = gk == wk && gv.index() == wv.index();
        if (same && std::holds_alternative<float>(gv)) {
            float a = std::get<float>(gv), b = std::get<float>(wv);
            // The payload of a NaN is not compared, as the JSON text "NaN" has no room for it.
            same = std::isnan(a) ? std::isnan(b) : std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
        } else if (same) {
            same = gv == wv;
        }
        if (!same) return ::testing::AssertionFailure() << "entry " << i << " (key \"" << gk << "\") differs";
    }
    return ::testing::AssertionSuccess();
}

TEST(PrefsJson, ExportWritesEveryKeyWithItsTypeInStoreOrder) {
    MemoryPrefStore store;
    store.SetInt("first_start", 0);
    store.SetFloat("SFXVolume", -80.0f);
    store.SetString("language", "pt");
    store.SetFloat("tenth", 0.1f);
    store.SetString("quote\"d", "line\nbreak \\ \"q\"");
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetFloat("neg_inf", -std::numeric_limits<float>::infinity());
    store.SetInt("min", std::numeric_limits<int>::min());
    // Keys come out in byte order, so the capital S precedes the small letters. Floats use a short
    // text that reads back the same, 0.1 rather than 0.100000001, and whole ones keep a decimal
    // point, as in -80.0. NaN and the infinities are quoted because JSON has no number for them.
    EXPECT_EQ(ExportPrefsJson(store),
              "{\n"
              "  \"SFXVolume\": {\"float\": -80.0},\n"
              "  \"first_start\": {\"int\": 0},\n"
              "  \"language\": {\"string\": \"pt\"},\n"
              "  \"min\": {\"int\": -2147483648},\n"
              "  \"nan\": {\"float\": \"NaN\"},\n"
              "  \"neg_inf\": {\"float\": \"-Infinity\"},\n"
              "  \"quote\\\"d\": {\"string\": \"line\\nbreak \\\\ \\\"q\\\"\"},\n"
              "  \"tenth\": {\"float\": 0.1}\n"
              "}\n");
    EXPECT_EQ(ExportPrefsJson(MemoryPrefStore()), "{}\n");
}

TEST(PrefsJson, RoundTripRestoresEveryValueExactly) {
    prefs_testing::TempDir dir;
    auto source = SqlitePrefStore::Open(dir.path());
    ASSERT_NE(source, nullptr);
    // These values sit at the edges of the formats: 16777215 is 2^24 - 1 and fills all 24
    // significant bits of a float, and denorm_min is the smallest positive float. The text entry
    // mixes characters JSON must escape with UTF-8, and the string with a NUL inside passes its
    // length.
    const Entries fixed = {
        {"SFXVolume", -80.0f},
        {"tenth", 0.1f},
        {"third", 1.0f / 3.0f},
        {"neg_zero", -0.0f},
        {"max", std::numeric_limits<float>::max()},
        {"min_normal", std::numeric_limits<float>::min()},
        {"denorm", std::numeric_limits<float>::denorm_min()},
        {"big_odd", 16777215.0f},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"inf", std::numeric_limits<float>::infinity()},
        {"imin", std::numeric_limits<int>::min()},
        {"imax", std::numeric_limits<int>::max()},
        {"text", std::string("\"quoted\" \\ back\nslash\t\x01 Привет ☃")},
        {"nul", std::string("a\0b", 3)},
        {"", std::string()},
    };
    for (const auto& [key, value] : fixed) source->Set(key, value);
    // Shortest decimals that must still read back as the very same float, all over the range.
    std::mt19937 rng(7);
    // The fixed seed repeats the same 3000 bit patterns on each run, so a failure can be
    // reproduced.
    for (int i = 0; i < 3000; ++i) {
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        // Random bits whose exponent is all ones are an infinity or a NaN, about one pattern in
        // 256. They are replaced by an ordinary number, for example 10 * 0.7 = 7 when i is 10.
        if (!std::isfinite(f)) f = static_cast<float>(i) * 0.7f;
        source->SetFloat("r" + std::to_string(i), f);
    }

    const std::string json = ExportPrefsJson(*source);
    MemoryPrefStore target;
    // This key is absent from the document. Import replaces the content rather than merging into
    // it, so the key must be gone afterwards.
    target.SetInt("stale", 1);
    std::string error;
    ASSERT_TRUE(ImportPrefsJson(target, json, &error)) << error;
    EXPECT_TRUE(SameEntries(target.All(), source->All()));
    EXPECT_FALSE(target.HasKey("stale"));

    // And back into a fresh SQLite store, surviving a reopen.
    prefs_testing::TempDir other;
    {
        // The inner scope destroys this store before the folder is opened again, so the comparison
        // reads what was stored there, not what one object held in memory.
        auto restored = SqlitePrefStore::Open(other.path());
        ASSERT_NE(restored, nullptr);
        ASSERT_TRUE(ImportPrefsJson(*restored, json, &error)) << error;
    }
    auto reopened = SqlitePrefStore::Open(other.path());
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(SameEntries(reopened->All(), source->All()));
    // Equal text on top of equal entries: exporting, importing and exporting again changes no
    // character.
    EXPECT_EQ(ExportPrefsJson(*reopened), json);
}

TEST(PrefsJson, ImportAcceptsEquivalentSpellings) {
    MemoryPrefStore store;
    std::string error;
    ASSERT_TRUE(ImportPrefsJson(store,
                                R"({"whole": {"float": 5}, "exp": {"float": 1e-3}, "inf": {"float": "Infinity"},
                                    "lo": {"int": -2147483648}, "hi": {"int": 2147483647}, "u": {"string": "\u00e9"}})",
                                &error))
        << error;
    // Listed in byte order of the keys, as All returns them, because SameEntries compares by
    // position.
    EXPECT_TRUE(SameEntries(store.All(), Entries{{"exp", 0.001f},
                                                 {"hi", std::numeric_limits<int>::max()},
                                                 {"inf", std::numeric_limits<float>::infinity()},
                                                 {"lo", std::numeric_limits<int>::min()},
                                                 {"u", std::string("é")},
                                                 {"whole", 5.0f}}));
    // An empty object is a valid document and clears the six entries of the import before.
    ASSERT_TRUE(ImportPrefsJson(store, " {} ", &error)) << error;
    EXPECT_TRUE(store.All().empty());
}

TEST(PrefsJson, MalformedDocumentIsRefusedAndTheStoreKept) {
    const std::string shape = R"(key "mode": value must be an object with exactly one of "int", "float", "string")";
    struct Case {
        std::string doc;
        std::string error;
    };
    // Positions count from 1: the document that lacks its last brace has 19 characters, so its end
    // is reported as column 20. A repeated type inside one value gives the shape error, while a
    // repeated preference has its own. Numbers are quoted as spelled, and 1e3 is no integer here
    // although its value is 1000. 1e39 exceeds the largest float, about 3.4e38, and -1e-50 is too
    // small for any float but zero; both are refused rather than altered.
    const std::vector<Case> cases = {
        {"",
         "not valid JSON: parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
         "input; expected '[', '{', or a literal"},
        {"{\"mode\": {\"int\": 1}",
         "not valid JSON: parse error at line 1, column 20: syntax error while parsing "
         "object - unexpected end of input; expected '}'"},
        {"{\"a\": {\"int\": 1}}\n  x",
         "not valid JSON: parse error at line 2, column 3: syntax error while parsing "
         "value - invalid literal; expected end of input"},
        {"[{\"mode\": {\"int\": 1}}]", "the document must be a JSON object of preferences, got an array"},
        {"42", "the document must be a JSON object of preferences, got 42"},
        {R"({"mode": 3})", shape},
        {R"({"mode": {}})", shape},
        {R"({"mode": {"int": 1, "float": 2.0}})", shape},
        {R"({"mode": {"bool": true}})", shape},
        {R"({"mode": {"int": 1, "int": 2}})", shape},
        {R"({"mode": {"int": 1}, "mode": {"int": 2}})", R"(key "mode" appears more than once)"},
        {R"({"mode": {"int": 2147483648}})", R"(key "mode": "int" value 2147483648 is out of the 32-bit range)"},
        {R"({"mode": {"int": -2147483649}})", R"(key "mode": "int" value -2147483649 is out of the 32-bit range)"},
        {R"({"mode": {"int": 1.5}})", R"(key "mode": "int" value must be an integer, got 1.5)"},
        {R"({"mode": {"int": "7"}})", R"(key "mode": "int" value must be an integer, got a string)"},
        {R"({"mode": {"float": "fast"}})", R"(key "mode": "float" value must be a number, got the string "fast")"},
        {R"({"mode": {"float": null}})", R"(key "mode": "float" value must be a number, got null)"},
        {R"({"mode": {"int": 99999999999999999999}})",
         R"(key "mode": "int" value 99999999999999999999 is out of the 32-bit range)"},
        {R"({"mode": {"int": 1e3}})", R"(key "mode": "int" value must be an integer, got 1e3)"},
        {R"({"mode": {"float": 1e39}})", R"(key "mode": "float" value 1e39 is out of the float range)"},
        {R"({"mode": {"float": -1e-50}})", R"(key "mode": "float" value -1e-50 is out of the float range)"},
        {R"({"mode": {"string": {"x": 1}}})", R"(key "mode": "string" value must be a string, got an object)"},
        {R"({"mode": [{"int": 1}]})", shape},
        {R"({"mode": {"string": 5}})", R"(key "mode": "string" value must be a string, got a number)"},
        {R"({"mode": {"string": ["a"]}})", R"(key "mode": "string" value must be a string, got an array)"},
        // The first entries are fine: nothing of them may land either.
        {R"({"a": {"int": 1}, "b": {"string": "x"}, "c": {"int": true}})",
         R"(key "c": "int" value must be an integer, got a boolean)"},
    };
    prefs_testing::TempDir dir;
    auto sqlite = SqlitePrefStore::Open(dir.path());
    ASSERT_NE(sqlite, nullptr);
    MemoryPrefStore memory;
    // The casts give both pointers one type, which the braced list needs. Both stores must refuse
    // a document with the same words and keep their content.
    for (PrefStore* store : {static_cast<PrefStore*>(sqlite.get()), static_cast<PrefStore*>(&memory)}) {
        store->SetInt("first_start", 1);
        store->SetString("language", "pt");
        const Entries before = store->All();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.doc);
            std::string error;
            EXPECT_FALSE(ImportPrefsJson(*store, c.doc, &error));
            EXPECT_EQ(error, c.error);
            // Compared after each document, so a partial import is pinned to the one that caused
            // it.
            EXPECT_EQ(store->All(), before);
        }
    }
}

}  // namespace
}  // namespace platform
