/*
 * Converts a saved game between its binary form and JSON for the command line. Decoding reads the
 * input, lets SaveGameData decode it and prints JSON; encoding parses and checks the JSON
 * strictly, then writes the bytes to standard output or a file. One field table drives both the
 * writing and the checking of JSON, so the two directions agree on names. Problems travel back as
 * text to RunSaveDataTool, which prints them and returns exit code 2.
 */
#include "app/save_data_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/files/files.h"

namespace app {

namespace {

using game::SaveGameData;

// A record is a few hundred bytes; anything near this is not one.
constexpr std::size_t kMaxInput = 1u << 20;

// Ties a JSON name to the record member it stands for, so loops can read and write members without
// naming them.
struct Field {
    const char* name;
    std::int32_t SaveGameData::*value;  // null for the id array
};
// The order here is the order of the printed fields. A new integer field needs an entry to be
// printed, accepted and required; a second array would need its own handling, since a null member
// means skinIdArray.
constexpr std::array<Field, 10> kFields = {{{"bestScoreEndless", &SaveGameData::bestScoreEndless},
                                            {"lastScoreEndless", &SaveGameData::lastScoreEndless},
                                            {"bestScoreTime", &SaveGameData::bestScoreTime},
                                            {"lastScoreTime", &SaveGameData::lastScoreTime},
                                            {"bestScoreBunny", &SaveGameData::bestScoreBunny},
                                            {"lastScoreBunny", &SaveGameData::lastScoreBunny},
                                            {"starsCount", &SaveGameData::starsCount},
                                            {"skins_count", &SaveGameData::skins_count},
                                            {"skinIdArray", nullptr},
                                            {"currSkinID", &SaveGameData::currSkinID}}};

// The unsigned case comes first because the parser stores non-negative integers as unsigned, and
// one above the 64-bit signed range would change value if read as signed. 2147483647 passes and
// 2147483648 gives nullopt. 1.0 is stored as a float, so it is refused too.
std::optional<std::int32_t> Int32Of(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return static_cast<std::int32_t>(u);
    }
    if (!v.is_number_integer()) return std::nullopt;
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(i);
}

// Reads a file or pipe whole ("-" is standard input), refusing devices, directories and
// anything over the limit.
bool ReadInput(const std::string& path, std::string& out, std::string& error) {
    // Standard input is duplicated so that the close calls below end only the copy.
    const int fd = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Pipes are fine (the size limit holds); devices and directories are not.
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
        close(fd);
        error = path + " is not a regular file";
        return false;
    }
    out.clear();
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        // A signal can interrupt a read before any data arrives; that is not an error, so it is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        // Checked before appending, so out stays within the limit even for a pipe, whose length is
        // not known beforehand. Exactly 1048576 bytes are still accepted.
        if (out.size() + static_cast<std::size_t>(n) > kMaxInput) {
            error = path + " is larger than " + std::to_string(kMaxInput) + " bytes, too large for a saved game";
            close(fd);
            return false;
        }
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

// fwrite may only fill a buffer; the flush makes a failure such as a full disk show up here, while
// it can still be reported.
bool WriteAll(std::FILE* file, const void* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0 && !std::ferror(file);
}

// Returns the exit code so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tarvonix save-data: %s\n", message.c_str());
    return 2;
}

}  // namespace

std::string SaveDataToJson(const SaveGameData& data) {
    // Written by hand to keep the stored order (a JSON object of the library sorts its keys).
    std::string out = "{";
    for (const Field& f : kFields) {
        // Only the opening brace is present before the first field, so that one gets no comma.
        if (out.size() > 1) out += ", ";
        out += "\"" + std::string(f.name) + "\": ";
        if (f.value) {
            out += std::to_string(data.*f.value);
            continue;
        }
        // The null member leads here: ids 3 and 7 give [3, 7], and no ids give [].
        out += "[";
        for (std::size_t i = 0; i < data.skinIdArray.size(); ++i)
            out += (i ? ", " : "") + std::to_string(data.skinIdArray[i]);
        out += "]";
    }
    return out + "}\n";
}

// Checks run from the whole to the parts: syntax, object, repeated names, unknown names, then each
// field's presence and value. The first problem ends the parse with data left empty.
ParsedSaveData SaveDataFromJson(std::string_view text) {
    ParsedSaveData result;
    std::string duplicate;
    std::set<std::string> keys;
    // The parsed object keeps one value per name, so repeats have to be caught while parsing.
    // Depth 1 limits this to the outer object's names. In {"starsCount": 1, "starsCount": 2} the
    // second insert fails and the name is remembered; only the first repeat is reported. Returning
    // true keeps every parsed element.
    auto noteKeys = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 && !keys.insert(parsed.get<std::string>()).second &&
            duplicate.empty())
            duplicate = parsed.get<std::string>();
        return true;
    };
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), noteKeys, false);
    if (doc.is_discarded()) {
        result.error = "not valid JSON";
        return result;
    }
    if (!doc.is_object()) {
        result.error = "the document must be a JSON object with the record's fields";
        return result;
    }
    if (!duplicate.empty()) {
        result.error = "the field \"" + duplicate + "\" is given twice";
        return result;
    }
    // Together with the missing field check below, this makes the accepted names exactly those of
    // the table, so a misspelt name is reported instead of ignored.
    for (const auto& [key, value] : doc.items()) {
        bool known = false;
        for (const Field& f : kFields) known = known || key == f.name;
        if (!known) {
            result.error = "unknown field \"" + key + "\"";
            return result;
        }
    }
    SaveGameData data;
    for (const Field& f : kFields) {
        const auto it = doc.find(f.name);
        if (it == doc.end()) {
            result.error = "the field \"" + std::string(f.name) + "\" is missing";
            return result;
        }
        if (f.value) {
            const auto v = Int32Of(*it);
            if (!v) {
                result.error = "\"" + std::string(f.name) + "\" must be a whole number from -2147483648 to 2147483647";
                return result;
            }
            data.*f.value = *v;
            continue;
        }
        if (!it->is_array()) {
            result.error = "\"skinIdArray\" must be an array of whole numbers";
            return result;
        }
        // The ids keep their order and may repeat; an empty array is accepted.
        for (const auto& element : *it) {
            const auto v = Int32Of(element);
            if (!v) {
                result.error = "\"skinIdArray\" must hold whole numbers from -2147483648 to 2147483647";
                return result;
            }
            data.skinIdArray.push_back(*v);
        }
    }
    // Set only after every field has passed, so a caller does not receive a half-filled record.
    result.data = std::move(data);
    return result;
}

int RunSaveDataTool(const std::vector<std::string>& args) {
    const char* usage = "usage: tarvonix save-data decode FILE | tarvonix save-data encode JSONFILE [-o FILE]";
    if (args.empty()) return Fail(usage);
    std::string input, error;
    if (args[0] == "decode" && args.size() == 2) {
        if (!ReadInput(args[1], input, error)) return Fail(error);
        // A view of input's own bytes, not a copy, so input must stay unchanged while it is used.
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        if (bytes.empty()) return Fail(args[1] + " is empty");
        game::DecodedSaveGameData decoded = SaveGameData::Decode(bytes);
        if (!decoded.data) return Fail(args[1] + " is not a saved game: " + decoded.error);
        const std::string json = SaveDataToJson(*decoded.data);
        if (!WriteAll(stdout, json.data(), json.size())) return Fail("cannot write to standard output");
        return 0;
    }
    // -o is recognised only after the input file; other arrangements end in the usage message.
    if (args[0] == "encode" && (args.size() == 2 || (args.size() == 4 && args[2] == "-o"))) {
        if (!ReadInput(args[1], input, error)) return Fail(error);
        ParsedSaveData parsed = SaveDataFromJson(input);
        if (!parsed.data) return Fail(args[1] + ": " + parsed.error);
        const std::vector<std::uint8_t> bytes = SaveGameData::ToByteArray(*parsed.data);
        // Without -o the raw bytes go to standard output, with no line break added, since that
        // would become part of the record.
        if (args.size() == 2) {
            if (!WriteAll(stdout, bytes.data(), bytes.size())) return Fail("cannot write to standard output");
            return 0;
        }
        // The record is complete in memory before the target is touched, so bad JSON leaves an
        // existing file as it was.
        if (!platform::WriteFileAtomic(args[3], bytes, &error)) return Fail(error);
        return 0;
    }
    return Fail(usage);
}

}  // namespace app
