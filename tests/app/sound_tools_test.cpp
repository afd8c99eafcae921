// `tarvonix sounds export DIR`: one 16-bit WAV file per clip, named after its list and index,
// holding the clip's own samples.
#include "app/sound_tools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/scene/sound_bank.h"
#include "platform/files/files.h"
#include "tests/support/test_platform.h"

namespace app {
namespace {

// Exports the sounds to a temporary folder and checks each WAV file against the matching clip in a
// separately loaded SoundBank. The bank's entries give the file names, ReadBytes loads a file
// whole, and U32 and U16 pick little-endian header fields and samples out of it by offset. A
// second test covers a destination that cannot be created.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lowest byte first: 0x44 0xAC 0 0 is 68 + 172 * 256 = 44100. The top byte is made unsigned before
// its shift, since 128 or more would not fit an int. The caller must make sure that four bytes
// exist at `at`.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(SoundToolsTest, ExportWritesEveryClipAsAWavFileNamedAfterItsListAndIndex) {
    test_support::TempDir dir;
    const std::string out = dir.path() + "/sounds";  // made by the export
    ASSERT_EQ(ExportSounds(out), 0);
    std::string error;
    const auto bank = game::SoundBank::Load(platform::Resources(TARVONIX_ASSETS_DIR), &error);
    ASSERT_NE(bank, nullptr) << error;
    for (const game::SoundBank::Entry& e : bank->entries()) {
        const std::string name = std::string(e.list) + "_" + std::to_string(e.index) + ".wav";
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> b = ReadBytes(platform::JoinPath(out, name));
        // The fixed offsets below reach up to byte 43, so a shorter file has to stop the test
        // here.
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        // The RIFF size leaves out the first 8 bytes, the tag and the size itself.
        EXPECT_EQ(U32(b, 4), b.size() - 8);
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(U16(b, 20), 1);  // PCM
        EXPECT_EQ(U16(b, 22), 1);  // mono
        EXPECT_EQ(U32(b, 24), 44100u);
        EXPECT_EQ(U16(b, 34), 16);
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        const auto& samples = e.clip->samples();
        // Two bytes per sample; a mismatch stops here, before the loop could read past the end.
        ASSERT_EQ(U32(b, 40), samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); i += 97) {
            // The cast brings back the sign, 0xFFFF becoming -1. The tolerance below is one 16-bit
            // step, which leaves room for rounding.
            const auto pcm = static_cast<std::int16_t>(U16(b, 44 + 2 * i));
            ASSERT_NEAR(pcm / 32767.0f, samples[i], 1.0f / 32767.0f) << "sample " << i;
        }
    }
}

TEST(SoundToolsTest, ExportIntoAFolderThatCannotBeMadeFails) {
    test_support::TempDir dir;
    // A regular file stands where a parent folder is needed, so "sounds" cannot be made beneath
    // it.
    dir.Write("file", "not a folder");
    EXPECT_EQ(ExportSounds(dir.path() + "/file/sounds"), 1);
}

}  // namespace
}  // namespace app
