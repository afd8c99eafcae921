// The cloud record's stored form: the exact bytes the standard formatter writes, the other valid
// ways to write the same object, and every kind of broken or hostile stream refused cleanly.
#include "game/services/save_game_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/nrbf/nrbf.h"

namespace game {
namespace {

namespace nrbf = platform::nrbf;
using Bytes = std::vector<std::uint8_t>;

// The arguments do not follow the stream's order: stars, skin count, ids and current skin come
// before the two Bunny scores. Here 250 is starsCount, 9 is currSkinID, and the final 3 and 0 are
// bestScoreBunny and lastScoreBunny.
const SaveGameData kExample(120, 7, 57, 40, 250, 3, std::vector<int>{0, 9, 13}, 9, 3, 0);

// Pairs up lower-case hex digits and skips other characters, so the spaces in the literals are
// only for reading. An upper-case digit would be skipped too, and an odd last digit is dropped.
Bytes FromHex(std::string_view hex) {
    Bytes out;
    // -1 means that no high digit is waiting. For "46" the 4 is kept here, then the 6 completes 4
    // * 16 + 6 = 70.
    int nibble = -1;
    for (char c : hex) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// The example record as the standard formatter writes it, built from its published listing.
Bytes ExampleBytes() {
    // The 17-byte header names object 1 as the root. The library record follows with id 2 and the
    // name length 0x46 = 70, which must match the text appended next.
    Bytes b = FromHex("00 01000000 ffffffff 01000000 00000000  0c 02000000 46");
    Append(b, "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    // Record kind 5 is a class with its members and their types. It has id 1 and a 12-character
    // name, then the member count 10.
    Bytes tail = FromHex("05 01000000 0c");
    b.insert(b.end(), tail.begin(), tail.end());
    Append(b, "SaveGameData");
    b.insert(b.end(), {0x0a, 0, 0, 0});
    for (std::string_view name : {"bestScoreEndless", "lastScoreEndless", "bestScoreTime", "lastScoreTime",
                                  "bestScoreBunny", "lastScoreBunny", "starsCount", "skins_count", "skinIdArray",
                                  "currSkinID"}) {
        // The format stores string lengths in groups of 7 bits. One byte is enough here because
        // the longest name has 16 characters, well below 128.
        b.push_back(static_cast<std::uint8_t>(name.size()));
        Append(b, name);
    }
    // Ten member kinds come first (0 primitive, 7 primitive array), then ten type bytes (8 is
    // Int32), then library id 2. The values follow in name order. The ids are only a reference
    // (09) to object 3, the array record (0f) written after the class, and 0b ends the message.
    tail = FromHex(
        "00 00 00 00 00 00 00 00 07 00  08 08 08 08 08 08 08 08 08 08  02000000"
        "78000000 07000000 39000000 28000000 03000000 00000000 fa000000 03000000"
        "09 03000000  09000000  0f 03000000 03000000 08 00000000 09000000 0d000000  0b");
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Writes SaveGameData objects in the other ways the format allows.
struct StreamBuilder {
    nrbf::Writer w;
    // Writes only the part that class records with member names share. The caller must go on with
    // the member types, if the kind has them, then the library id and the values in the order of
    // the names.
    void ClassHeader(std::uint8_t kind, std::int32_t id, const std::vector<std::string>& names) {
        w.Byte(kind);
        w.Int32(id);
        w.String("SaveGameData");
        w.Int32(static_cast<std::int32_t>(names.size()));
        for (const auto& n : names) w.String(n);
    }
    // Record kind 15 is a one-dimensional array of primitives, and 8 gives the element type Int32.
    // The elements follow without any marks of their own.
    void IntArray(std::int32_t id, const std::vector<std::int32_t>& values) {
        w.Byte(15);
        w.Int32(id);
        w.Int32(static_cast<std::int32_t>(values.size()));
        w.Byte(8);
        for (std::int32_t v : values) w.Int32(v);
    }
};

// Splits the result so that the tests can compare the optional directly with a record. The error
// is copied out on success as well, which replaces any text left from an earlier call.
std::optional<SaveGameData> Decode(const Bytes& bytes, std::string* error = nullptr) {
    DecodedSaveGameData d = SaveGameData::Decode(bytes);
    if (error) *error = d.error;
    return d.data;
}

TEST(SaveGameDataTest, WritesTheStandardFormattersBytesAndReadsThemBack) {
    const Bytes written = SaveGameData::ToByteArray(kExample);
    // 341 is also what the offsets in the patched streams below rest on. A change in the layout
    // shows up here first.
    EXPECT_EQ(written.size(), 341u);
    EXPECT_EQ(written, ExampleBytes());
    EXPECT_EQ(Decode(written), kExample);

    // With no ids the array has length 0, which must come back as an empty list and not as an
    // error. Only the round trip is checked here, not the bytes.
    const SaveGameData empty(0, 0, 0, 0, 0, 0, {}, 0, 0, 0);
    EXPECT_EQ(Decode(SaveGameData::ToByteArray(empty, "Assembly-CSharp")), empty);
}

TEST(SaveGameDataTest, TheConstructorCopiesTheIdsItIsGiven) {
    std::vector<int> ids{0, 4};
    SaveGameData d(1, 2, 3, 4, 5, 2, ids, 4, 6, 7);
    // Changing the caller's vector after construction would show in the record if it kept a
    // reference to it.
    ids[0] = 99;
    EXPECT_EQ(d.skinIdArray, (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(d.bestScoreBunny, 6);
    EXPECT_EQ(d.lastScoreBunny, 7);
    EXPECT_EQ(d.starsCount, 5);
}

TEST(SaveGameDataTest, ReadsTheOtherValidWaysToWriteTheSameObject) {
    const std::vector<std::string> reordered = {"currSkinID",     "skinIdArray",    "starsCount",      "skins_count",
                                                "bestScoreBunny", "lastScoreBunny", "bestScoreTime",   "lastScoreTime",
                                                "bestScoreEndless", "lastScoreEndless"};
    // Runs parallel to the names above. The 0 in the second place only keeps the indexes aligned:
    // the builders write the array for skinIdArray and do not read that value.
    const std::vector<std::int32_t> reorderedValues = {9, 0, 250, 3, 3, 0, 57, 40, 120, 7};

    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the names and values
        // are passed in as arguments.
        Bytes (*build)(const std::vector<std::string>&, const std::vector<std::int32_t>&);
    };
    const Case cases[] = {
        {"members in another order, other ids, the array before the class, trailing bytes",
         [](const std::vector<std::string>& names, const std::vector<std::int32_t>& values) {
             StreamBuilder s;
             s.w.Header(40);
             s.w.Library(7, "Assembly-CSharp");
             s.ClassHeader(5, 40, names);
             // The first pass gives each member's kind and the second its extra information. Both
             // kinds used here, primitive and primitive array, need one type byte, so the second
             // pass writes 8 for each member.
             for (std::size_t i = 0; i < names.size(); ++i) s.w.Byte(names[i] == "skinIdArray" ? 7 : 0);
             for (std::size_t i = 0; i < names.size(); ++i) s.w.Byte(8);
             // Must repeat the id given to Library above, since the class record names its library
             // by this number.
             s.w.Int32(7);
             for (std::size_t i = 0; i < names.size(); ++i) {
                 if (names[i] == "skinIdArray") {
                     // The slot holds a reference to id 12, which the reader can resolve only
                     // after it reaches the array record.
                     s.w.Byte(9);
                     s.w.Int32(12);
                 } else {
                     s.w.Int32(values[i]);
                 }
             }
             s.IntArray(12, {0, 9, 13});
             s.w.MessageEnd();
             Bytes b = s.w.Take();
             // Bytes after the message end do not belong to the message and must not make the
             // decoding fail.
             b.insert(b.end(), {0xde, 0xad, 0xbe, 0xef});
             return b;
         }},
        {"members declared as objects holding typed values, the array inline as a rank-1 binary array",
         [](const std::vector<std::string>& names, const std::vector<std::int32_t>& values) {
             StreamBuilder s;
             s.w.Header(1);
             s.w.Library(2, "Assembly-CSharp");
             s.ClassHeader(5, 1, names);
             // As the kind Object carries no extra information, the library id follows at once,
             // with no type bytes between.
             for (std::size_t i = 0; i < names.size(); ++i) s.w.Byte(2);  // Object, no extra info
             s.w.Int32(2);
             for (std::size_t i = 0; i < names.size(); ++i) {
                 if (names[i] == "skinIdArray") {
                     s.w.Byte(7);  // BinaryArray, single, rank 1, length 3, Primitive Int32
                     s.w.Int32(5);
                     s.w.Byte(0);
                     s.w.Int32(1);
                     s.w.Int32(3);
                     s.w.Byte(0);
                     s.w.Byte(8);
                     for (std::int32_t v : {0, 9, 13}) s.w.Int32(v);
                 } else {
                     // The two eights mean different things: the first is the record kind for a
                     // typed primitive value, the second is the type Int32. A member declared as
                     // Object needs this, because the class record does not say what it holds.
                     s.w.Byte(8);
                     s.w.Byte(8);
                     s.w.Int32(values[i]);
                 }
             }
             s.w.MessageEnd();
             return s.w.Take();
         }},
        {"member types left out (known schema), an unknown extra class in front, ClassWithId",
         [](const std::vector<std::string>& names, const std::vector<std::int32_t>& values) {
             StreamBuilder s;
             s.w.Header(9);
             s.w.Library(2, "Assembly-CSharp");
             // A first SaveGameData (id 3) whose metadata the root reuses through ClassWithId.
             s.ClassHeader(3, 3, names);
             s.w.Int32(2);
             for (std::size_t i = 0; i < names.size(); ++i) {
                 if (names[i] == "skinIdArray") {
                     s.w.Byte(9);
                     s.w.Int32(4);
                 } else {
                     s.w.Int32(0);
                 }
             }
             s.IntArray(4, {});
             // Record kind 1 gives its own object id, 9, and then the id whose member list it
             // borrows, 3. The header names 9 as the root, so a decoder that took the first
             // SaveGameData it met would return the zeros of object 3.
             s.w.Byte(1);
             s.w.Int32(9);
             s.w.Int32(3);
             for (std::size_t i = 0; i < names.size(); ++i) {
                 if (names[i] == "skinIdArray") {
                     s.w.Byte(9);
                     s.w.Int32(10);
                 } else {
                     s.w.Int32(values[i]);
                 }
             }
             s.IntArray(10, {0, 9, 13});
             s.w.MessageEnd();
             return s.w.Take();
         }},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Decode(c.build(reordered, reorderedValues), &error), kExample) << c.what << ": " << error;
    }
}

TEST(SaveGameDataTest, SkipsMembersTheClassDoesNotHave) {
    StreamBuilder s;
    s.w.Header(1);
    s.w.Library(2, "x");
    std::vector<std::string> names = {"bestScoreEndless", "lastScoreEndless", "bestScoreTime", "lastScoreTime",
                                      "bestScoreBunny",   "lastScoreBunny",   "starsCount",    "skins_count",
                                      "skinIdArray",      "currSkinID",       "note",          "ratio"};
    s.ClassHeader(5, 1, names);
    // Kinds for the eight scores and counts, then the array, currSkinID, and the two extra
    // members.
    for (int i = 0; i < 8; ++i) s.w.Byte(0);
    s.w.Byte(7);
    s.w.Byte(0);
    s.w.Byte(1);  // String
    s.w.Byte(0);  // Primitive Double
    // Ten type bytes serve the eight integers, the array's elements and currSkinID. The string
    // adds none, and the 6 after them is the type Double for the ratio.
    for (int i = 0; i < 10; ++i) s.w.Byte(8);
    s.w.Byte(6);
    s.w.Int32(2);
    // Stream order again, with the Bunny scores 3 and 0 ahead of the stars and the skin count.
    for (int v : {120, 7, 57, 40, 3, 0, 250, 3}) s.w.Int32(v);
    s.w.Byte(9);
    s.w.Int32(3);
    s.w.Int32(9);
    s.w.Byte(6);  // the note, inline
    s.w.Int32(4);
    s.w.String("hello");
    // A skipped value must still be read at its full width. If the reader passed over fewer than
    // these 8 bytes, it would take the rest for the start of the array record.
    for (int i = 0; i < 8; ++i) s.w.Byte(0);  // 0.0
    s.IntArray(3, {0, 9, 13});
    s.w.MessageEnd();
    std::string error;
    EXPECT_EQ(Decode(s.w.Take(), &error), kExample) << error;
}

// Bytes of the example with one edit, at an offset of the published listing.
Bytes Patched(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    Bytes b = ExampleBytes();
    std::size_t i = at;
    // Overwrites and never inserts, so the length stays 341 and later offsets keep their meaning.
    // The index is not checked: the edit must end inside the example.
    for (std::uint8_t v : bytes) b[i++] = v;
    return b;
}

TEST(SaveGameDataTest, RefusesEveryBrokenStreamWithItsReason) {
    // The header takes 17 bytes and the library record 6 + 70, so the class starts at 93 = 0x5d.
    // The reference takes 5 bytes and currSkinID 4, which puts the array 9 bytes after kArrayRef.
    const std::size_t kClassRecord = 0x5d, kArrayRef = 0x135, kArray = 0x13e;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;  // a part of the error sentence
    };
    // Each byte adds 7 bits, lowest first: 127 + 127 * 128 + 3 * 16384 = 65535.
    Bytes lengthBeyond = Patched(0x11 + 5, {0xff, 0xff, 0x03});  // library name said to be 65535 bytes
    // A length takes at most five bytes, and here the fifth still says that another one follows.
    Bytes badLength = Patched(0x11 + 5, {0xff, 0xff, 0xff, 0xff, 0xff});
    // Changes the low byte of the referenced id from 3 to 4, an id that no record has.
    Bytes dangling = Patched(kArrayRef + 1, {0x04});
    // Gives the array the id of the class object. The reference to 3 then leads nowhere as well,
    // but the repeated id is the reason that must be reported.
    Bytes duplicate = Patched(kArray + 1, {0x01});
    Bytes negative = Patched(kArray + 5, {0xff, 0xff, 0xff, 0xff});
    // The little-endian length is 65536, which would need 262144 bytes of elements where only 12
    // and the end mark follow.
    Bytes longArray = Patched(kArray + 5, {0x00, 0x00, 0x01, 0x00});
    Bytes unknownKind = Patched(kArray, {0x63});
    Bytes method = Patched(kArray, {0x15});
    Bytes wrongClass = Patched(kClassRecord + 6, {'X'});
    Bytes wrongKind = Patched(kArray + 9, {0x0f});  // the ids said to be unsigned
    Bytes zeroId = Patched(kClassRecord + 1, {0x00});
    // The four bytes are -3 as a signed 32-bit integer.
    Bytes negativeRef = Patched(kArrayRef + 1, {0xfd, 0xff, 0xff, 0xff});
    Bytes noEnd = ExampleBytes();
    noEnd.pop_back();
    Bytes noHeader = ExampleBytes();
    noHeader[0] = 0x0c;
    // The array's slot refers to the class object itself.
    Bytes self = Patched(kArrayRef + 1, {0x01});
    const Case cases[] = {
        {"a length beyond the data", lengthBeyond, "ends inside"},
        {"a bad length encoding", badLength, "bad length"},
        {"a dangling reference", dangling, "leads nowhere"},
        {"a duplicate id", duplicate, "used twice"},
        {"a negative length", negative, "negative"},
        {"an array longer than the data", longArray, "longer than the stream"},
        {"an unknown record kind", unknownKind, "unknown record kind 99"},
        {"a method record", method, "method"},
        {"another class", wrongClass, "not a SaveGameData"},
        {"ids of another type", wrongKind, "not an array of 32-bit integers"},
        {"an id of 0", zeroId, "the id 0"},
        {"a reference to a negative id", negativeRef, "not above 0"},
        {"no message end", noEnd, "before its message end"},
        {"no header", noHeader, "does not start with a header"},
        {"an object containing itself", self, "contains itself"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Decode(c.bytes, &error)) << c.what;
        // Checking the reason keeps a case from passing because the stream was refused for some
        // other fault.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SaveGameDataTest, RefusesEveryTruncationOfAValidStream) {
    const Bytes whole = ExampleBytes();
    // The last byte is the message end, so each shorter prefix is incomplete. Length 0 is left to
    // the FromByteArray test, which expects a warning for it.
    for (std::size_t n = 1; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(Decode(cut)) << n << " bytes";
    }
}

TEST(SaveGameDataTest, BoundsWhatAHostileStreamCanCost) {
    // Records nested far deeper than any real object: refused, not recursed into.
    nrbf::Writer w;
    w.Header(1);
    for (int i = 1; i <= 5000; ++i) {
        w.Byte(16);  // an object array of one element, holding the next
        w.Int32(i);
        w.Int32(1);
    }
    std::string error;
    EXPECT_FALSE(Decode(w.Take(), &error));
    // The stream also stops without a message end, so this text shows that the depth limit was
    // reached before the data ran out.
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;

    // A rank-32 array whose lengths multiply far beyond the data.
    nrbf::Writer big;
    big.Header(1);
    big.Byte(7);
    big.Int32(1);
    big.Byte(2);
    big.Int32(32);
    // Three such lengths already multiply past 64 bits, so a plain product could wrap to a small
    // number. Nothing follows the lengths, so the refusal must come from them alone.
    for (int i = 0; i < 32; ++i) big.Int32(0x7fffffff);
    EXPECT_FALSE(Decode(big.Take(), &error));
    EXPECT_NE(error.find("more elements than a stream can hold"), std::string::npos) << error;

    // A null run cannot claim more of its array than the array has.
    nrbf::Writer nulls;
    nulls.Header(1);
    nulls.Byte(16);
    nulls.Int32(1);
    nulls.Int32(2);
    // Record kind 14 stands for a run of nulls with a 32-bit count, here 2147483647 for an array
    // of 2 elements.
    nulls.Byte(14);
    nulls.Int32(0x7fffffff);
    EXPECT_FALSE(Decode(nulls.Take(), &error));
    EXPECT_NE(error.find("past the end of its array"), std::string::npos) << error;
}

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check for
// that.
Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(TARVONIX_TEST_FIXTURES_DIR) / "nrbf" / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(SaveGameDataTest, SurvivesRealStreamsOfOtherClassesAndRefusesThem) {
    for (const char* name : {"binary_arrays.dat", "empty_string.dat", "game_data.dat", "primitive_arrays.dat",
                             "primitives.dat", "string_array.dat"}) {
        const Bytes bytes = ReadFixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        const nrbf::ReadResult read = nrbf::Read(bytes);
        // The generic reader must accept the stream first. This shows that the refusal below comes
        // from the class check and not from a parsing failure.
        EXPECT_TRUE(read.document) << name << ": " << read.error;
        std::string error;
        EXPECT_FALSE(Decode(bytes, &error)) << name;
        EXPECT_NE(error.find("not a SaveGameData"), std::string::npos) << name << ": " << error;
    }
}

TEST(SaveGameDataTest, FromByteArrayLogsTheGamesLines) {
    platform::ScopedLogCapture log;
    EXPECT_FALSE(SaveGameData::FromByteArray({}));
    EXPECT_FALSE(SaveGameData::FromByteArray(Patched(0x5d + 6, {'X'})));
    // One line for each refused call: a warning for the empty array and an error for the changed
    // class name. The successful call comes after these checks, so its logging is not tested.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], (platform::LogLine{platform::LogLevel::Warning, "Serialization of zero sized array!"}));
    EXPECT_EQ(log.lines[1].level, platform::LogLevel::Error);
    EXPECT_EQ(log.lines[1].text,
              "Error when reading stream: the stream holds an object of the class XaveGameData, not a SaveGameData");
    EXPECT_EQ(SaveGameData::FromByteArray(ExampleBytes()), kExample);
}

}  // namespace
}  // namespace game
