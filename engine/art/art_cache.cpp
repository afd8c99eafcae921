/*
 * Keeps rendered atlas pages on disk so that unchanged pictures need not be rendered again.
 * LoadOrBuild asks the builder for its key, tries Load with it, and on a miss builds the page and
 * passes it to Store. A file holds the magic, key, page size, entry count, entries and raw pixels
 * in that order, so Load and Store have to change together. An empty dir_ turns the cache off:
 * Load misses and Store reports success without writing.
 */
#include "engine/art/art_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/log/log.h"

namespace engine {

namespace {

// A file that starts with other bytes is a miss, so changing these when the layout changes gets
// older files rebuilt.
constexpr char kMagic[8] = {'T', 'V', 'X', 'A', 'R', 'T', '1', '\n'};
// Load refuses a larger count before it reads any entry.
constexpr std::uint32_t kMaxEntries = 4096;

// Low byte first whatever the host's order: 0x01020304 goes out as 04 03 02 01. Reader::Get undoes
// this.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A cursor over bytes it does not own. A read past the end returns 0, consumes nothing and clears
// ok for good, so a caller can read several fields and test ok once.
struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    bool ok = true;
    std::uint64_t Get(int bytes) {
        if (left < static_cast<std::size_t>(bytes)) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        // Widened before the shift, because a byte promoted to int could not be shifted by 32 or
        // more.
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        p += bytes;
        left -= static_cast<std::size_t>(bytes);
        return v;
    }
};

// Reads a whole regular file; a symbolic link as the last path component fails to open. If the
// file shrinks while being read, the loop ends early and the size comparison returns false.
bool ReadAll(const std::string& path, std::vector<std::uint8_t>* out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out->resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out->size()) {
        const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == out->size();
}

// Creates each missing level in turn: "/a/b" makes "/a", then "/a/b". The search starts at 1 so
// that the leading slash does not yield an empty path. A level that exists is accepted as it is;
// only the last one is created private to the user.
bool MakeDirs(const std::string& path, std::string* error) {
    for (std::size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        const std::string partial = path.substr(0, pos);
        const bool leaf = pos == std::string::npos;
        if (::mkdir(partial.c_str(), leaf ? 0700 : 0755) != 0 && errno != EEXIST) {
            if (error) *error = "cannot create " + partial + ": " + std::strerror(errno);
            return false;
        }
        if (leaf) return true;
    }
}

}  // namespace

std::string ArtCache::DefaultDirectory() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative value is passed over in favour of HOME.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/tarvonix";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.cache/tarvonix";
    return {};
}

std::string ArtCache::PathFor(std::string_view slot, std::uint64_t key) const {
    // Sixteen digits and the terminator. Zero padding keeps the length fixed, so key 0x2a gives
    // 000000000000002a; the cleanup in Store relies on that length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(key));
    return dir_ + "/" + std::string(slot) + "-" + buf + ".art";
}

// Fills *page only on success; after a miss it is as the caller left it.
bool ArtCache::Load(std::string_view slot, std::uint64_t key, AtlasPage* page) const {
    if (dir_.empty()) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadAll(PathFor(slot, key), &bytes)) return false;
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    Reader r{bytes.data() + sizeof kMagic, bytes.size() - sizeof kMagic};
    // The key is checked inside the file too, so one that was renamed to another key is a miss.
    if (r.Get(8) != key) return false;
    const auto w = static_cast<std::uint32_t>(r.Get(4)), h = static_cast<std::uint32_t>(r.Get(4));
    const auto count = static_cast<std::uint32_t>(r.Get(4));
    if (!r.ok || w == 0 || h == 0 || w > MAX_RASTER_SIDE || h > MAX_RASTER_SIDE || count > kMaxEntries) return false;
    AtlasPage loaded;
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        AtlasEntry e;
        const auto len = static_cast<std::size_t>(r.Get(2));
        // The name is taken straight from r.p without Get, so its length has to be checked against
        // what is left here.
        if (!r.ok || r.left < len) return false;
        e.name.assign(reinterpret_cast<const char*>(r.p), len);
        r.p += len;
        r.left -= len;
        e.x = static_cast<int>(r.Get(4));
        e.y = static_cast<int>(r.Get(4));
        e.width = static_cast<int>(r.Get(4));
        e.height = static_cast<int>(r.Get(4));
        if (e.x < 0 || e.y < 0 || e.x + e.width > static_cast<int>(w) || e.y + e.height > static_cast<int>(h)) return false;
        loaded.entries.push_back(std::move(e));
    }
    const std::size_t pixelBytes = std::size_t(w) * h * 4;
    // An exact match rejects a file cut short as well as one with bytes to spare: a 2 by 2 page
    // must have 16 bytes left.
    if (!r.ok || r.left != pixelBytes) return false;
    loaded.image.width = static_cast<int>(w);
    loaded.image.height = static_cast<int>(h);
    // The file's own buffer becomes the pixels: no second copy of a page.
    std::memmove(bytes.data(), r.p, pixelBytes);
    // The pixels now sit at the front, so this drops only the tail. The reader's bytes have been
    // overwritten and r must not be used from here on.
    bytes.resize(pixelBytes);
    loaded.image.pixels = std::move(bytes);
    *page = std::move(loaded);
    return true;
}

// Writes the page under a temporary name, renames it into place, then removes the slot's files for
// other keys.
bool ArtCache::Store(std::string_view slot, std::uint64_t key, const AtlasPage& page, std::string* error) const {
    if (dir_.empty()) return true;
    if (!MakeDirs(dir_, error)) return false;
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    out.reserve(out.size() + 64 + page.image.pixels.size());
    Put64(out, key);
    Put32(out, static_cast<std::uint32_t>(page.image.width));
    Put32(out, static_cast<std::uint32_t>(page.image.height));
    Put32(out, static_cast<std::uint32_t>(page.entries.size()));
    for (const AtlasEntry& e : page.entries) {
        // The length field has two bytes, so a longer name is cut at 65535.
        const std::size_t len = std::min<std::size_t>(e.name.size(), 0xffff);
        out.push_back(static_cast<std::uint8_t>(len));
        out.push_back(static_cast<std::uint8_t>(len >> 8));
        out.insert(out.end(), e.name.begin(), e.name.begin() + static_cast<std::ptrdiff_t>(len));
        Put32(out, static_cast<std::uint32_t>(e.x));
        Put32(out, static_cast<std::uint32_t>(e.y));
        Put32(out, static_cast<std::uint32_t>(e.width));
        Put32(out, static_cast<std::uint32_t>(e.height));
    }
    out.insert(out.end(), page.image.pixels.begin(), page.image.pixels.end());

    // No fsync: a file cut short by a crash fails its size check and is rendered again.
    const std::string path = PathFor(slot, key);
    // The process id keeps two running processes off each other's temporary file. Being in the
    // same directory lets rename replace the target in one step, so a reader finds the old file or
    // the complete new one.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) *error = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // close runs here only if all bytes were written, and the next line covers the other case, so
    // the descriptor is closed once. A failing close counts as a failed write.
    const bool written = done == out.size() && ::close(fd) == 0;
    if (done != out.size()) ::close(fd);
    if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }

    const std::string prefix = std::string(slot) + "-";
    const std::string keep = path.substr(dir_.size() + 1);
    if (DIR* d = ::opendir(dir_.c_str())) {
        while (dirent* ent = ::readdir(d)) {
            const std::string name = ent->d_name;
            // The exact length protects slots that share a prefix: for slot "a" a match has 2 + 16
            // + 4 = 22 characters, while a file of slot "a-b" has 24. Temporary files do not end
            // in ".art" and are left alone.
            if (name != keep && name.size() == prefix.size() + 16 + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
                name.compare(name.size() - 4, 4, ".art") == 0)
                ::unlinkat(::dirfd(d), name.c_str(), 0);
        }
        ::closedir(d);
    }
    // A failed cleanup is not an error, since the new file is already in place.
    return true;
}

// Returns false only when the build fails; a cache that cannot be written costs a warning and the
// page is still good. With logNow false the lines are collected in the outcome for the caller to
// log, and without an outcome they are dropped.
bool ArtCache::LoadOrBuild(std::string_view slot, const AtlasBuilder& builder, AtlasPage* page, int threads,
                           Outcome* outcome, bool logNow) const {
    Outcome local;
    Outcome& o = outcome ? *outcome : local;
    auto say = [&](bool error, std::string line) {
        if (!logNow) {
            o.log.emplace_back(error, std::move(line));
        } else if (error) {
            platform::Log::Error(line);
        } else {
            platform::Log::Warning(line);
        }
    };
    const std::uint64_t key = builder.Key();
    if (Load(slot, key, page)) {
        o.fromCache = true;
        return true;
    }
    if (!builder.Build(page, &o.errors, threads)) {
        say(true, "Pictures of " + std::string(slot) + " cannot be packed: " + o.errors.back());
        return false;
    }
    // A build can succeed and still list errors, one for each picture it had to replace.
    for (const std::string& e : o.errors) say(false, "Picture " + e + "; showing a placeholder");
    std::string error;
    // Pages with a placeholder are not kept, so a fixed source is picked up next start.
    if (o.errors.empty() && !Store(slot, key, *page, &error))
        say(false, "Picture cache not written (" + error + "); pictures will be rendered again");
    return true;
}

// Turns an asset path into a slot usable as a file name: "ui/main menu.png" becomes
// "ui_main_menu".
std::string CacheSlot(std::string_view assetPath) {
    std::string slot;
    const std::size_t dot = assetPath.rfind('.');
    // A dot with a slash after it belongs to a directory, not an extension, so "a.b/c" is kept
    // whole and gives "a_b_c".
    const std::string_view stem = dot == std::string_view::npos || assetPath.find('/', dot) != std::string_view::npos
                                      ? assetPath
                                      : assetPath.substr(0, dot);
    for (char c : stem) {
        // A hyphen is replaced too, which leaves the one that PathFor puts before the key as the
        // only one in the file name.
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        slot += safe ? c : '_';
    }
    // A path such as ".png" has nothing before its extension.
    return slot.empty() ? "art" : slot;
}

}  // namespace engine
