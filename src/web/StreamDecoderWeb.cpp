// The music decoder in the browser build: there is no FFmpeg in the page,
// so no stream opens here. The show plays silent until the page decodes the
// music itself (Web Audio), which the web platform does not do yet.
#include "music/StreamDecoder.h"

StreamDecoder::StreamDecoder(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {}

StreamDecoder::~StreamDecoder() = default;

bool StreamDecoder::Open(const std::string&) { return false; }

void StreamDecoder::Close() {}

bool StreamDecoder::Decode(std::vector<float>&) { return false; }
