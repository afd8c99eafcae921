#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli.h"

int main(int argc, char** argv) {
    const int code = app::RunCli(argc, argv);
    // The close is the last chance for a write to fail (a network file system reports it here).
    if (std::fclose(stdout) != 0 && code != 2) {
        std::fprintf(stderr, "tarvonix: cannot write the standard output (%s)\n", std::strerror(errno));
        return 2;
    }
    return code;
}
