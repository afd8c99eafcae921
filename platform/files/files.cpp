/*
 * Finds or makes the data directory, replaces and opens files in it, and reads resources and files
 * the player names. ResolveDataDir settles the path and hands it to MakeDirs when the directory
 * may be made. WriteFileAtomic and OpenOwnFileForAppend turn away a symbolic link at the final
 * name, while ReadInputFile follows one and bounds the size instead. Resources passes a relative
 * path through IsInside before joining it to its root. Failures come back in the result, as false,
 * null, nullopt or a filled error text, so callers have to look at it.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {

namespace {

// Makes each prefix of the path in turn: "/a/b" gives a mkdir of "/a" with 0755, then of "/a/b"
// with leafMode. Searching from pos + 1 steps over a leading slash, so the root itself is not
// tried. Directories already there keep their mode.
bool MakeDirs(const std::string& path, mode_t leafMode, std::string* error) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        const bool leaf = pos == std::string::npos;
        if (::mkdir(partial.c_str(), leaf ? leafMode : 0755) != 0 && errno != EEXIST) {
            *error = "cannot create directory " + partial + ": " + std::strerror(errno);
            return false;
        }
    }
    // mkdir also reports EEXIST when a plain file holds the name, so only this check tells that
    // the path ends in a directory.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = path + " is not a directory";
        return false;
    }
    return true;
}

}  // namespace

// An empty dir adds no slash, which would turn a relative name into an absolute one.
std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

// Ends in one of three states: error filled; error empty with exists false, when it was only asked
// to look and nothing is there; or exists true, perhaps with a warning. The path is filled in all
// but the case where no base directory is known.
DataDirResult ResolveDataDir(std::string_view overrideDir, bool create) {
    DataDirResult result;
    if (!overrideDir.empty()) {
        result.path = std::string(overrideDir);
    } else {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // A relative XDG_DATA_HOME is passed over in favour of HOME, as it would name a different
        // place for each working directory.
        if (xdg && xdg[0] == '/') {
            result.path = JoinPath(xdg, "tarvonix");
        } else if (home && home[0] != '\0') {
            result.path = JoinPath(JoinPath(home, ".local/share"), "tarvonix");
        } else {
            result.error = "neither XDG_DATA_HOME nor HOME is set; pass --data-dir DIR";
            return result;
        }
    }
    while (result.path.size() > 1 && result.path.back() == '/') result.path.pop_back();
    struct stat st{};
    if (!create) {
        if (::stat(result.path.c_str(), &st) != 0) {
            if (errno == ENOENT) return result;
            result.error = "cannot look at " + result.path + ": " + std::strerror(errno);
            return result;
        }
        if (!S_ISDIR(st.st_mode)) {
            result.error = result.path + " is not a directory";
            return result;
        }
    } else {
        if (!MakeDirs(result.path, 0700, &result.error)) return result;
        ::stat(result.path.c_str(), &st);
    }
    result.exists = true;
    // The game never changes the mode of a directory it did not make; it says what it sees.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // Four octal digits and the terminator fit. Mode 0775 carries the group write bit 0020 and
        // is reported as "0775"; 0755 carries neither bit and never gets here.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        result.warning = "The data directory " + result.path + " can be written by other users (mode " + mode +
                         "); the game uses it, but they could change or replace your profile: chmod 700 it";
    }
    return result;
}

// The temporary file lies beside the target because rename cannot cross file systems. The result
// has the 0600 mode that mkostemp gives, whatever mode the old file had. Each failure after
// creation removes the temporary file and leaves the old content in place.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    struct stat st{};
    // lstat looks at the link itself; stat would report on its target and the link would go
    // unnoticed.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (error) *error = path + " is a symbolic link, which the game never follows or replaces";
        return false;
    }
    // A fresh name, created exclusively: a file or link planted under the name is never written.
    std::string tmp = path + ".tmp-XXXXXX";
    // mkostemp writes the letters it chose into tmp, so the messages, the rename and the unlinks
    // below use the real name.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = "cannot write " + tmp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the final name pointing at content that
    // never reached the disk.
    if (::fsync(fd) != 0) {
        if (error) *error = "cannot flush " + tmp + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    // The descriptor is given up even when close fails, so this branch removes the file but does
    // not close again.
    if (::close(fd) != 0) {
        if (error) *error = "cannot flush " + tmp + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view text, std::string* error) {
    return WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

// An empty file gives an empty string; nullopt means that the file could not be opened.
std::optional<std::string> ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// 64 << 20 reads "64 MiB"; 1572864, one and a half MiB, is no whole multiple and reads "1572864
// bytes".
std::string SizeText(std::size_t bytes) {
    if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::FILE* OpenOwnFileForAppend(const std::string& path, std::string* error) {
    auto fail = [&](std::string why) -> std::FILE* {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // O_EXCL makes the first open succeed only for a new file, which is how `created` is known. A
    // symbolic link also counts as existing here, and the second open then refuses it with ELOOP.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool created = fd >= 0;
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) return fail(path + " is a symbolic link, which the game never follows");
        return fail("cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(path + " is not a regular file");
    }
    // Only a file made here gets its mode set: an existing one may be linked from elsewhere.
    if (created && (st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    // O_NONBLOCK served only to keep the open from waiting on a pipe; the fcntl above drops it
    // again for ordinary writes. From here on the stream owns fd, and fclose closes it.
    std::FILE* file = ::fdopen(fd, "a");
    if (!file) {
        ::close(fd);
        return fail("cannot open " + path + ": " + std::strerror(errno));
    }
    return file;
}

// The error text does not contain the path, so the caller has to add it where the player needs to
// see it.
std::optional<std::string> ReadInputFile(const std::string& path, std::string* error, std::size_t maxBytes) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // Non-blocking, so that a pipe with no writer is turned away rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    const std::string tooLarge = "larger than " + SizeText(maxBytes) + ", the most the game reads";
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail(tooLarge);
    }
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // The file may grow while it is read: one byte past the limit is enough to know.
    for (;;) {
        // The buffer is full, so it grows before the next read, since a read of zero bytes would
        // look like the end of the file. A file of 10000 bytes grows to 20000, the next read
        // returns 0 and the text is cut back to 10000. An empty file starts at 4096, or at
        // maxBytes + 1 if that is less.
        if (done == text.size()) {
            if (text.size() > maxBytes) break;
            text.resize(std::min(maxBytes + 1, std::max<std::size_t>(text.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may set errno anew.
            const int err = errno;
            ::close(fd);
            return fail(std::strerror(err));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done > maxBytes) return fail(tooLarge);
    text.resize(done);
    return text;
}

// Judges the text alone, part by part: "a/../b" is refused although it would end up inside, while
// "a..b" passes because only a whole part of ".." counts.
bool Resources::IsInside(std::string_view relativePath) {
    if (relativePath.empty() || relativePath.front() == '/') return false;
    std::size_t start = 0;
    // With <=, a path ending in a slash still gets a last, empty part; substr accepts a start
    // equal to the size.
    while (start <= relativePath.size()) {
        std::size_t end = relativePath.find('/', start);
        std::string_view part = relativePath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// A refused path and a file that cannot be opened both give nullopt.
std::optional<std::string> Resources::LoadText(std::string_view relativePath) const {
    if (!IsInside(relativePath)) return std::nullopt;
    return ReadTextFile(JoinPath(root_, relativePath));
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view relativePath) const {
    if (!IsInside(relativePath)) return std::nullopt;
    std::ifstream in(JoinPath(root_, relativePath), std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators hand over each raw byte; formatted input would skip whitespace.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace platform
