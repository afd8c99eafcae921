/*
 * Keeps one directory open and does all file work relative to that descriptor. Open makes the
 * directory if asked and is the way to get a Folder; the destructor closes the descriptor. Read,
 * WriteAtomic, Remove and Rename first pass their names through IsPlainName, so no name can lead
 * to another directory. Because the descriptor and not the path is used, the work stays with the
 * same directory even if its path is later renamed.
 */
#include "platform/files/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string Errno() { return std::strerror(errno); }

// Makes every missing part with mode 0700. A plain file at the end of the path also passes as
// EEXIST; Open finds that out through O_DIRECTORY.
bool MakeDirs(const std::string& path, std::string* error) {
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = "cannot create directory " + partial + ": " + Errno();
            return false;
        }
    }
    return true;
}

// Shared by all Folders of the process, and atomic so that writers on different threads draw
// different numbers.
std::atomic<unsigned> tempCounter{0};

}  // namespace

std::unique_ptr<Folder> Folder::Open(const std::string& path, bool create, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no folder given";
        return nullptr;
    }
    if (create && !MakeDirs(path, error)) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot open folder " + path + ": " + Errno();
        return nullptr;
    }
    // The constructor is private, so make_unique could not call it. The Folder now owns fd.
    return std::unique_ptr<Folder>(new Folder(path, fd));
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

// A NUL is refused because the system calls take C strings and would act on the part before it.
// Hidden names such as ".x" are accepted here, though List leaves them out.
bool Folder::IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The status starts as Error, so a bad name or a failed read needs to set only the text. Bytes are
// filled only with Ok: a partial read is cleared before returning.
FolderRead Folder::Read(std::string_view name, std::size_t maxBytes) const {
    FolderRead result;
    if (!IsPlainName(name)) {
        result.error = "not a plain file name";
        return result;
    }
    const std::string n(name);
    // O_NONBLOCK: a FIFO planted under the name must not hang the game.
    const int fd = ::openat(fd_, n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            result.status = FolderRead::Status::Missing;
        } else if (errno == ELOOP) {
            result.status = FolderRead::Status::NotRegular;
        }
        result.error = "cannot open " + n + ": " + Errno();
        return result;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.status = FolderRead::Status::NotRegular;
        result.error = n + " is not a regular file";
        ::close(fd);
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        result.status = FolderRead::Status::TooLarge;
        result.error = n + " is larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return result;
    }
    // Read one byte past the bound: a file that grew since fstat is still refused.
    result.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    // With 100 bytes on disk the buffer holds 101: the first read brings 100, the next returns 0
    // and ends the loop, and the result is cut to 100.
    std::size_t done = 0;
    while (done < result.bytes.size()) {
        const ssize_t got = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = "cannot read " + n + ": " + Errno();
            result.bytes.clear();
            ::close(fd);
            return result;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
        if (done > maxBytes) {
            result.status = FolderRead::Status::TooLarge;
            result.error = n + " is larger than " + std::to_string(maxBytes) + " bytes";
            result.bytes.clear();
            ::close(fd);
            return result;
        }
        // A full buffer means the file grew but is still within the bound. done is at most
        // maxBytes here, so the new size always leaves room for at least one more byte.
        if (done == result.bytes.size()) result.bytes.resize(std::min(maxBytes + 1, result.bytes.size() * 2));
    }
    ::close(fd);
    result.bytes.resize(done);
    result.status = FolderRead::Status::Ok;
    return result;
}

// A symbolic link under the name is replaced by the new file and its target stays untouched,
// unlike WriteFileAtomic, which refuses the link. The file that results has mode 0600 or tighter.
bool Folder::WriteAtomic(std::string_view name, std::span<const std::uint8_t> bytes, std::string* error) const {
    if (!IsPlainName(name)) {
        if (error) *error = "not a plain file name";
        return false;
    }
    const std::string n(name);
    // Unique per process and write, hidden from List(): two writers never share a temporary.
    const std::string tmp = "." + n.substr(0, 200) + ".tmp-" + std::to_string(::getpid()) + "-" +
                            std::to_string(tempCounter.fetch_add(1));
    const int fd = ::openat(fd_, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot create " + tmp + ": " + Errno();
        return false;
    }
    // Builds the message before close and unlinkat, which may change errno. Only for use while fd
    // is still open.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + Errno();
        ::close(fd);
        ::unlinkat(fd_, tmp.c_str(), 0);
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n2 = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n2 < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write " + tmp);
        }
        done += static_cast<std::size_t>(n2);
    }
    if (::fsync(fd) != 0) return fail("cannot flush " + tmp);
    // Does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        if (error) *error = "cannot close " + tmp + ": " + Errno();
        ::unlinkat(fd_, tmp.c_str(), 0);
        return false;
    }
    if (::renameat(fd_, tmp.c_str(), fd_, n.c_str()) != 0) {
        if (error) *error = "cannot replace " + n + ": " + Errno();
        ::unlinkat(fd_, tmp.c_str(), 0);
        return false;
    }
    // The rename is durable only once the folder's entry is.
    ::fsync(fd_);
    return true;
}

// Flags of 0 remove a file or a link itself, not a directory.
bool Folder::Remove(std::string_view name, std::string* error) const {
    if (!IsPlainName(name)) {
        if (error) *error = "not a plain file name";
        return false;
    }
    const std::string n(name);
    if (::unlinkat(fd_, n.c_str(), 0) != 0 && errno != ENOENT) {
        if (error) *error = "cannot remove " + n + ": " + Errno();
        return false;
    }
    ::fsync(fd_);
    return true;
}

// An existing file named `to` is replaced without notice, so callers who want to keep it must pick
// an unused name.
bool Folder::Rename(std::string_view from, std::string_view to, std::string* error) const {
    if (!IsPlainName(from) || !IsPlainName(to)) {
        if (error) *error = "not a plain file name";
        return false;
    }
    if (::renameat(fd_, std::string(from).c_str(), fd_, std::string(to).c_str()) != 0) {
        if (error) *error = "cannot rename " + std::string(from) + ": " + Errno();
        return false;
    }
    ::fsync(fd_);
    return true;
}

// Returns an empty list also when the folder cannot be read, so empty does not prove that nothing
// is there.
std::vector<std::string> Folder::List() const {
    std::vector<std::string> names;
    // closedir closes the descriptor it was given, so it gets a duplicate and fd_ stays open. Both
    // share one read position, which the previous List left at the end; without the rewinddir
    // below, a second call would find nothing.
    const int dupFd = ::dup(fd_);
    if (dupFd < 0) return names;
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;
        struct stat st{};
        // Asks about the entry itself, so a link to a regular file is seen as a link and skipped.
        // An entry that vanished since readdir is skipped too.
        if (::fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
