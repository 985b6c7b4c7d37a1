// Reads a compressed audio file (Ogg Vorbis, Windows Media Audio or anything
// else libavformat opens) and turns it into float samples, channels
// interleaved, at a fixed output rate and channel count. At the end of the
// file it starts again from the beginning, so a stream never ends by itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

class StreamDecoder {
public:
    StreamDecoder(int sampleRate, int channels);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Opens the file's main audio stream; false when the file is missing,
    // unreadable or holds no audio that can be decoded.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return format_ != nullptr; }

    // Decodes the next piece of the file and appends its frames to `out`
    // (possibly none, for example for a header packet); at the end of the
    // file it rewinds. False once nothing more can come: nothing open, or a
    // whole pass through the file that gave no sound at all.
    bool Decode(std::vector<float>& out);

    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }

private:
    bool OpenStream();
    void CloseStream();
    bool ReceiveFrames(std::vector<float>& out);
    bool Convert(const AVFrame* frame, std::vector<float>& out);
    void DrainResampler(std::vector<float>& out);
    bool Rewind();

    int sampleRate_;
    int channels_;
    std::string path_;
    // The file stays open for the whole life of the stream; every pass reads
    // it again from byte 0 through a fresh demuxer and decoder, so each pass
    // sounds exactly like the first.
    AVIOContext* file_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* resampler_ = nullptr;
    int streamIndex_ = -1;
    bool draining_ = false;       // the end of the file was reached, the decoder is flushing
    int64_t passFrames_ = 0;      // frames produced since the last rewind
    // What the resampler was set up for.
    int inRate_ = 0;
    int inFormat_ = -1;
    uint64_t inChannelMask_ = 0;
    int inChannels_ = 0;
};
