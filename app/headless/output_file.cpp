/*
 * Keeps one stdio file and the errno of its first failure, so callers can write freely and ask
 * once, in Close, whether everything reached the file.
 */
#include "app/headless/output_file.h"

#include <cerrno>
#include <cstring>

namespace app::headless {

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
}

bool OutputFile::Open(const std::string& path, std::string* error) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_ && error) *error = std::strerror(errno);
    error_ = 0;
    return file_ != nullptr;
}

void OutputFile::Note(bool ok) {
    // A failed stdio call may leave errno at 0, so EIO stands in and error_ still marks the
    // failure. Callers zero errno first, so no stale code is kept.
    if (!ok && error_ == 0) error_ = errno ? errno : EIO;
}

void OutputFile::Write(std::string_view bytes) {
    // Once a write has failed the rest is lost anyway; the buffer would only fail again.
    if (!file_ || error_ != 0) return;
    errno = 0;
    Note(std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size());
}

void OutputFile::Flush() {
    if (!file_ || error_ != 0) return;
    errno = 0;
    Note(std::fflush(file_) == 0);
}

bool OutputFile::Close(std::string* error) {
    if (!file_) return error_ == 0;
    errno = 0;
    // After an earlier failure nothing is flushed.
    const bool flushed = error_ == 0 && std::fflush(file_) == 0 && !std::ferror(file_);
    Note(flushed);
    errno = 0;
    Note(std::fclose(file_) == 0);
    file_ = nullptr;
    if (error_ != 0 && error) *error = std::strerror(error_);
    return error_ == 0;
}

}  // namespace app::headless
