// The art commands of the executable: the contact sheet of every picture, and a picture
// rendered to PNG (the desktop icons are made this way by the build).
#pragma once

namespace app {

// argv[0] is "art". Returns the process exit code.
int RunArtTool(int argc, char** argv);

}  // namespace app
