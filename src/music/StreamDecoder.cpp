#include "music/StreamDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <mutex>

namespace {

// The show has no console for the library's chatter: an unreadable music
// file simply plays nothing.
void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The frame's layout, or the usual one for its channel count when the file
// does not say which speaker each channel is for.
AVChannelLayout InputLayout(const AVFrame* frame) {
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        av_channel_layout_copy(&layout, &frame->ch_layout);
    else
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    return layout;
}

}  // namespace

StreamDecoder::StreamDecoder(int sampleRate, int channels)
    : sampleRate_(sampleRate), channels_(channels) {
    QuietLibraryLog();
}

StreamDecoder::~StreamDecoder() { Close(); }

bool StreamDecoder::Open(const std::string& path) {
    Close();
    if (path.empty() || sampleRate_ <= 0 || channels_ <= 0) return false;
    if (avio_open(&file_, path.c_str(), AVIO_FLAG_READ) < 0) {
        file_ = nullptr;
        return false;
    }
    path_ = path;
    if (!OpenStream()) {
        Close();
        return false;
    }
    return true;
}

void StreamDecoder::Close() {
    CloseStream();
    avio_closep(&file_);
    path_.clear();
}

bool StreamDecoder::OpenStream() {
    format_ = avformat_alloc_context();
    if (!format_) return false;
    format_->pb = file_;  // ours: closing the demuxer leaves the file open
    if (avformat_open_input(&format_, path_.c_str(), nullptr, nullptr) < 0) {
        format_ = nullptr;  // freed by the failed open
        return false;
    }
    const AVCodec* decoder = nullptr;
    if (avformat_find_stream_info(format_, nullptr) < 0) return false;
    streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex_ < 0 || decoder == nullptr) return false;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;

    const AVStream* stream = format_->streams[streamIndex_];
    codec_ = avcodec_alloc_context3(decoder);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!codec_ || !packet_ || !frame_ ||
        avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
        return false;
    codec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
    draining_ = false;
    passFrames_ = 0;
    return true;
}

void StreamDecoder::CloseStream() {
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    streamIndex_ = -1;
    draining_ = false;
    passFrames_ = 0;
    inRate_ = 0;
    inFormat_ = -1;
    inChannelMask_ = 0;
    inChannels_ = 0;
}

bool StreamDecoder::Decode(std::vector<float>& out) {
    if (!IsOpen()) return false;

    if (draining_) {
        ReceiveFrames(out);
        // The decoder has given everything: play the resampler's tail and
        // start the file again.
        DrainResampler(out);
        return Rewind();
    }

    int read = av_read_frame(format_, packet_);
    if (read < 0) {
        // End of the file, or a read error treated like one: flush the
        // decoder's last frames on the next calls.
        avcodec_send_packet(codec_, nullptr);
        draining_ = true;
        return true;
    }
    if (packet_->stream_index == streamIndex_) {
        int sent = avcodec_send_packet(codec_, packet_);
        if (sent == AVERROR(EAGAIN)) {
            ReceiveFrames(out);
            sent = avcodec_send_packet(codec_, packet_);
        }
        // A damaged packet (sent < 0) is skipped; the next one may decode.
    }
    av_packet_unref(packet_);
    ReceiveFrames(out);
    return true;
}

bool StreamDecoder::ReceiveFrames(std::vector<float>& out) {
    for (;;) {
        int got = avcodec_receive_frame(codec_, frame_);
        if (got < 0) return got == AVERROR(EAGAIN) || got == AVERROR_EOF;
        Convert(frame_, out);
        av_frame_unref(frame_);
    }
}

bool StreamDecoder::Convert(const AVFrame* frame, std::vector<float>& out) {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0)
        return false;

    AVChannelLayout inLayout = InputLayout(frame);
    if (!resampler_ || frame->sample_rate != inRate_ || frame->format != inFormat_ ||
        inLayout.nb_channels != inChannels_ || inLayout.u.mask != inChannelMask_) {
        swr_free(&resampler_);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, channels_);
        int made = swr_alloc_set_opts2(&resampler_, &outLayout, AV_SAMPLE_FMT_FLT, sampleRate_,
                                       &inLayout, static_cast<AVSampleFormat>(frame->format),
                                       frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        if (made < 0 || swr_init(resampler_) < 0) {
            swr_free(&resampler_);
            av_channel_layout_uninit(&inLayout);
            return false;
        }
        inRate_ = frame->sample_rate;
        inFormat_ = frame->format;
        inChannels_ = inLayout.nb_channels;
        inChannelMask_ = inLayout.u.mask;
    }
    av_channel_layout_uninit(&inLayout);

    const int room = swr_get_out_samples(resampler_, frame->nb_samples);
    if (room <= 0) return true;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(room) * channels_);
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + start);
    const int made = swr_convert(resampler_, &target, room,
                                 const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    out.resize(start + static_cast<size_t>(made > 0 ? made : 0) * channels_);
    if (made > 0) passFrames_ += made;
    return made >= 0;
}

void StreamDecoder::DrainResampler(std::vector<float>& out) {
    if (!resampler_) return;
    const int room = swr_get_out_samples(resampler_, 0);
    if (room > 0) {
        const size_t start = out.size();
        out.resize(start + static_cast<size_t>(room) * channels_);
        uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + start);
        const int made = swr_convert(resampler_, &target, room, nullptr, 0);
        out.resize(start + static_cast<size_t>(made > 0 ? made : 0) * channels_);
        if (made > 0) passFrames_ += made;
    }
    // The next pass starts with a fresh resampler, as the first one did.
    swr_free(&resampler_);
}

bool StreamDecoder::Rewind() {
    if (passFrames_ == 0) {
        // Nothing in the whole file decoded: playing it again would only
        // spin. The stream is over.
        Close();
        return false;
    }
    // Seeking would be cheaper, but decoders like Vorbis lose their first
    // block after a seek; reading the file again from its first byte makes
    // every pass identical.
    CloseStream();
    if (avio_seek(file_, 0, SEEK_SET) < 0 || !OpenStream()) {
        Close();
        return false;
    }
    return true;
}
