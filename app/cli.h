// The command line of the tarvonix executable.
#pragma once

namespace app {

int RunCli(int argc, char** argv);

}  // namespace app
