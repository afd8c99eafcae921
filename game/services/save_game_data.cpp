/*
 * Turns the progress record into a .NET binary stream and back. Both directions walk kMembers and
 * Fields side by side, so the two lists must keep the same order and length. Writing emits the
 * class description, then the values, then the id array as a record of its own. Reading leaves the
 * parsing to nrbf::Read, then picks the members by name and checks the type of each. Decode gives
 * either a full record or an error, while FromByteArray turns the error into a log line.
 */
#include "game/services/save_game_data.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/log/log.h"
#include "platform/nrbf/nrbf.h"

namespace game {

namespace {

namespace nrbf = platform::nrbf;

// The members as the class declares them; all Int32 but the id array.
constexpr std::array<std::string_view, 10> kMembers = {
    "bestScoreEndless", "lastScoreEndless", "bestScoreTime", "lastScoreTime", "bestScoreBunny",
    "lastScoreBunny",   "starsCount",       "skins_count",   "skinIdArray",   "currSkinID"};
// The position of skinIdArray in kMembers. It must move along with that name and with the null
// pointer in Fields.
constexpr std::size_t kArrayMember = 8;

// The pointers lead into d and are good only while d lives. The entry for the id array is null, so
// loops must branch on kArrayMember before following one.
std::array<std::int32_t*, 10> Fields(SaveGameData& d) {
    return {&d.bestScoreEndless, &d.lastScoreEndless, &d.bestScoreTime, &d.lastScoreTime, &d.bestScoreBunny,
            &d.lastScoreBunny,   &d.starsCount,       &d.skins_count,   nullptr,          &d.currSkinID};
}

// Streams that leave the member types out (ClassWithMembers) are read with the class's own.
std::optional<std::vector<nrbf::MemberType>> KnownMembers(std::string_view className,
                                                          std::span<const std::string> names) {
    if (className != SaveGameData::CLASS_NAME) return std::nullopt;
    std::vector<nrbf::MemberType> types;
    // The types are listed in the order of the stream's names, not of kMembers, so a stream with
    // its members in another order still gets the right type for each.
    for (const std::string& name : names) {
        if (name == kMembers[kArrayMember])
            types.push_back({nrbf::BinaryType::PrimitiveArray, nrbf::PrimitiveType::Int32, {}});
        else if (std::find(kMembers.begin(), kMembers.end(), name) != kMembers.end())
            types.push_back({nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Int32, {}});
        else
            return std::nullopt;  // a member the class does not have: its type is unknown
    }
    return types;
}

}  // namespace

// The parameters are not in stored order: the two bunny scores come last here but fifth and sixth
// in the record. The scores are all plain ints, so a swapped pair would compile unnoticed.
SaveGameData::SaveGameData(int bestScoreEndless_, int lastScoreEndless_, int bestScoreTime_, int lastScoreTime_,
                           int starsCount_, int skinsCount, std::span<const int> ids, int currSkinID_,
                           int bestScoreBunny_, int lastScoreBunny_)
    : bestScoreEndless(bestScoreEndless_),
      lastScoreEndless(lastScoreEndless_),
      bestScoreTime(bestScoreTime_),
      lastScoreTime(lastScoreTime_),
      bestScoreBunny(bestScoreBunny_),
      lastScoreBunny(lastScoreBunny_),
      starsCount(starsCount_),
      skins_count(skinsCount),
      skinIdArray(ids.begin(), ids.end()),
      currSkinID(currSkinID_) {}

std::vector<std::uint8_t> SaveGameData::ToByteArray(const SaveGameData& data, std::string_view libraryName) {
    // Ids as the standard formatter hands them out: the root, then the library, then the array.
    constexpr std::int32_t kRoot = 1, kLibrary = 2, kArray = 3;
    nrbf::Writer w;
    w.Header(kRoot);
    w.Library(kLibrary, libraryName);
    w.Byte(5);  // class with members and types
    w.Int32(kRoot);
    w.String(CLASS_NAME);
    w.Int32(static_cast<std::int32_t>(kMembers.size()));
    for (std::string_view name : kMembers) w.String(name);
    // The format wants the kinds of all members first and the details after them, hence two loops.
    // For the array the detail is its element type, also Int32, so the second loop writes the same
    // byte ten times.
    for (std::size_t i = 0; i < kMembers.size(); ++i)
        w.Byte(static_cast<std::uint8_t>(i == kArrayMember ? nrbf::BinaryType::PrimitiveArray : nrbf::BinaryType::Primitive));
    for (std::size_t i = 0; i < kMembers.size(); ++i) w.Byte(static_cast<std::uint8_t>(nrbf::PrimitiveType::Int32));
    w.Int32(kLibrary);
    // Fields hands out pointers to non-const members, so it needs a copy of the const input.
    SaveGameData copy = data;
    const auto fields = Fields(copy);
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
        if (i == kArrayMember) {
            // The integers stand inline, but the array is only named by its id here. The record
            // written after the loop carries the same id and resolves it.
            w.Byte(9);  // member reference
            w.Int32(kArray);
        } else {
            w.Int32(*fields[i]);
        }
    }
    w.Byte(15);  // single-dimension primitive array
    w.Int32(kArray);
    w.Int32(static_cast<std::int32_t>(data.skinIdArray.size()));
    w.Byte(static_cast<std::uint8_t>(nrbf::PrimitiveType::Int32));
    for (std::int32_t id : data.skinIdArray) w.Int32(id);
    w.MessageEnd();
    return w.Take();
}

DecodedSaveGameData SaveGameData::Decode(std::span<const std::uint8_t> bytes) {
    DecodedSaveGameData out;
    nrbf::ReadResult read = nrbf::Read(bytes, KnownMembers);
    if (!read.document) {
        out.error = std::move(read.error);
        return out;
    }
    const nrbf::Document& doc = *read.document;
    const nrbf::Object* root = doc.root();
    if (root->kind != nrbf::Object::Kind::Class || root->className() != CLASS_NAME) {
        out.error = "the stream holds " +
                    (root->kind == nrbf::Object::Kind::Class ? "an object of the class " + std::string(root->className())
                                                             : std::string("no class object")) +
                    ", not a " + std::string(CLASS_NAME);
        return out;
    }
    SaveGameData data;
    const auto fields = Fields(data);
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
        // Looked up by name, so the order in the stream does not matter. One missing member
        // rejects the whole stream.
        const nrbf::Value* v = root->Member(kMembers[i]);
        const std::string name(kMembers[i]);
        if (!v) {
            out.error = "the member " + name + " is missing";
            return out;
        }
        if (i != kArrayMember) {
            if (v->kind != nrbf::Value::Kind::Primitive || v->type != nrbf::PrimitiveType::Int32) {
                out.error = "the member " + name + " is not a 32-bit integer";
                return out;
            }
            *fields[i] = static_cast<std::int32_t>(v->integer);
            continue;
        }
        // A null or an inline value leaves the pointer null and ends in the same error as an array
        // of the wrong type.
        const nrbf::Object* array = v->kind == nrbf::Value::Kind::Reference ? doc.Find(v->id) : nullptr;
        const auto zero = [](std::int32_t b) { return b == 0; };
        // Accepts one dimension counted from zero. An array without listed lower bounds passes,
        // since all_of is true for an empty range.
        if (!array || array->kind != nrbf::Object::Kind::PrimitiveArray || array->lengths.size() != 1 ||
            array->elementType != nrbf::PrimitiveType::Int32 ||
            !std::all_of(array->lowerBounds.begin(), array->lowerBounds.end(), zero)) {
            out.error = "the member " + name + " is not an array of 32-bit integers";
            return out;
        }
        data.skinIdArray.resize(static_cast<std::size_t>(array->ElementCount()));
        for (std::size_t k = 0; k < data.skinIdArray.size(); ++k)
            data.skinIdArray[k] = array->Int32At(static_cast<std::int64_t>(k));
    }
    // Filled only after the last check, so an early return can't hand out a half-read record.
    out.data = std::move(data);
    return out;
}

std::optional<SaveGameData> SaveGameData::FromByteArray(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        platform::Log::Warning("Serialization of zero sized array!");
        return std::nullopt;
    }
    DecodedSaveGameData decoded = Decode(bytes);
    if (!decoded.data) platform::Log::Error("Error when reading stream: " + decoded.error);
    // A member of a local is not moved by a plain return; the move spares a copy of the id array.
    return std::move(decoded.data);
}

}  // namespace game
