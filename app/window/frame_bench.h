// `tarvonix --bench [--size WxH] [--frames N]`: the frame times of the window game, measured as
// bench/reference's programs measure theirs, so both can be read side by side: vsync and the
// frame cap off, a glFinish before each present, the median and 95th percentile of N frames of
// three states (an empty frame, a round the autoplay plays, the main panel over the blurred
// field). One JSON line per state.
#pragma once

namespace app::window {

int RunBench(int argc, char** argv);

}  // namespace app::window
