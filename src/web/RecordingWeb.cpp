// Recording in the browser build: the page has no FFmpeg, so --record and
// audio encoding refuse with a message. The names the command line checks
// (containers, presets) are the desktop program's, so the same options are
// accepted and then refused here, not rejected as unknown (the names are
// display/MovieNames.cpp's, shared with the desktop program).
#include "display/MovieWriter.h"
#include "music/AudioEncoder.h"

namespace {

constexpr const char* kNoRecording = "cannot record: the browser build has no video encoder";

}  // namespace

MovieWriter::~MovieWriter() = default;

bool MovieWriter::Open(const std::string&, std::string& error) {
    error = kNoRecording;
    return false;
}

bool MovieWriter::Start(const MovieFormat&, std::string& error) {
    error = kNoRecording;
    return false;
}

bool MovieWriter::WriteFrame(const uint8_t*, const float*, int, std::string& error) {
    error = kNoRecording;
    return false;
}

bool MovieWriter::Finish(std::string& error) {
    error = kNoRecording;
    return false;
}

int64_t MovieWriter::AudioFrames() const { return 0; }

bool CanEncodeAudio(const std::string&) { return false; }

std::string AudioEncoderName(const std::string&) { return ""; }

bool EncodeAudioFile(const std::string&, const std::string&, int, int, const float*, int64_t) {
    return false;
}
