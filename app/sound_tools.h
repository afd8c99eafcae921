// The sounds subcommands: write every clip as a WAV file, print what each clip measures, and
// play clips through the sound device.
#pragma once

#include <string>
#include <vector>

namespace app {

// `tarvonix sounds export DIR`: <list>_<index>.wav for every clip. Returns the exit status.
int ExportSounds(const std::string& dir);
// `tarvonix sounds measure [NAME]`: one line per clip (level, loudness, ends, seam, spectrum), or
// one clip's envelope and octave bands.
int MeasureSounds(const std::string& only);
// `tarvonix sounds play NAME...`: each named clip ("monster_6") or whole list ("rubber") in turn;
// a loop twice round.
int PlaySounds(const std::vector<std::string>& names);

}  // namespace app
