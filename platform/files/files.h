// The persistent data directory, whole-file writes and the application's read-only resources.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The player's data directory: $XDG_DATA_HOME/tarvonix, or ~/.local/share/tarvonix, unless
// an explicit directory is given. Created with mode 0700 (parents as needed) unless `create`
// is false (the tools that only look), in which case a missing directory is no error.
struct DataDirResult {
    std::string path;
    std::string error;    // empty on success
    std::string warning;  // a directory that others may write to: used, but worth a log line
    bool exists = false;
};
DataDirResult ResolveDataDir(std::string_view overrideDir, bool create = true);

std::string JoinPath(std::string_view dir, std::string_view name);

// Writes the whole file atomically (a temporary file of a fresh name created with O_EXCL,
// fsync, rename): a reader sees the old or the new content, never a mix. A symbolic link at
// `path` is refused and left alone. Returns false and fills error on failure.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);
bool WriteFileAtomic(const std::string& path, std::string_view text, std::string* error);

// Opens one of the game's own files in the data directory for appending, never through a
// symbolic link: a new file is created with mode 0600; an existing one must be a regular file
// and keeps its mode. nullptr and a sentence in *error when it cannot be had.
std::FILE* OpenOwnFileForAppend(const std::string& path, std::string* error);

std::optional<std::string> ReadTextFile(const std::string& path);

// The most a file the player hands the game (a backup to import, a script, a record) may hold.
constexpr std::size_t kMaxInputFileBytes = std::size_t{64} << 20;

// Reads a file the player named: it must be a regular file (not a directory, a device or a
// pipe) of at most `maxBytes`. On failure, *error says why ("not a regular file", ...).
std::optional<std::string> ReadInputFile(const std::string& path, std::string* error,
                                         std::size_t maxBytes = kMaxInputFileBytes);

// Read-only application resources, addressed by a relative path under the assets root
// ("locale/de/i18n_de"). Paths that climb out of the root are refused.
class Resources {
public:
    explicit Resources(std::string root) : root_(std::move(root)) {}
    std::optional<std::string> LoadText(std::string_view relativePath) const;
    std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view relativePath) const;
    // Whether the path stays under the root (not absolute, no ".." part).
    static bool IsInside(std::string_view relativePath);
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

}  // namespace platform
