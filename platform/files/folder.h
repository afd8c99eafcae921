// A directory whose files are reached by plain names only: a name never leaves the folder, a
// symlink inside it is never followed, every write is atomic and every read is bounded.
// The data directory's service files and the cloud folder's saved games go through it.
//
//   std::string error;
//   auto folder = platform::Folder::Open(cloudDir, /*create=*/true, &error);
//   folder->WriteAtomic("slot@ab12.tsave", bytes, &error);
//   platform::FolderRead r = folder->Read("slot@ab12.tsave", 4 << 20);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FolderRead {
    enum class Status { Ok, Missing, NotRegular, TooLarge, Error };
    Status status = Status::Error;
    std::vector<std::uint8_t> bytes;
    std::string error;  // why, when not Ok
};

class Folder {
public:
    // Opens (and with `create`, makes, mode 0700, parents as needed) the directory at `path`.
    // The path itself may be a symlink the player chose; what lies inside is never followed.
    static std::unique_ptr<Folder> Open(const std::string& path, bool create, std::string* error);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // One path component of at most 255 bytes: not empty, not "." or "..", no '/' and no NUL.
    static bool IsPlainName(std::string_view name);

    // The whole file, when it is a regular file of at most maxBytes.
    FolderRead Read(std::string_view name, std::size_t maxBytes) const;
    // Temporary file beside it (created exclusively), fsync, rename over the name, fsync of
    // the folder: a reader sees the old content or the new, never a mix.
    bool WriteAtomic(std::string_view name, std::span<const std::uint8_t> bytes, std::string* error) const;
    // Removing a name that is not there succeeds.
    bool Remove(std::string_view name, std::string* error) const;
    // Renames a file within the folder (a damaged file kept aside).
    bool Rename(std::string_view from, std::string_view to, std::string* error) const;
    // Names of the regular files, sorted; symlinks, folders and hidden names are left out.
    std::vector<std::string> List() const;

    const std::string& path() const { return path_; }

private:
    Folder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_ = -1;
};

}  // namespace platform
