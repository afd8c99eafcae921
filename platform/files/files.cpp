#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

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
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = path + " is not a directory";
        return false;
    }
    return true;
}

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

DataDirResult ResolveDataDir(std::string_view overrideDir) {
    DataDirResult result;
    if (!overrideDir.empty()) {
        result.path = std::string(overrideDir);
    } else {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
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
    if (!MakeDirs(result.path, 0700, &result.error)) return result;
    return result;
}

bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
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

std::optional<std::string> ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::string> Resources::LoadText(std::string_view relativePath) const {
    if (relativePath.empty() || relativePath.front() == '/') return std::nullopt;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        std::size_t end = relativePath.find('/', start);
        std::string_view part = relativePath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return std::nullopt;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return ReadTextFile(JoinPath(root_, relativePath));
}

}  // namespace platform
