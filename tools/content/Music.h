// The show's two music files, composed and played in code: the launcher's
// calm loop "mirel_lune.ogg" (Ogg Vorbis) and the soundtrack of the scenes
// "music.wma" (Windows Media Audio), both at the root of the data set.
#pragma once

#include <string>
#include <vector>

#include "content/Models.h"
#include "content/MusicSynth.h"

namespace content {

inline constexpr const char* kLauncherMusicFile = "mirel_lune.ogg";
inline constexpr const char* kShowMusicFile = "music.wma";

std::vector<ModelJob> MusicJobs();

namespace music {

// The launcher loop: 64 seconds, its end leading back into its start.
Score LauncherScore();
// The soundtrack: 346 seconds, one section for each scene of the show.
Score ShowScore();
// The scene lengths the soundtrack follows, in seconds, in show order.
std::vector<double> ShowSceneLengths();

// Encodes stereo samples at kSampleRate as a file of the given format ("ogg"
// or "wma") and returns its bytes; empty when the encoder fails.
std::vector<uint8_t> EncodeMusic(const std::vector<float>& interleaved, const std::string& format);

}  // namespace music

}  // namespace content
