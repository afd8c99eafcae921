// Export and import of a preference store as JSON.
#include "platform/prefs/prefs_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <system_error>

namespace platform {

namespace {

// Floats are written as float, not double: the shortest decimal of the float itself ("0.1",
// not "0.10000000149011612").
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

constexpr const char* kNaN = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kMinusInfinity = "-Infinity";

// Replacing bad bytes matters here: with the library's default strict handling, one key or string
// of invalid UTF-8 would make dump() throw and end the whole export. Error messages quote names
// and strings through here too.
std::string Quote(const std::string& text) { return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace); }

// Non-finite values must be caught before dump(), which writes them as null, and an import refuses
// null as a float. A whole number keeps its fraction: -80 comes out as -80.0.
std::string FloatText(float f) {
    if (std::isnan(f)) return Quote(kNaN);
    if (std::isinf(f)) return Quote(f > 0 ? kInfinity : kMinusInfinity);
    return Json(f).dump();
}

// Drops the library's "[json.exception.parse_error.101] " tag and its echo of the raw token
// (which can run over several lines); the rest names the position and the problem.
std::string LibraryMessage(const nlohmann::json::exception& e) {
    std::string text = e.what();
    if (!text.empty() && text[0] == '[') {
        auto close = text.find("] ");
        if (close != std::string::npos) text.erase(0, close + 2);
    }
    const std::string echo = "; last read: '";
    auto start = text.find(echo);
    if (start != std::string::npos) {
        // The echo ends at its closing quote, followed either by "; expected ..." or by the end of
        // the message. Cutting through the quote turns "invalid literal; last read: '1a'; expected
        // ']'" into "invalid literal; expected ']'". Without a closing quote the text stays whole.
        auto end = text.find("'; ", start + echo.size());
        if (end == std::string::npos && text.back() == '\'') end = text.size() - 1;
        if (end != std::string::npos) text.erase(start, end + 1 - start);
    }
    return text;
}

const char* const kShape = "value must be an object with exactly one of \"int\", \"float\", \"string\"";

// One JSON value as the reader met it: numbers keep the text they were written with.
struct Token {
    enum class Kind { Null, Boolean, Integer, Unsigned, Float, String, Array, Object } kind;
    // Filled only for the matching kind. The library hands over whole numbers without a minus sign
    // as Unsigned and those with one as Integer, so 5 lands in unsignedInteger and -5 in integer,
    // and neither has text.
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    std::string text;  // a string's value, or a number as written

    // The tail of an error message. ReadMember cuts off the leading "got " by its four characters
    // to get the bare number, so the numeric cases must keep that prefix.
    std::string Got() const {
        switch (kind) {
            case Kind::Null:
                return "got null";
            case Kind::Boolean:
                return "got a boolean";
            case Kind::Integer:
                return "got " + std::to_string(integer);
            case Kind::Unsigned:
                return "got " + std::to_string(unsignedInteger);
            case Kind::Float:
                return "got " + text;
            case Kind::String:
                return "got a string";
            case Kind::Array:
                return "got an array";
            case Kind::Object:
                return "got an object";
        }
        return {};
    }
    bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Float; }
};

// Reads the document as a stream of events, so that it can see what a parsed object hides (a
// name given twice would silently drop a value) and the exact text of each number: a float is
// read from its decimal straight to the nearest float, never through a double, which could
// round twice. The whole document is read even after a problem, so that a syntax error, which
// says the most, wins over a problem of shape.
class DocumentReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit DocumentReader(const PrefCheck& check) : check_(check) {}

    std::vector<std::pair<std::string, PrefValue>> entries;
    std::string problem;  // the first problem of shape, in document order
    std::string syntaxError;

    // Each value handler returns true whatever it finds, since false would stop the parser before
    // it could meet a later syntax error.
    bool null() override { return Value({Token::Kind::Null}); }
    bool boolean(bool) override { return Value({Token::Kind::Boolean}); }
    bool number_integer(number_integer_t v) override { return Value({Token::Kind::Integer, v}); }
    bool number_unsigned(number_unsigned_t v) override { return Value({Token::Kind::Unsigned, 0, v}); }
    bool number_float(number_float_t, const string_t& text) override { return Value({Token::Kind::Float, 0, 0, text}); }
    bool string(string_t& v) override { return Value({Token::Kind::String, 0, 0, v}); }
    bool binary(binary_t&) override { return Value({Token::Kind::Null}); }

    // level_ follows only the objects that are looked into. For {"a": {"int": 1}} it goes from 0
    // to 1 at the outer brace and to 2 at the entry's, then back down as end_object closes them.
    // Arrays, and objects nested deeper, are counted in skip_ instead and leave level_ alone.
    bool start_object(std::size_t) override {
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        if (level_ == 2) {
            // Reported before skip_ is set, because Value ignores everything while skip_ is above
            // zero. From here to the matching end_object the contents pass unread.
            Value({Token::Kind::Object});
            skip_ = 1;
            return true;
        }
        if (level_ == 1) {
            // A new entry begins: what the previous one left must go, or its value or error could
            // be charged to this one. key_ stays, as key() set it just before.
            members_ = 0;
            memberName_.clear();
            memberValue_.reset();
            memberError_.clear();
        }
        ++level_;
        return true;
    }
    bool end_object() override {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        if (level_ == 2) EndEntry();
        --level_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        Value({Token::Kind::Array});
        skip_ = 1;
        return true;
    }
    bool end_array() override {
        --skip_;
        return true;
    }
    bool key(string_t& name) override {
        if (skip_ > 0) return true;
        if (level_ == 1) {
            key_ = name;
            if (!keys_.insert(name).second) Problem("key " + Quote(name) + " appears more than once");
        } else if (++members_ == 1) {
            // Only the first member's name is kept; later ones just raise the count. So {"int": 1,
            // "int": 2} ends with members_ at 2 and EndEntry refuses it, with no second set of
            // names needed.
            memberName_ = name;
        }
        return true;
    }
    // Also reached by a number too large for a double: 1e999 stops here as a library error, while
    // 1e39 under "float" passes the parser and is refused by ReadMember as out of range. Returning
    // false ends the parse.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        syntaxError = "not valid JSON: " + LibraryMessage(e);
        return false;
    }

private:
    void Problem(std::string text) {
        if (problem.empty()) problem = std::move(text);
    }
    std::string Where() const { return "key " + Quote(key_) + ": "; }

    bool Value(const Token& token) {
        if (skip_ > 0) return true;
        if (level_ == 0) {
            // Containers other than an object land here; the top-level object never does.
            Problem("the document must be a JSON object of preferences, " + token.Got());
        } else if (level_ == 1) {
            Problem(Where() + kShape);
        } else if (members_ == 1) {
            ReadMember(token);
        }
        return true;
    }

    // Leaves either memberValue_ or memberError_ set, or neither for an unknown type name, which
    // EndEntry refuses. Errors are held back rather than reported at once because a second member
    // may follow: {"int": "x", "float": 1} is then blamed on its shape, not on the "x".
    void ReadMember(const Token& token) {
        using Kind = Token::Kind;
        const std::string& type = memberName_;
        if (type == "int") {
            // Tested per kind, so that no signed value is compared with an unsigned one:
            // -2147483648 passes as Integer, 2147483647 as Unsigned, and 2147483648 fails.
            bool inRange = (token.kind == Kind::Integer && token.integer >= std::numeric_limits<int>::min() &&
                            token.integer <= std::numeric_limits<int>::max()) ||
                           (token.kind == Kind::Unsigned &&
                            token.unsignedInteger <= std::uint64_t{std::numeric_limits<int>::max()});
            // Integers beyond 64 bits reach us as floats: their text has no fraction or exponent.
            bool integral = token.kind == Kind::Integer || token.kind == Kind::Unsigned ||
                            (token.kind == Kind::Float && token.text.find_first_of(".eE") == std::string::npos);
            if (inRange) {
                memberValue_ = PrefValue(static_cast<int>(
                    token.kind == Kind::Integer ? token.integer : static_cast<std::int64_t>(token.unsignedInteger)));
            } else if (integral) {
                memberError_ = Where() + "\"int\" value " + token.Got().substr(4) + " is out of the 32-bit range";
            } else {
                memberError_ = Where() + "\"int\" value must be an integer, " + token.Got();
            }
        } else if (type == "float") {
            if (token.kind == Kind::Integer) {
                memberValue_ = PrefValue(static_cast<float>(token.integer));
            } else if (token.kind == Kind::Unsigned) {
                memberValue_ = PrefValue(static_cast<float>(token.unsignedInteger));
            } else if (token.kind == Kind::Float) {
                float f = 0.0f;
                const char* end = token.text.data() + token.text.size();
                // from_chars ignores the locale, so a decimal comma setting cannot break the
                // reading, and it reports a value no float can hold, such as 1e39, through ec.
                auto [ptr, ec] = std::from_chars(token.text.data(), end, f);
                if (ec == std::errc() && ptr == end) {
                    memberValue_ = PrefValue(f);
                } else {
                    memberError_ = Where() + "\"float\" value " + token.text + " is out of the float range";
                }
            } else if (token.kind == Kind::String &&
                       (token.text == kNaN || token.text == kInfinity || token.text == kMinusInfinity)) {
                float inf = std::numeric_limits<float>::infinity();
                memberValue_ = PrefValue(token.text == kNaN        ? std::numeric_limits<float>::quiet_NaN()
                                         : token.text == kInfinity ? inf
                                                                   : -inf);
            } else if (token.kind == Kind::String) {
                memberError_ = Where() + "\"float\" value must be a number, got the string " + Quote(token.text);
            } else {
                memberError_ = Where() + "\"float\" value must be a number, " + token.Got();
            }
        } else if (type == "string") {
            if (token.kind == Kind::String) {
                memberValue_ = PrefValue(token.text);
            } else {
                memberError_ = Where() + "\"string\" value must be a string, " +
                               (token.IsNumber() ? std::string("got a number") : token.Got());
            }
        }
    }

    void EndEntry() {
        // The shape is judged first, then the member's type, then the caller's check, so the check
        // only meets values of a proper type. An empty object has members_ at 0 and fails here.
        if (members_ != 1 || (memberName_ != "int" && memberName_ != "float" && memberName_ != "string")) {
            Problem(Where() + kShape);
        } else if (!memberError_.empty()) {
            Problem(memberError_);
        } else if (memberValue_) {
            // An empty std::function throws when called, so the default check is tested for first
            // and accepts everything.
            std::string refused = check_ ? check_(key_, *memberValue_) : std::string();
            if (!refused.empty()) {
                Problem(Where() + refused);
            } else {
                entries.emplace_back(key_, std::move(*memberValue_));
            }
        }
    }

    // A reference, not a copy: the check must outlive the reader, which holds because
    // ParseDocument's reader is local to the call that receives it.
    const PrefCheck& check_;
    int level_ = 0;  // 0 outside the document, 1 in its object, 2 in an entry's object
    int skip_ = 0;   // depth inside a container that is reported as a whole and not looked into
    std::string key_;
    std::set<std::string> keys_;
    int members_ = 0;
    std::string memberName_;
    std::optional<PrefValue> memberValue_;
    std::string memberError_;
};

bool ParseDocument(std::string_view text, const PrefCheck& check,
                   std::vector<std::pair<std::string, PrefValue>>* entries, std::string* error) {
    DocumentReader reader(check);
    bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
    if (!parsed || !reader.syntaxError.empty()) {
        *error = reader.syntaxError.empty() ? "not valid JSON" : reader.syntaxError;
        return false;
    }
    if (!reader.problem.empty()) {
        *error = reader.problem;
        return false;
    }
    *entries = std::move(reader.entries);
    return true;
}

}  // namespace

// Builds the text by hand, as the library's dump would either put everything on one line or spread
// each entry over several.
std::string ExportPrefsJson(const PrefStore& store) {
    std::vector<std::pair<std::string, PrefValue>> entries = store.All();
    if (entries.empty()) return "{}\n";
    std::string out = "{\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [key, value] = entries[i];
        out += "  " + Quote(key) + ": {";
        if (const int* n = std::get_if<int>(&value)) {
            out += "\"int\": " + std::to_string(*n);
        } else if (const float* f = std::get_if<float>(&value)) {
            out += "\"float\": " + FloatText(*f);
        } else {
            // std::get throws should the value hold anything but a string by now, so a new
            // PrefValue type needs its own branch above.
            out += "\"string\": " + Quote(std::get<std::string>(value));
        }
        out += i + 1 < entries.size() ? "},\n" : "}\n";
    }
    out += "}\n";
    return out;
}

bool ImportPrefsJson(PrefStore& store, std::string_view jsonText, std::string* error, const PrefCheck& check) {
    std::vector<std::pair<std::string, PrefValue>> entries;
    std::string why;
    // The whole document is parsed and checked before the store is touched, so ReplaceAll runs
    // only with a complete list. error may be null and is left alone on success.
    if (!ParseDocument(jsonText, check, &entries, &why)) {
        if (error) *error = why;
        return false;
    }
    if (!store.ReplaceAll(entries, &why)) {
        if (error) *error = "the store refused the content (" + why + ")";
        return false;
    }
    return true;
}

}  // namespace platform
