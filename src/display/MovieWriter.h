// Writes a video file with a sound track: H.264 pictures and AAC sound in
// MP4, or H.264 and Vorbis in Matroska, chosen by the file's extension.
// Pictures come as the GL frame buffer gives them (BGRA, rows bottom-up);
// sound as float samples, channels interleaved. Used by the show recorder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// How the pictures are encoded: H.264 at a constant quality (x264's CRF,
// 0 lossless to 51, lower is better and larger) with one of x264's presets
// (slower ones make smaller files of the same quality). The defaults keep
// the captions sharp and the film grain visible (grain is noise, the
// costliest thing to encode: below CRF 20 the files grow fast), and
// "veryfast" keeps the encoder ahead of the drawing at the show's sizes on
// two cores.
struct VideoQuality {
    static constexpr int kDefaultCrf = 20;
    static constexpr const char* kDefaultPreset = "veryfast";
    int crf = kDefaultCrf;
    std::string preset = kDefaultPreset;
};

// x264's presets, fastest first.
extern const char* const kVideoPresets[10];
bool IsVideoPreset(const std::string& name);

struct MovieFormat {
    int width = 0;             // even, as 4:2:0 pictures need
    int height = 0;
    int framesPerSecond = 30;
    int sampleRate = 44100;
    int channels = 2;
    VideoQuality quality;
};

// The container the file's extension asks for ("mp4" or "matroska", the
// extension in any case), null for any other.
const char* MovieContainerFor(const std::string& path);

class MovieWriter {
public:
    MovieWriter() = default;
    // A file that was not finished is closed as it stands.
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Checks the extension and the encoders and opens the file for writing.
    // False with a one-line reason in `error`.
    bool Open(const std::string& path, std::string& error);
    // Sets the encoders up for the format and writes the file's header.
    bool Start(const MovieFormat& format, std::string& error);
    // One picture of width x height BGRA pixels, rows bottom-up, and the
    // sound that plays while it shows (any number of frames).
    bool WriteFrame(const uint8_t* bgraBottomUp, const float* audio, int audioFrames,
                    std::string& error);
    // Empties the encoders and completes the file; false when it could not
    // be completed (the file is then not a finished recording).
    bool Finish(std::string& error);

    bool IsOpen() const { return output_ != nullptr; }
    int64_t VideoFrames() const { return videoPts_; }
    // Sound frames handed in so far, encoded or waiting.
    int64_t AudioFrames() const;

private:
    bool SendVideo(const AVFrame* frame, std::string& error);
    bool SendAudio(const AVFrame* frame, std::string& error);
    bool EncodeQueuedAudio(bool all, std::string& error);
    bool WritePackets(AVCodecContext* codec, AVStream* stream, std::string& error);
    bool Fail(const std::string& what, int code, std::string& error);
    void Close();

    std::string path_;
    MovieFormat format_;
    AVFormatContext* output_ = nullptr;
    bool fileOpen_ = false;
    bool headerWritten_ = false;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* sound_ = nullptr;
    AVPacket* packet_ = nullptr;
    int audioFrameSize_ = 1024;      // samples per channel in one encoder frame
    bool audioShortLast_ = false;    // the encoder takes a short last frame
    std::vector<float> audioQueue_;  // interleaved, waiting for a whole encoder frame
    int64_t videoPts_ = 0;
    int64_t audioPts_ = 0;
};
