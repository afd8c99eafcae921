/*
 * Reads an NRBF stream (.NET binary serialization) into a flat list of objects that refer to each
 * other by id, and writes the basic pieces of such a stream. Read runs a Parser once: Run checks
 * the header and gives the top-level records to Slot, which recurses through class members and
 * array elements. Objects are stored in doc_ and found through index_ as they are met. Since a
 * reference may come before its object, Verify checks the links only after the last record. The
 * first failure leaves its text in error_ and every caller passes false upwards.
 */
#include "platform/nrbf/nrbf.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace platform::nrbf {

namespace {

// The values are the bytes that open a record in the stream, so they must not be renumbered. Slot
// handles the method call kinds 21 and 22, which have no name here.
enum Record : std::uint8_t {
    SerializationHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

// Bytes a primitive takes in the stream; 0 for the variable ones (Char, Decimal, String).
int FixedSize(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte: return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        default: return 0;
    }
}

// The format leaves code 4 unused. Null and String pass this test, so code that cannot take them,
// such as AdditionalInfo and PrimitiveArray, refuses them itself.
bool KnownPrimitive(std::uint8_t code) { return code >= 1 && code <= 18 && code != 4; }

// The layout is shared with each object of the class, so the names outlive the parser. memberTypes
// runs parallel to layout->memberNames, and both must have the same length before Members is
// called.
struct ClassMeta {
    std::shared_ptr<ClassLayout> layout = std::make_shared<ClassLayout>();
    std::vector<MemberType> memberTypes;
};

// A failure carries its sentence up through the parse; nothing is thrown.
class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, const KnownMembers& known, ReadLimits limits)
        : in_(bytes), known_(known), limits_(limits) {}

    ReadResult Run();

private:
    // Keeps the first message only, which is the one closest to the cause, and returns false so
    // that a caller can fail in one statement.
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }
    // pos_ never passes the end, because each read checks the length before it advances; otherwise
    // this subtraction would wrap to a huge number.
    std::size_t Left() const { return in_.size() - pos_; }
    bool Need(std::size_t n, const char* what) {
        if (Left() < n) return Fail(std::string("the stream ends inside ") + what);
        return true;
    }
    bool U8(std::uint8_t& out, const char* what) {
        if (!Need(1, what)) return false;
        out = in_[pos_++];
        return true;
    }
    // The bytes are put together by shifts, lowest first, so the result does not depend on the
    // machine's byte order: 01 02 00 00 gives 513.
    bool I32(std::int32_t& out, const char* what) {
        if (!Need(4, what)) return false;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in_[pos_ + i]) << (8 * i);
        pos_ += 4;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    bool U64(std::uint64_t& out, const char* what) {
        if (!Need(8, what)) return false;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(in_[pos_ + i]) << (8 * i);
        pos_ += 8;
        out = v;
        return true;
    }
    bool Id(std::int32_t& out, const char* what) {
        if (!I32(out, what)) return false;
        if (out <= 0) return Fail(std::string("a ") + what + " has the id " + std::to_string(out) + ", not above 0");
        return true;
    }
    // The standard formatter gives inline value-type objects negative ids; 0 is never an id.
    bool ObjectId(std::int32_t& out, const char* what) {
        if (!I32(out, what)) return false;
        if (out == 0) return Fail(std::string("a ") + what + " has the id 0");
        return true;
    }
    bool Count(std::int32_t& out, const char* what) {
        if (!I32(out, what)) return false;
        if (out < 0) return Fail(std::string("a ") + what + " has a negative count");
        return true;
    }
    bool String(std::string& out, const char* what);
    bool Primitive(PrimitiveType type, Value& out);
    bool PrimitiveCode(PrimitiveType& out, const char* what) {
        std::uint8_t code = 0;
        if (!U8(code, what)) return false;
        if (!KnownPrimitive(code)) return Fail("unknown primitive type " + std::to_string(code));
        out = static_cast<PrimitiveType>(code);
        return true;
    }

    bool ClassInfo(std::int32_t& id, ClassMeta& meta);
    bool MemberTypes(ClassMeta& meta);
    bool AdditionalInfo(BinaryType binary, MemberType& type);
    bool AddObject(Object object);
    bool Library();

    // One record at the top level or in a member or element slot; `out` gets the value that
    // stands for it there. Nulls may run in array slots only.
    bool Slot(Value& out, int depth, bool inArray);
    bool ClassObject(std::uint8_t kind, int depth);
    bool Members(std::int32_t id, std::shared_ptr<const ClassMeta> meta, int depth);
    bool PrimitiveArray(std::int32_t id, std::vector<std::int32_t> lengths, PrimitiveType type, std::int64_t count);
    bool RecordArray(std::int32_t id, std::vector<std::int32_t> lengths, std::int64_t count, int depth);
    bool BinaryArrayRecord(int depth);
    bool Verify();

    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    // Held by reference, so the callback must live until Run returns.
    const KnownMembers& known_;
    ReadLimits limits_;
    std::string error_;
    Document doc_;
    // Holds positions and not pointers, because doc_.objects moves its contents when it grows.
    std::unordered_map<std::int32_t, std::size_t> index_;  // object id -> objects index
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassMeta>> classes_;  // class record id -> its metadata
    std::unordered_set<std::int32_t> libraries_;
    // Library ids named by classes, member types and array element types. They are checked in
    // Verify, so a library record may also come after its first use.
    std::vector<std::int32_t> libraryUses_;
};

// The length comes first, seven bits to a byte with the lowest bits first, and a set top bit means
// that another byte follows. AC 02 gives 44 + (2 << 7) = 300.
bool Parser::String(std::string& out, const char* what) {
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
        std::uint8_t b = 0;
        if (!U8(b, what)) return false;
        // A fifth byte may only add bits 28 to 30, so a length always stays below 2^31.
        if (i == 4 && (b & 0xF8) != 0) return Fail(std::string("a ") + what + " has a bad length");
        length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) break;
        if (i == 4) return Fail(std::string("a ") + what + " has a bad length");
    }
    if (!Need(length, what)) return false;
    out.assign(reinterpret_cast<const char*>(in_.data() + pos_), length);
    pos_ += length;
    return true;
}

// Reads a bare value whose type is already known from the class, the array or a typed record. A
// decimal is stored as text and kept that way; a char becomes its code point in `integer`.
bool Parser::Primitive(PrimitiveType type, Value& out) {
    out = Value{};
    out.kind = Value::Kind::Primitive;
    out.type = type;
    const int size = FixedSize(type);
    if (type == PrimitiveType::Decimal) return String(out.text, "decimal");
    if (type == PrimitiveType::Char) {
        std::uint8_t lead = 0;
        if (!U8(lead, "char")) return false;
        // The lead byte tells how many bytes follow: C3 >> 5 is 6, so one does. The mask 0x3F >> 1
        // then leaves 3 of C3, and a second byte A9 adds its low six bits: (3 << 6) | 41 = 233.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0) return Fail("a char is not UTF-8");
        std::int64_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            std::uint8_t b = 0;
            if (!U8(b, "char")) return false;
            if ((b & 0xC0) != 0x80) return Fail("a char is not UTF-8");
            cp = (cp << 6) | (b & 0x3F);
        }
        out.integer = cp;
        return true;
    }
    if (size == 0) return Fail("a primitive of type " + std::to_string(static_cast<int>(type)) + " has no stored form");
    if (!Need(static_cast<std::size_t>(size), "primitive value")) return false;
    std::uint64_t bits = 0;
    for (int i = 0; i < size; ++i) bits |= static_cast<std::uint64_t>(in_[pos_ + i]) << (8 * i);
    pos_ += static_cast<std::size_t>(size);
    // The smaller signed types are narrowed first so that the sign carries over: the byte FF gives
    // -1 as an SByte but 255 as a Byte. Dates and time spans take the default branch and keep
    // their raw 64 bits.
    switch (type) {
        case PrimitiveType::SByte: out.integer = static_cast<std::int8_t>(bits); break;
        case PrimitiveType::Int16: out.integer = static_cast<std::int16_t>(bits); break;
        case PrimitiveType::Int32: out.integer = static_cast<std::int32_t>(bits); break;
        case PrimitiveType::Single: {
            const auto b32 = static_cast<std::uint32_t>(bits);
            float f = 0.0f;
            std::memcpy(&f, &b32, sizeof f);
            out.real = f;
            break;
        }
        case PrimitiveType::Double: std::memcpy(&out.real, &bits, sizeof out.real); break;
        default: out.integer = static_cast<std::int64_t>(bits); break;
    }
    return true;
}

bool Parser::ClassInfo(std::int32_t& id, ClassMeta& meta) {
    std::int32_t count = 0;
    ClassLayout& layout = *meta.layout;
    if (!ObjectId(id, "class record") || !String(layout.name, "class name") || !Count(count, "class record")) return false;
    // Every member name takes at least its one length byte.
    if (static_cast<std::size_t>(count) > Left()) return Fail("a class record lists more members than the stream holds");
    layout.memberNames.resize(static_cast<std::size_t>(count));
    for (auto& name : layout.memberNames)
        if (!String(name, "member name")) return false;
    return true;
}

// Reads what follows a type code in the stream: a primitive code, a class name, or a class name
// and library id. The remaining kinds have nothing there, so the position must not move for them.
bool Parser::AdditionalInfo(BinaryType binary, MemberType& type) {
    type.binary = binary;
    switch (binary) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            if (!PrimitiveCode(type.primitive, "member type")) return false;
            if (type.primitive == PrimitiveType::Null || type.primitive == PrimitiveType::String)
                return Fail("a member is declared with the primitive type " + std::to_string(static_cast<int>(type.primitive)));
            return true;
        case BinaryType::SystemClass: return String(type.className, "member class name");
        case BinaryType::Class: {
            std::int32_t library = 0;
            if (!String(type.className, "member class name") || !Id(library, "member's library")) return false;
            libraryUses_.push_back(library);
            return true;
        }
        default: return true;
    }
}

bool Parser::MemberTypes(ClassMeta& meta) {
    const std::size_t n = meta.layout->memberNames.size();
    if (!Need(n, "member types")) return false;
    meta.memberTypes.resize(n);
    // All the type codes stand together, ahead of the extra information for any of them, so they
    // are set aside before pos_ moves on. An Int32 member followed by a string member is stored as
    // 00 01 08: two codes, then the primitive code of the first.
    std::vector<std::uint8_t> codes(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                    in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    for (std::size_t i = 0; i < n; ++i) {
        if (codes[i] > 7) return Fail("unknown member type " + std::to_string(codes[i]));
        if (!AdditionalInfo(static_cast<BinaryType>(codes[i]), meta.memberTypes[i])) return false;
    }
    return true;
}

// The position is recorded just before the object is appended there, so the two steps must stay
// together. A repeated id is refused and leaves the first object in place.
bool Parser::AddObject(Object object) {
    if (!index_.emplace(object.id, doc_.objects.size()).second)
        return Fail("the id " + std::to_string(object.id) + " is used twice");
    doc_.objects.push_back(std::move(object));
    return true;
}

bool Parser::Library() {
    std::int32_t id = 0;
    std::string name;
    if (!Id(id, "library record") || !String(name, "library name")) return false;
    if (!libraries_.insert(id).second) return Fail("the library id " + std::to_string(id) + " is used twice");
    return true;
}

bool Parser::Members(std::int32_t id, std::shared_ptr<const ClassMeta> meta, int depth) {
    const std::size_t n = meta->memberTypes.size();
    // Every member value takes at least a byte.
    if (n > Left()) return Fail("the stream ends inside the members of " + meta->layout->name);
    Object object;
    object.kind = Object::Kind::Class;
    object.id = id;
    object.layout = meta->layout;
    object.members.resize(n);
    // Registered before its members are read, so a member that refers back is a cycle, not a
    // dangling id; the members are filled in place afterwards.
    if (!AddObject(std::move(object))) return false;
    // Reading a member can append nested objects and reallocate doc_.objects, so the object is
    // reached by position each time; a reference kept across Slot could dangle.
    const std::size_t at = index_[id];
    for (std::size_t i = 0; i < n; ++i) {
        Value value;
        const MemberType& type = meta->memberTypes[i];
        // A primitive member is stored as bare bytes with no record kind in front, while any other
        // member is a whole record.
        if (type.binary == BinaryType::Primitive) {
            if (!Primitive(type.primitive, value)) return false;
        } else if (!Slot(value, depth + 1, false)) {
            return false;
        }
        doc_.objects[at].members[i] = std::move(value);
    }
    return true;
}

// Reads a class record of any of the five kinds. ClassWithId borrows the metadata of an earlier
// record; the others bring their own names, and also their types when the kind says so. In both
// cases Members then reads the values.
bool Parser::ClassObject(std::uint8_t kind, int depth) {
    std::int32_t id = 0;
    if (kind == ClassWithId) {
        std::int32_t metadataId = 0;
        if (!ObjectId(id, "class record") || !ObjectId(metadataId, "class record's metadata")) return false;
        // Only records with their own metadata are entered in classes_, so the id must name one of
        // those and not another object that borrowed it.
        auto meta = classes_.find(metadataId);
        if (meta == classes_.end())
            return Fail("a class record refers to the class " + std::to_string(metadataId) + ", which is not before it");
        return Members(id, meta->second, depth);
    }
    auto owned = std::make_shared<ClassMeta>();
    ClassMeta& meta = *owned;
    if (!ClassInfo(id, meta)) return false;
    const bool typed = kind == ClassWithMembersAndTypes || kind == SystemClassWithMembersAndTypes;
    if (typed) {
        if (!MemberTypes(meta)) return false;
    } else {
        // Without types the values cannot be told apart, since primitives carry no mark of their
        // own. The caller's callback has to supply them, one for each name and in the same order.
        auto types = known_ ? known_(meta.layout->name, meta.layout->memberNames) : std::nullopt;
        if (!types || types->size() != meta.layout->memberNames.size())
            return Fail("the stream does not give the member types of the class " + meta.layout->name);
        meta.memberTypes = std::move(*types);
    }
    // The library id stands after the member types, so it cannot be read earlier; the system class
    // kinds have none.
    if (kind == ClassWithMembersAndTypes || kind == ClassWithMembers) {
        std::int32_t library = 0;
        if (!Id(library, "class record's library")) return false;
        libraryUses_.push_back(library);
    }
    // Entered before the members are read, because a nested object may already borrow this class,
    // as when the second node of a linked list sits inside the first.
    classes_[id] = owned;
    return Members(id, owned, depth);
}

// Elements of a fixed size stay as raw little-endian bytes, which Int32At can read later; chars
// and decimals vary in length and are decoded one by one into `elements`.
bool Parser::PrimitiveArray(std::int32_t id, std::vector<std::int32_t> lengths, PrimitiveType type,
                            std::int64_t count) {
    Object array;
    array.kind = Object::Kind::PrimitiveArray;
    array.id = id;
    array.lengths = std::move(lengths);
    array.elementType = type;
    const int size = FixedSize(type);
    if (size > 0) {
        // Dividing the bytes left avoids an overflow and refuses a false count before memory is
        // reserved for it. With 10 bytes left, 10 / 4 allows two Int32 elements, so a count of 3
        // fails.
        if (count > static_cast<std::int64_t>(Left() / static_cast<std::size_t>(size)))
            return Fail("an array is longer than the stream");
        const auto bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
        array.raw.assign(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                         in_.begin() + static_cast<std::ptrdiff_t>(pos_ + bytes));
        pos_ += bytes;
    } else {
        if (type == PrimitiveType::Null || type == PrimitiveType::String)
            return Fail("an array has the element type " + std::to_string(static_cast<int>(type)));
        // A char or a decimal takes at least one byte, so the bytes left limit the count here too.
        if (count > static_cast<std::int64_t>(Left())) return Fail("an array is longer than the stream");
        array.elements.resize(static_cast<std::size_t>(count));
        for (auto& e : array.elements)
            if (!Primitive(type, e)) return false;
    }
    return AddObject(std::move(array));
}

// A run of nulls stays one Value that covers several elements, so `elements` can be shorter than
// the array. A length of 5 may be filled by a reference, a run of three nulls and another
// reference: 1 + 3 + 1 elements in three values.
bool Parser::RecordArray(std::int32_t id, std::vector<std::int32_t> lengths, std::int64_t count, int depth) {
    Object array;
    array.kind = Object::Kind::ObjectArray;
    array.id = id;
    array.lengths = std::move(lengths);
    if (!AddObject(std::move(array))) return false;
    const std::size_t at = index_[id];
    std::int64_t filled = 0;
    // Grows with the records read and is not reserved from `count`, since a run of a few bytes can
    // stand for a great many nulls. It is local because nested records may move doc_.objects.
    std::vector<Value> elements;
    while (filled < count) {
        Value v;
        if (!Slot(v, depth + 1, true)) return false;
        const std::int64_t covers = v.kind == Value::Kind::Null ? v.nulls : 1;
        if (covers > count - filled) return Fail("a run of nulls goes past the end of its array");
        filled += covers;
        elements.push_back(std::move(v));
    }
    doc_.objects[at].elements = std::move(elements);
    return true;
}

// Reads the general array record: kind, rank, one length for each dimension, lower bounds for some
// kinds, then the element type. Several dimensions are flattened, so 3 by 4 is read as 12 elements
// in a row.
bool Parser::BinaryArrayRecord(int depth) {
    std::int32_t id = 0, rank = 0;
    std::uint8_t arrayType = 0;
    if (!Id(id, "array record") || !U8(arrayType, "array record") || !I32(rank, "array record")) return false;
    if (arrayType > 5) return Fail("unknown array kind " + std::to_string(arrayType));
    if (rank < 1 || rank > 32) return Fail("an array has the rank " + std::to_string(rank));
    std::vector<std::int32_t> lengths(static_cast<std::size_t>(rank));
    std::int64_t count = 1;
    for (auto& length : lengths) {
        if (!Count(length, "array record")) return false;
        count *= length;
        // Keeps the product in range; no stream can hold more elements than this anyway.
        if (count > INT32_MAX) return Fail("an array has more elements than a stream can hold");
    }
    std::vector<std::int32_t> lowerBounds;
    // Kinds 3 to 5 are the variants with an offset, and only these store a lower bound for each
    // dimension. They must be read here, or the bounds would be taken for the element type.
    if (arrayType >= 3) {
        lowerBounds.resize(static_cast<std::size_t>(rank));
        for (auto& bound : lowerBounds)
            if (!I32(bound, "array record")) return false;
    }
    std::uint8_t code = 0;
    if (!U8(code, "array record")) return false;
    if (code > 7) return Fail("unknown member type " + std::to_string(code));
    MemberType element;
    if (!AdditionalInfo(static_cast<BinaryType>(code), element)) return false;
    // The array itself is the next object to be added, ahead of anything nested in it, so this
    // position is still its own after the call.
    const std::size_t at = doc_.objects.size();
    const bool ok = element.binary == BinaryType::Primitive
                        ? PrimitiveArray(id, std::move(lengths), element.primitive, count)
                        : RecordArray(id, std::move(lengths), count, depth);
    if (ok) doc_.objects[at].lowerBounds = std::move(lowerBounds);
    return ok;
}

bool Parser::Slot(Value& out, int depth, bool inArray) {
    // Each nested member or element adds one to the depth, so this limit also bounds the recursion
    // and the stack it uses.
    if (depth > limits_.maxDepth) return Fail("records are nested too deeply");
    std::uint8_t kind = 0;
    if (!U8(kind, "a record")) return false;
    // Library records may stand in front of the record that needs them; they fill no slot, so they
    // are taken in before the value is read.
    while (kind == BinaryLibrary) {
        if (!Library() || !U8(kind, "a record")) return false;
    }
    out = Value{};
    switch (kind) {
        case ObjectNull: out.nulls = 1; return true;
        case ObjectNullMultiple256:
        case ObjectNullMultiple: {
            if (!inArray) return Fail("a run of nulls stands outside an array");
            if (kind == ObjectNullMultiple256) {
                std::uint8_t n = 0;
                if (!U8(n, "null run")) return false;
                out.nulls = n;
            } else {
                std::int32_t n = 0;
                if (!Count(n, "null run")) return false;
                out.nulls = n;
            }
            // An empty run would leave a value in the array that covers no element.
            if (out.nulls < 1) return Fail("a run of nulls is empty");
            return true;
        }
        case MemberReference:
            out.kind = Value::Kind::Reference;
            // A reference record can name only ids above 0. An object with a negative id is
            // reached just through the slot in which it is stored inline.
            return Id(out.id, "reference");
        case MemberPrimitiveTyped: {
            PrimitiveType type{};
            if (!PrimitiveCode(type, "typed value")) return false;
            return Primitive(type, out);
        }
        case BinaryObjectString: {
            Object s;
            s.kind = Object::Kind::String;
            if (!Id(s.id, "string record") || !String(s.text, "string record")) return false;
            out.kind = Value::Kind::Reference;
            out.id = s.id;
            return AddObject(std::move(s));
        }
        case ClassWithId:
        case SystemClassWithMembers:
        case ClassWithMembers:
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes: {
            // The object takes this position before its members add theirs, so afterwards
            // objects[before] is the outer object, while the last one may be a nested one. The
            // array case below relies on the same order.
            const std::size_t before = doc_.objects.size();
            if (!ClassObject(kind, depth)) return false;
            out.kind = Value::Kind::Reference;
            out.id = doc_.objects[before].id;
            return true;
        }
        case ArraySinglePrimitive:
        case ArraySingleObject:
        case ArraySingleString:
        case BinaryArray: {
            const std::size_t before = doc_.objects.size();
            bool ok = false;
            if (kind == BinaryArray) {
                ok = BinaryArrayRecord(depth);
            } else {
                std::int32_t id = 0, length = 0;
                if (!Id(id, "array record") || !Count(length, "array record")) return false;
                if (kind == ArraySinglePrimitive) {
                    PrimitiveType type{};
                    if (!PrimitiveCode(type, "array record")) return false;
                    ok = PrimitiveArray(id, {length}, type, length);
                } else {
                    ok = RecordArray(id, {length}, length, depth);
                }
            }
            if (!ok) return false;
            out.kind = Value::Kind::Reference;
            out.id = doc_.objects[before].id;
            return true;
        }
        case MessageEnd: return Fail("the message ends inside an object");
        case SerializationHeader: return Fail("a second header stands inside the stream");
        case 21:
        case 22: return Fail("the stream holds a method call, not data");
        default: return Fail("unknown record kind " + std::to_string(kind));
    }
}

// Makes the checks that need the whole stream: each library used exists, the root exists, each
// reference has a target, and no object reachable from the root contains itself. The existence
// checks come first, because the walk looks ids up with index_[...], which would add a missing one
// as position 0.
bool Parser::Verify() {
    for (std::int32_t library : libraryUses_)
        if (!libraries_.contains(library)) return Fail("the library " + std::to_string(library) + " is not in the stream");
    if (!index_.contains(doc_.rootId)) return Fail("the root object " + std::to_string(doc_.rootId) + " is not in the stream");
    // Strings and arrays of fixed-size primitives have an empty `elements`, so they count as
    // objects without references.
    auto refs = [](const Object& o) -> const std::vector<Value>& { return o.kind == Object::Kind::Class ? o.members : o.elements; };
    for (const Object& o : doc_.objects)
        for (const Value& v : refs(o))
            if (v.kind == Value::Kind::Reference && !index_.contains(v.id))
                return Fail("a reference to " + std::to_string(v.id) + " leads nowhere");
    // Iterative depth-first walk from the root: a back edge to an object still on the path is a cycle.
    enum : std::uint8_t { Unseen, OnPath, Done };
    // Done is kept apart from OnPath so that sharing is allowed. If 1 refers to 2 and 3, and 3
    // refers to 2 again, 2 is already Done and passes; if 2 referred back to 1, 1 would still be
    // OnPath and the read would fail.
    std::vector<std::uint8_t> state(doc_.objects.size(), Unseen);
    struct Frame {
        std::size_t object;
        std::size_t next;
    };
    std::vector<Frame> path{{index_[doc_.rootId], 0}};
    state[path.back().object] = OnPath;
    while (!path.empty()) {
        Frame& top = path.back();
        const auto& values = refs(doc_.objects[top.object]);
        if (top.next == values.size()) {
            state[top.object] = Done;
            path.pop_back();
            continue;
        }
        // `next` advances before a child is pushed, so the walk resumes at the following value
        // when the child is done. The push can also move the frames, so `top` must not be used
        // after it.
        const Value& v = values[top.next++];
        if (v.kind != Value::Kind::Reference) continue;
        const std::size_t target = index_[v.id];
        if (state[target] == OnPath) return Fail("the object " + std::to_string(v.id) + " contains itself");
        if (state[target] == Unseen) {
            state[target] = OnPath;
            path.push_back({target, 0});
        }
    }
    return true;
}

ReadResult Parser::Run() {
    ReadResult result;
    auto failed = [&] {
        result.error = error_;
        return result;
    };
    if (in_.size() > limits_.maxBytes) {
        Fail("the stream is longer than " + std::to_string(limits_.maxBytes) + " bytes");
        return failed();
    }
    std::uint8_t kind = 0;
    std::int32_t headerId = 0, major = 0, minor = 0;
    if (!U8(kind, "the header")) return failed();
    if (kind != SerializationHeader) {
        Fail("the stream does not start with a header");
        return failed();
    }
    // The root id must be above 0. The header id is read only to move past it and is not checked.
    if (!Id(doc_.rootId, "root") || !I32(headerId, "the header") || !I32(major, "the header") || !I32(minor, "the header"))
        return failed();
    if (major != 1 || minor != 0) {
        Fail("the format version " + std::to_string(major) + "." + std::to_string(minor) + " is not 1.0");
        return failed();
    }
    for (;;) {
        if (Left() == 0) {
            Fail("the stream ends before its message end");
            return failed();
        }
        // The end mark is only looked at, and whatever follows it is ignored.
        if (in_[pos_] == MessageEnd) break;
        const std::uint8_t next = in_[pos_];
        if (next == ObjectNull || next == ObjectNullMultiple || next == ObjectNullMultiple256 || next == MemberReference ||
            next == MemberPrimitiveTyped) {
            Fail("a value stands outside any object");
            return failed();
        }
        // Slot has already stored the object in doc_, so the value that stands for it is not
        // needed at the top level.
        Value ignored;
        if (!Slot(ignored, 0, false)) return failed();
    }
    if (!Verify()) return failed();
    result.document = std::move(doc_);
    return result;
}

}  // namespace

// Compares the names in order and returns the first match, or null for an unknown name or an
// object without a layout. The pointer leads into `members` and lasts only as long as that vector
// is unchanged.
const Value* Object::Member(std::string_view name) const {
    if (!layout) return nullptr;
    for (std::size_t i = 0; i < layout->memberNames.size() && i < members.size(); ++i)
        if (layout->memberNames[i] == name) return &members[i];
    return nullptr;
}

// Multiplies the dimensions, so 2 by 3 gives 6. This can exceed elements.size(), as null runs are
// kept whole and fixed-size primitives are in `raw`. Without lengths the result is 1, so it has
// meaning for arrays only.
std::int64_t Object::ElementCount() const {
    std::int64_t n = 1;
    for (std::int32_t l : lengths) n *= l;
    return n;
}

// Meant for arrays with 4-byte integer elements. The index is not checked, so it must be at least
// 0 and below ElementCount(); index 2 reads raw[8] to raw[11].
std::int32_t Object::Int32At(std::int64_t index) const {
    std::uint32_t v = 0;
    const auto at = static_cast<std::size_t>(index) * 4;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(raw[at + static_cast<std::size_t>(i)]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// Searches the objects one after another, since the parser's index is not part of the document, so
// each call costs time in proportion to their number. An unknown id gives null.
const Object* Document::Find(std::int32_t id) const {
    auto it = std::find_if(objects.begin(), objects.end(), [id](const Object& o) { return o.id == id; });
    return it == objects.end() ? nullptr : &*it;
}

ReadResult Read(std::span<const std::uint8_t> bytes, const KnownMembers& knownMembers, ReadLimits limits) {
    return Parser(bytes, knownMembers, limits).Run();
}

// Goes through the unsigned type so that a negative value is written as its two's complement
// bytes: -1 becomes FF FF FF FF.
void Writer::Int32(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes the length prefix that Parser::String reads, so 300 becomes AC 02. The loop tests at its
// end because an empty string still needs its one length byte, 00.
void Writer::String(std::string_view value) {
    auto length = static_cast<std::uint32_t>(value.size());
    do {
        std::uint8_t b = length & 0x7F;
        length >>= 7;
        if (length) b |= 0x80;
        out_.push_back(b);
    } while (length);
    out_.insert(out_.end(), value.begin(), value.end());
}

// Run expects exactly this order: record kind, root id, header id, then the version 1 and 0. Read
// accepts the result only if rootId is above 0 and an object with that id follows.
void Writer::Header(std::int32_t rootId) {
    Byte(0);
    Int32(rootId);
    Int32(-1);
    Int32(1);
    Int32(0);
}

// The byte 12 is the BinaryLibrary kind. On reading, the id must be above 0 and be used by one
// library only.
void Writer::Library(std::int32_t libraryId, std::string_view name) {
    Byte(12);
    Int32(libraryId);
    String(name);
}

}  // namespace platform::nrbf
