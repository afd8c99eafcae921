// The save-data tool as a player or support uses it: decode a saved game to JSON, encode one back,
// and clear refusals for anything else.
#include "app/save_data_tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

// Checks the save-data tool at two levels: the conversion between a record and JSON text in
// memory, then the whole command through its exit code and the files it leaves. kRecord and kJson
// hold the same record in two forms, so each direction is compared with the other. Their orders
// differ: the constructor takes the bunny scores 3 and 0 last, while the JSON puts them before the
// stars. The command tests work in a temporary folder that is made and removed around each test.
const game::SaveGameData kRecord(120, 7, 57, 40, 250, 3, std::vector<int>{0, 9, 13}, 9, 3, 0);
// Compared as exact text, so key order, spacing and the final newline all count.
constexpr const char* kJson =
    "{\"bestScoreEndless\": 120, \"lastScoreEndless\": 7, \"bestScoreTime\": 57, \"lastScoreTime\": 40, "
    "\"bestScoreBunny\": 3, \"lastScoreBunny\": 0, \"starsCount\": 250, \"skins_count\": 3, "
    "\"skinIdArray\": [0, 9, 13], \"currSkinID\": 9}\n";

TEST(SaveDataToolTest, JsonNamesTheFieldsInTheirStoredOrderAndReadsBack) {
    EXPECT_EQ(SaveDataToJson(kRecord), kJson);
    EXPECT_EQ(SaveDataFromJson(kJson).data, kRecord);
}

TEST(SaveDataToolTest, RefusesDocumentsThatAreNotARecord) {
    const std::string base = kJson;
    // Returns a changed copy, so each case starts from a valid document and breaks one thing.
    // `from` must occur in the text, or replace throws out_of_range; only its first occurrence
    // changes.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = base;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        std::string text;
        const char* error;
    };
    // 2147483648 is one above the largest 32-bit int and -2147483649 one below the smallest, so
    // both must be refused rather than wrapped. Each expected error is a fragment looked for
    // within the message.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[1, 2]", "must be a JSON object"},
        {with("\"currSkinID\": 9", "\"currSkinID\": 9, \"currSkinID\": 4"), "\"currSkinID\" is given twice"},
        {with("\"currSkinID\": 9", "\"currSkinID\": 9, \"gems\": 4"), "unknown field \"gems\""},
        {with(", \"currSkinID\": 9", ""), "\"currSkinID\" is missing"},
        {with("250", "2147483648"), "\"starsCount\" must be a whole number"},
        {with("250", "2.5"), "\"starsCount\" must be a whole number"},
        {with("250", "\"250\""), "\"starsCount\" must be a whole number"},
        {with("[0, 9, 13]", "[0, -2147483649]"), "\"skinIdArray\" must hold whole numbers"},
        {with("[0, 9, 13]", "7"), "\"skinIdArray\" must be an array"},
    };
    for (const Case& c : cases) {
        const ParsedSaveData parsed = SaveDataFromJson(c.text);
        EXPECT_FALSE(parsed.data) << c.text;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.text << " -> " << parsed.error;
    }
    // The smallest int itself is accepted. It is spelled as a subtraction because 2147483648 alone
    // does not fit a 32-bit int.
    EXPECT_EQ(SaveDataFromJson(with("120", "-2147483648")).data->bestScoreEndless, -2147483647 - 1);
}

class SaveDataToolRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("tarvonix-save-data-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Binary mode keeps the bytes unchanged; a file that cannot be opened reads as an empty
    // string.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(SaveDataToolRunTest, EncodesToAFileThatDecodesToTheSameRecord) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool reads it.
    std::ofstream(Path("in.json")) << kJson;
    ASSERT_EQ(RunSaveDataTool({"encode", Path("in.json"), "-o", Path("save.bin")}), 0);
    const std::string bytes = Slurp(Path("save.bin"));
    // Pins the encoded size, which a round trip alone would not notice changing.
    EXPECT_EQ(bytes.size(), 341u);
    const auto decoded = game::SaveGameData::Decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(decoded.data, kRecord);
}

TEST_F(SaveDataToolRunTest, RefusesWhatItCannotUseWithoutWritingAnything) {
    std::ofstream(Path("bad.json")) << "{\"starsCount\": 1}";
    std::ofstream(Path("junk.bin")) << "not a saved game";
    std::ofstream(Path("empty.bin"));
    // /dev/zero never ends, so reading it to the end would hang the test. "--out" is not an
    // accepted spelling of "-o", and bad.json lacks most of the fields.
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"decode"},
        {"decode", Path("missing.bin")},
        {"decode", dir_.string()},
        {"decode", "/dev/zero"},
        {"decode", Path("junk.bin")},
        {"decode", Path("empty.bin")},
        {"encode", Path("bad.json"), "-o", Path("out.bin")},
        {"encode", Path("bad.json"), "--out", Path("out.bin")},
        {"frobnicate", Path("bad.json")},
    };
    for (const auto& args : calls) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(RunSaveDataTool(args), 2) << joined;
    }
    // Both encode calls name out.bin, so neither may have created it.
    EXPECT_FALSE(fs::exists(Path("out.bin")));
}

}  // namespace
}  // namespace app
