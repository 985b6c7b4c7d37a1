// The music decoder in the browser build: there is no FFmpeg in the page,
// so no stream opens here. The page decodes the music itself, for Web Audio
// (src/web/MusicWeb.cpp).
#include "music/StreamDecoder.h"

StreamDecoder::StreamDecoder(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {}

StreamDecoder::~StreamDecoder() = default;

bool StreamDecoder::Open(const std::string&) { return false; }

void StreamDecoder::Close() {}

bool StreamDecoder::Decode(std::vector<float>&) { return false; }
