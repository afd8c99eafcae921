// Behaviour every preference store shares, run against the volatile and the SQLite store.
#include "platform/prefs/pref_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "platform/prefs/sqlite_pref_store.h"
#include "tests/platform/prefs/prefs_test_util.h"

namespace platform {
namespace {

using Entries = std::vector<std::pair<std::string, PrefValue>>;

// The name doubles as the test suffix and, through PrintTo, as what GoogleTest prints for the
// parameter instead of raw bytes. The folder passed to make is the fixture's own; the memory store
// ignores it.
struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<PrefStore>(const std::string& dir)> make;
    friend void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }
};

class PrefStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        // A store that fails to open is caught here, and a fatal failure in SetUp keeps the test
        // body from running on a null pointer.
        store = GetParam().make(dir.path());
        ASSERT_NE(store, nullptr);
    }
    // Declared before the store and so destroyed after it: the store is gone before the owner of
    // its folder goes away.
    prefs_testing::TempDir dir;
    std::unique_ptr<PrefStore> store;
};

// Same bits, so that -0.0 and NaN count too.
bool SameFloat(float a, float b) {
    // Plain == would call -0.0 and 0.0 equal and NaN unequal to itself. Any NaN matches any other,
    // so a changed payload is not a failure.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

TEST_P(PrefStoreContract, ValuesReadBackAsSetWithTheirType) {
    const std::string sqlish = "it's\"; DROP TABLE prefs; --";
    struct Case {
        std::string key;
        PrefValue value;
    };
    // The strings with a NUL inside pass their length, since a plain literal would stop there: the
    // four-byte key at the end would shrink to a lone k.
    const std::vector<Case> cases = {
        {"first_start", 0},
        {"stars", -1},
        {"min", std::numeric_limits<int>::min()},
        {"max", std::numeric_limits<int>::max()},
        {"SFXVolume", -80.0f},
        {"tenth", 0.1f},
        {"negative_zero", -0.0f},
        {"largest", std::numeric_limits<float>::max()},
        {"tiniest", std::numeric_limits<float>::denorm_min()},
        {"infinity", -std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"language", std::string("pt")},
        {"empty", std::string()},
        {"cyrillic", std::string("Привет, мир")},
        {"with_nul", std::string("a\0b", 3)},
        {"long", std::string(20000, 'x')},
        {sqlish, std::string(sqlish)},
        {"", 7},
        {std::string("k\0ey", 4), 8},
    };
    // All values are written before the first is read, so a write that disturbs another key is
    // noticed.
    for (const Case& c : cases) store->Set(c.key, c.value);
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + c.key);
        ASSERT_EQ(store->TypeOfKey(c.key), TypeOf(c.value));
        if (const int* i = std::get_if<int>(&c.value)) {
            // The fallback differs from every int in the table, so a value that was not found
            // cannot pass as one that was.
            EXPECT_EQ(store->GetInt(c.key, 12345), *i);
        }
        if (const float* f = std::get_if<float>(&c.value)) {
            float got = store->GetFloat(c.key, 12345.0f);
            EXPECT_TRUE(SameFloat(got, *f)) << got << " vs " << *f;
        }
        if (const std::string* s = std::get_if<std::string>(&c.value)) {
            EXPECT_EQ(store->GetString(c.key, "dflt"), *s);
        }
    }
    EXPECT_EQ(store->All().size(), cases.size());
    // The key that looks like SQL was a key, not a statement: the rest is still there.
    EXPECT_EQ(store->GetString("language"), "pt");
}

TEST_P(PrefStoreContract, MissingKeyOrOtherTypeYieldsTheDefault) {
    store->SetInt("count", 3);
    store->SetFloat("volume", 0.5f);
    store->SetString("name", "ana");

    EXPECT_FALSE(store->HasKey("absent"));
    EXPECT_EQ(store->TypeOfKey("absent"), std::nullopt);
    EXPECT_EQ(store->GetInt("absent", 9), 9);
    EXPECT_EQ(store->GetFloat("absent", 1.5f), 1.5f);
    EXPECT_EQ(store->GetString("absent", "none"), "none");
    EXPECT_EQ(store->GetInt("absent"), 0);
    EXPECT_EQ(store->GetFloat("absent"), 0.0f);
    EXPECT_EQ(store->GetString("absent"), "");

    // No conversion between types: an int is not a float, a float not an int, a string neither.
    EXPECT_EQ(store->GetFloat("count", -2.0f), -2.0f);
    EXPECT_EQ(store->GetString("count", "d"), "d");
    EXPECT_EQ(store->GetInt("volume", -2), -2);
    EXPECT_EQ(store->GetString("volume", "d"), "d");
    EXPECT_EQ(store->GetInt("name", -2), -2);
    EXPECT_EQ(store->GetFloat("name", -2.0f), -2.0f);

    // Setting another type replaces the value and its type.
    store->SetString("count", "three");
    EXPECT_EQ(store->TypeOfKey("count"), PrefType::String);
    EXPECT_EQ(store->GetInt("count", -1), -1);
    EXPECT_EQ(store->GetString("count"), "three");
    // The three are count, volume and name: changing a type must not leave a second entry under
    // the same key.
    EXPECT_EQ(store->All().size(), 3u);
}

TEST_P(PrefStoreContract, AllIsOrderedByKeyBytes) {
    // In UTF-8 ä begins with 0xC3, above the ASCII letters, so it comes last only when bytes
    // compare as unsigned. B is 0x42 and therefore comes before a, which is 0x61.
    for (const char* key : {"b", "ä", "B", "a", "", "ab"}) store->SetInt(key, 1);
    std::vector<std::string> keys;
    for (const auto& [key, value] : store->All()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "ab", "b", "ä"}));
}

TEST_P(PrefStoreContract, ReplaceAllSwapsTheWholeContentOrNothing) {
    store->SetInt("old", 1);
    store->SetString("kept_name", "x");
    std::string error;
    ASSERT_TRUE(store->ReplaceAll({{"z", 2.5f}, {"kept_name", std::string("y")}, {"a", 4}}, &error)) << error;
    EXPECT_EQ(store->All(), (Entries{{"a", 4}, {"kept_name", std::string("y")}, {"z", 2.5f}}));

    // Two valid entries stand before the repeated q, so the unchanged content below proves that
    // neither q nor w was left behind by the refused call.
    EXPECT_FALSE(store->ReplaceAll({{"q", 1}, {"w", 2}, {"q", 3}}, &error));
    EXPECT_EQ(error, "duplicate key \"q\"");
    EXPECT_EQ(store->All(), (Entries{{"a", 4}, {"kept_name", std::string("y")}, {"z", 2.5f}}));

    ASSERT_TRUE(store->ReplaceAll({}, &error)) << error;
    EXPECT_TRUE(store->All().empty());
}

// Records what an observer saw, and what the store held at that moment.
class RecordingObserver final : public PrefObserver {
public:
    explicit RecordingObserver(const PrefStore& s) : store(s) {}
    void OnPrefSet(std::string_view key, const PrefValue& value) override {
        // Reading the store from inside the callback shows whether the write came first. GetInt
        // does not convert, so a float appears as stored=-999 even when it is present; only the
        // int events prove the order.
        events.push_back("set " + std::string(key) + (TypeOf(value) == PrefType::Int ? " int" : " other") +
                         " stored=" + std::to_string(store.GetInt(key, -999)));
    }
    void OnPrefFlush() override { events.push_back("flush"); }
    // A reference, so the store must outlive the observer.
    const PrefStore& store;
    std::vector<std::string> events;
};

TEST_P(PrefStoreContract, ObserverSeesEachSetAfterItsWriteAndEachFlush) {
    RecordingObserver observer(*store);
    store->SetObserver(&observer);
    store->SetInt("level", 4);
    store->SetFloat("volume", 1.0f);
    store->Save();
    store->SetInt("level", 5);
    // The fixture's store outlives the local observer, so the observer is detached before the test
    // ends. The set to 6 and the second Save that follow must leave no event.
    store->SetObserver(nullptr);
    store->SetInt("level", 6);
    store->Save();
    EXPECT_EQ(observer.events, (std::vector<std::string>{"set level int stored=4", "set volume other stored=-999",
                                                         "flush", "set level int stored=5"}));
}

// Each contract test runs once per kind, under a name ending in /Memory or /Sqlite; a further
// store is covered by adding its StoreKind here.
INSTANTIATE_TEST_SUITE_P(Stores, PrefStoreContract,
                         ::testing::Values(StoreKind{"Memory",
                                                     [](const std::string&) -> std::unique_ptr<PrefStore> {
                                                         return std::make_unique<MemoryPrefStore>();
                                                     }},
                                           StoreKind{"Sqlite",
                                                     [](const std::string& dir) -> std::unique_ptr<PrefStore> {
                                                         return SqlitePrefStore::Open(dir);
                                                     }}),
                         [](const auto& param) { return std::string(param.param.name); });

// Save runs the sync before telling the observer: the flush in the trace means it is done.
TEST(MemoryPrefStore, FlushIsReportedAfterTheSync) {
    MemoryPrefStore store;
    struct Observer final : PrefObserver {
        const MemoryPrefStore* s = nullptr;
        std::vector<int> syncCountsAtFlush;
        void OnPrefSet(std::string_view, const PrefValue&) override {}
        // The count is read at the moment of the callback: reporting before the sync would record
        // 0 and 1 instead of 1 and 2.
        void OnPrefFlush() override { syncCountsAtFlush.push_back(s->syncCount); }
    } observer;
    // Set before the observer is attached and Save is called, because OnPrefFlush reads through
    // this pointer.
    observer.s = &store;
    store.SetObserver(&observer);
    store.Save();
    store.Save();
    EXPECT_EQ(observer.syncCountsAtFlush, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace platform
