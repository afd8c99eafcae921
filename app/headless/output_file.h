// A file a run was asked to write (the trace, the record): every write, flush and the close are
// checked, and the first failure is kept, to be reported when the run ends.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace app::headless {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates the file; false with the system's reason.
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return file_ != nullptr; }
    void Write(std::string_view bytes);
    // Pushes what is buffered to the file, so a crash loses nothing written so far.
    void Flush();
    // Closes the file; false with the first failure of any write, flush or the close itself.
    bool Close(std::string* error);

private:
    void Note(bool ok);

    std::FILE* file_ = nullptr;
    int error_ = 0;  // errno of the first failure
};

}  // namespace app::headless
