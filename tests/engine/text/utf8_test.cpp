// UTF-8 decoding: a table of well-formed and ill-formed byte strings with the code points they
// must give (one U+FFFD per maximal ill-formed subsequence), then random bytes, which must never
// read past the input (the sanitizer build watches that) nor stall.
#include "engine/text/utf8.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

// The tests walk a byte string with a cursor that DecodeUtf8At moves past whatever it decoded, and
// compare the code points that come out. DecodeAll turns that walk into one string for the table
// of cases, while the random test runs the same walk by hand to check the cursor after each step.
// A further test covers DecodeUtf8, which fills a fixed buffer.
constexpr char32_t R = REPLACEMENT_CHARACTER;

std::u32string DecodeAll(std::string_view bytes) {
    std::u32string out;
    // No increment in the header: the call moves pos itself, so a decoder that left it alone would
    // loop here forever. Empty input gives an empty result.
    for (std::size_t pos = 0; pos < bytes.size();) out.push_back(DecodeUtf8At(bytes, pos));
    return out;
}

TEST(Utf8Test, DecodesLikeTheUnicodeRecommendation) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string expected;
    };
    // The count of R follows how far a prefix stays legal. E2 80 could still become a character,
    // so its cut-off gives one R; E0 must be followed by A0 to BF, so in E0 80 AF each byte fails
    // alone and gives three. The NUL case passes a length because the literal would otherwise end
    // at the zero, and the literal before "A" is split so that the hex escape does not swallow the
    // letter.
    const std::vector<Case> cases = {
        {"ASCII", "Ty", U"Ty"},
        {"two bytes", "\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"Cyrillic", "\xD0\x97\xD0\xB2\xD1\x83\xD0\xBA", U"Звук"},
        {"three bytes", "\xE2\x80\x94", U"\u2014"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"NUL is a character", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"lone continuation byte", "a\x80z", {U'a', R, U'z'}},
        {"two continuation bytes are two errors", "\x80\xBF", {R, R}},
        {"truncated at the end", "ab\xE2\x80", {U'a', U'b', R}},
        {"truncated before ASCII keeps the ASCII", "\xE2\x80" "A", {R, U'A'}},
        {"lead byte followed by a lead byte", "\xC3\xC3\xA9", {R, U'\u00E9'}},
        {"overlong slash, two bytes", "\xC0\xAF", {R, R}},
        {"overlong, three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"overlong, four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"F5 and above never start a character", "\xF5\x80\xFF", {R, R, R}},
        {"four-byte sequence cut after three", "\xF0\x9F\x98" "!", {R, U'!'}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.expected) << c.what;
}

TEST(Utf8Test, StopsWhenTheOutputIsFullAndSaysSo) {
    std::array<char32_t, 3> out{};
    // Starts as the opposite of what the first call must report, so a flag left unwritten fails
    // the test; the second call must then turn it back.
    bool complete = true;
    // The count is in code points, not bytes: four Cyrillic letters take eight bytes, and three
    // fit.
    EXPECT_EQ(DecodeUtf8("Звук", out, &complete), 3u);
    EXPECT_FALSE(complete);
    EXPECT_EQ(std::u32string(out.begin(), out.end()), U"Зву");
    EXPECT_EQ(DecodeUtf8("Зв", out, &complete), 2u);
    EXPECT_TRUE(complete);
}

TEST(Utf8Test, RandomBytesAlwaysMoveForwardWithinTheInput) {
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char& b : bytes) b = static_cast<char>(byte(random));
        std::size_t pos = 0, characters = 0;
        while (pos < bytes.size()) {
            const std::size_t before = pos;
            const char32_t c = DecodeUtf8At(bytes, pos);
            // ASSERT rather than EXPECT: it leaves the test at once, where a stalled cursor would
            // otherwise keep the loop running.
            ASSERT_GT(pos, before);
            ASSERT_LE(pos, bytes.size());
            ASSERT_TRUE(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
            ++characters;
        }
        ASSERT_LE(characters, bytes.size());
    }
}

}  // namespace
}  // namespace engine
