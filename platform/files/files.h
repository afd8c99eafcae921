// The persistent data directory, whole-file writes and the application's read-only resources.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The player's data directory: $XDG_DATA_HOME/tarvonix, or ~/.local/share/tarvonix, unless
// an explicit directory is given. Created with mode 0700 (parents as needed).
struct DataDirResult {
    std::string path;
    std::string error;  // empty on success
};
DataDirResult ResolveDataDir(std::string_view overrideDir);

std::string JoinPath(std::string_view dir, std::string_view name);

// Writes the whole file atomically (temporary file, fsync, rename): a reader sees the old or
// the new content, never a mix. Returns false and fills error on failure.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);
bool WriteFileAtomic(const std::string& path, std::string_view text, std::string* error);

std::optional<std::string> ReadTextFile(const std::string& path);

// Read-only application resources, addressed by a relative path under the assets root
// ("locale/de/i18n_de"). Paths that climb out of the root are refused.
class Resources {
public:
    explicit Resources(std::string root) : root_(std::move(root)) {}
    std::optional<std::string> LoadText(std::string_view relativePath) const;
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

}  // namespace platform
