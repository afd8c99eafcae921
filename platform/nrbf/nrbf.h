// The .NET binary object format (MS-NRBF) as plain data records need it: a careful reader that
// turns a stream into a table of objects without trusting a single length or id in it, and a
// writer of the format's primitives and records.
//
// The reader never reads past the input, checks every count against the bytes left before it
// reserves anything, bounds the nesting of inline records, and refuses duplicate or dangling
// ids, cycles, unknown record kinds and type codes. It stops at the message end (trailing bytes
// are ignored, as real files may carry them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::nrbf {

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// A member's declared type: the binary type and, for primitives and primitive arrays, the
// element type; class names of SystemClass and Class are kept for completeness only.
struct MemberType {
    BinaryType binary = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Int32;
    std::string className;
};

// A member value or an array element.
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, Reference };
    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::Null;  // of a primitive
    std::int64_t integer = 0;  // Boolean, Byte, Char (code point), integers, TimeSpan/DateTime ticks; UInt64 as bits
    double real = 0.0;         // Single, Double
    std::string text;          // Decimal
    std::int32_t id = 0;       // of a reference; inline records are stored as objects and referenced
    std::int64_t nulls = 0;    // of a null in an array: how many elements the run covers
};

// A class's name and member names, shared by every object of the class (a stream may hold many
// objects of one class through ClassWithId records, each costing the stream a few bytes).
struct ClassLayout {
    std::string name;
    std::vector<std::string> memberNames;
};

struct Object {
    enum class Kind : std::uint8_t { Class, String, PrimitiveArray, ObjectArray };
    Kind kind = Kind::Class;
    std::int32_t id = 0;
    // Class
    std::shared_ptr<const ClassLayout> layout;
    std::vector<Value> members;  // in the layout's member order
    // String
    std::string text;
    // Arrays: the lengths of each dimension (rank = size) and the elements
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lowerBounds;  // as stored (empty: all 0)
    PrimitiveType elementType = PrimitiveType::Null;  // of a primitive array
    std::vector<std::uint8_t> raw;                     // a primitive array of fixed-size elements, as stored
    std::vector<Value> elements;                       // other arrays (null runs as one element)

    // The class name of a class object, else empty.
    std::string_view className() const { return layout ? std::string_view(layout->name) : std::string_view(); }
    // A member of a class object by name, or null.
    const Value* Member(std::string_view name) const;
    std::int64_t ElementCount() const;
    // An element of a primitive Int32 array (the caller checks the type and the index).
    std::int32_t Int32At(std::int64_t index) const;
};

struct Document {
    std::int32_t rootId = 0;
    std::vector<Object> objects;  // in stream order
    const Object* Find(std::int32_t id) const;
    const Object* root() const { return Find(rootId); }
};

// Member types of a class whose record does not carry them (ClassWithMembers and
// SystemClassWithMembers): the caller knows the schema of the classes it expects.
using KnownMembers =
    std::function<std::optional<std::vector<MemberType>>(std::string_view className, std::span<const std::string> names)>;

struct ReadLimits {
    // A longer input is refused before it is read. Elements are kept decoded (a Value each), so
    // this also bounds the memory a hostile stream can make the reader take.
    std::size_t maxBytes = 1u << 20;
    int maxDepth = 32;                 // inline records within inline records
};

struct ReadResult {
    std::optional<Document> document;
    std::string error;  // one sentence when document is empty
};

ReadResult Read(std::span<const std::uint8_t> bytes, const KnownMembers& knownMembers = {}, ReadLimits limits = {});

// Little-endian output of the format's pieces, for writers of particular records.
class Writer {
public:
    void Byte(std::uint8_t value) { out_.push_back(value); }
    void Int32(std::int32_t value);
    void String(std::string_view value);  // LengthPrefixedString
    void Header(std::int32_t rootId);
    void Library(std::int32_t libraryId, std::string_view name);
    void MessageEnd() { Byte(11); }
    std::vector<std::uint8_t> Take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

}  // namespace platform::nrbf
