// Every entry of a directory tree as it stands: type, mode, bytes or link target. Two snapshots
// compare equal only when the files are byte for byte the same.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>

namespace test_support {

struct DirEntry {
    char type = '?';  // f file, d directory, l link, o other
    unsigned mode = 0;
    std::string content;  // a file's bytes, a link's target
    bool operator==(const DirEntry&) const = default;
};

using DirSnapshot = std::map<std::string, DirEntry>;

inline DirSnapshot Snapshot(const std::string& root) {
    DirSnapshot out;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(root, ec))) return out;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        DirEntry e;
        e.mode = st.st_mode & 07777;
        if (S_ISREG(st.st_mode)) {
            e.type = 'f';
            std::ifstream in(path, std::ios::binary);
            e.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else if (S_ISDIR(st.st_mode)) {
            e.type = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            e.type = 'l';
            e.content = std::filesystem::read_symlink(path, ec).string();
        } else {
            e.type = 'o';
        }
        out[path.substr(root.size())] = e;
    }
    return out;
}

inline void PrintTo(const DirEntry& e, std::ostream* os) {
    *os << e.type << " " << std::oct << e.mode << std::dec << " " << e.content.size() << " bytes";
}

}  // namespace test_support
