// Writes float samples (channels interleaved) as a compressed audio file:
// "ogg" gives Ogg Vorbis, "wma" gives Windows Media Audio 2 in an ASF file.
// The counterpart of StreamDecoder, used to make music files.
#pragma once

#include <cstdint>
#include <string>

// Whether this build of the audio libraries can write the format at all.
bool CanEncodeAudio(const std::string& format);
// The encoder that writes the format ("libvorbis", or the library's own
// "vorbis", which takes stereo only; "wmav2"), empty when there is none.
std::string AudioEncoderName(const std::string& format);

// Encodes `frames` frames of `channels` interleaved samples (nominally
// -1..1) at `sampleRate` into the file at `path`, replacing it. False when
// the format is unknown or unavailable, the parameters are refused by the
// encoder (Windows Media Audio takes at most 2 channels and 48000 Hz), or
// the file cannot be written; no partial file is left behind then. The same
// samples always give the same bytes.
bool EncodeAudioFile(const std::string& path, const std::string& format, int sampleRate,
                     int channels, const float* interleaved, int64_t frames);
