#include "app/cli.h"

#include <cstdio>
#include <string_view>

namespace app {

int RunCli(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("tarvonix %s\n", TARVONIX_VERSION);
            return 0;
        }
    }
    std::printf("usage: tarvonix [--help] [--version]\n");
    return 0;
}

}  // namespace app
