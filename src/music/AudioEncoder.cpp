/*
 * Encodes interleaved float samples into a compressed audio file through FFmpeg. A format name is
 * mapped to a container and an encoder; Encode then sets both up, cuts the samples into planar
 * frames and passes them to Send, which writes the resulting packets. The order matters: the codec
 * is opened before its parameters are copied to the stream, the header precedes the packets, and
 * the encoder is drained before the trailer. Encoding owns the library objects, so any early
 * return releases them.
 */
#include "music/AudioEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A null codec means the format is unknown or has no encoder in this build, even when the
// container is set.
struct FormatChoice {
    const char* container = nullptr;
    const AVCodec* codec = nullptr;
    bool experimental = false;
};

// libvorbis when the build has it; otherwise the library's own Vorbis
// encoder, which only runs in experimental mode.
FormatChoice ChooseFormat(const std::string& format) {
    FormatChoice choice;
    if (format == "ogg") {
        choice.container = "ogg";
        choice.codec = avcodec_find_encoder_by_name("libvorbis");
        if (!choice.codec) {
            choice.codec = avcodec_find_encoder_by_name("vorbis");
            choice.experimental = choice.codec != nullptr;
        }
    } else if (format == "wma") {
        choice.container = "asf";
        choice.codec = avcodec_find_encoder_by_name("wmav2");
    }
    return choice;
}

// Encode fills only planar float frames, so an encoder that does not list that layout counts as
// unusable.
bool SupportsFloatPlanar(const AVCodec* codec) {
    if (!codec->sample_fmts) return false;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP) return true;
    return false;
}

// Everything one encoding holds; freed in one place whatever happened.
struct Encoding {
    AVFormatContext* output = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Set once avio_open succeeds; tells the destructor that there is a file to close.
    bool fileOpen = false;

    // The free functions accept null, so a half-built Encoding is fine. The file is closed before
    // the context that holds its handle is freed. The stream belongs to that context and needs no
    // release of its own.
    ~Encoding() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (output) {
            if (fileOpen) avio_closep(&output->pb);
            avformat_free_context(output);
        }
    }

    // Sends one frame (or the end, for null) and writes every packet the
    // encoder has ready.
    bool Send(const AVFrame* input, AVStream* stream) {
        if (avcodec_send_frame(codec, input) < 0) return false;
        for (;;) {
            int got = avcodec_receive_packet(codec, packet);
            // One frame may yield no packet or several. EAGAIN means the encoder wants more input,
            // EOF that it is fully drained; both are normal ends.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) return false;
            // The encoder counts in its own time base, while the muxer may have chosen another for
            // the stream. At 44100 Hz, time 44100 becomes 1000 if the stream counts milliseconds.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's reference and leaves it blank, so the same packet
            // can be reused without an unref.
            if (av_interleaved_write_frame(output, packet) < 0) return false;
        }
    }
};

bool Encode(const std::string& path, const FormatChoice& choice, int sampleRate, int channels,
            const float* interleaved, int64_t frames) {
    Encoding e;
    if (avformat_alloc_output_context2(&e.output, nullptr, choice.container, path.c_str()) < 0)
        return false;
    // Same samples, same bytes: no random Ogg serial number, no library
    // version or time stamp in the headers.
    e.output->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* stream = avformat_new_stream(e.output, nullptr);
    e.codec = avcodec_alloc_context3(choice.codec);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!stream || !e.codec || !e.frame || !e.packet) return false;

    e.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.codec->sample_rate = sampleRate;
    av_channel_layout_default(&e.codec->ch_layout, channels);
    // One tick is one sample, so the timestamps below are plain sample counts.
    e.codec->time_base = AVRational{1, sampleRate};
    e.codec->flags |= AV_CODEC_FLAG_BITEXACT;
    if (choice.experimental) {
        e.codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;  // its own default quality
    } else if (choice.codec->id == AV_CODEC_ID_VORBIS) {
        // Variable bit rate at libvorbis quality 4 (about 128 kbit/s for
        // stereo at 44.1 kHz); a fixed bit rate is refused at low sample rates.
        e.codec->flags |= AV_CODEC_FLAG_QSCALE;
        e.codec->global_quality = 4 * FF_QP2LAMBDA;
    } else {
        e.codec->bit_rate = 128000;
    }
    // Such containers keep codec headers in the file header, not in the packets. The flag must be
    // set before the codec is opened.
    if (e.output->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(e.codec, choice.codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(stream->codecpar, e.codec) < 0) return false;
    stream->time_base = e.codec->time_base;

    if (avio_open(&e.output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    e.fileOpen = true;
    if (avformat_write_header(e.output, nullptr) < 0) return false;

    // Fixed-size encoders take whole frames: the last one is padded with
    // silence unless the encoder accepts a short one.
    const bool anySize = (choice.codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    const bool shortLast = (choice.codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    // The codec's frame_size is known only after avcodec_open2. Encoders that take any size get
    // blocks of 1024.
    const int frameSize = (anySize || e.codec->frame_size <= 0) ? 1024 : e.codec->frame_size;

    int64_t pts = 0;
    // With 2500 samples per channel and a frame size of 1024, the counts are 1024, 1024 and 452;
    // the last frame is sent as 1024 if it must be padded. With none, the loop is skipped and just
    // headers and trailer are written.
    for (int64_t done = 0; done < frames; done += frameSize) {
        const int count = static_cast<int>(std::min<int64_t>(frameSize, frames - done));
        const int size = (count < frameSize && !anySize && !shortLast) ? frameSize : count;
        // Drops the previous buffer, which the encoder may still reference, and resets the fields,
        // so they are set again on each turn.
        av_frame_unref(e.frame);
        e.frame->format = AV_SAMPLE_FMT_FLTP;
        e.frame->sample_rate = sampleRate;
        e.frame->nb_samples = size;
        if (av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout) < 0) return false;
        if (av_frame_get_buffer(e.frame, 0) < 0) return false;
        for (int c = 0; c < channels; ++c) {
            float* plane = reinterpret_cast<float*>(e.frame->extended_data[c]);
            // Picks one channel out of the interleaved data: in stereo with done = 1024, channel 1
            // starts at index 2049 and continues with 2051.
            const float* source = interleaved + done * channels + c;
            for (int i = 0; i < count; ++i) plane[i] = source[static_cast<int64_t>(i) * channels];
            std::fill(plane + count, plane + size, 0.0f);
        }
        e.frame->pts = pts;
        pts += size;
        if (!e.Send(e.frame, stream)) return false;
    }
    // A null frame drains the encoder; without it, packets still held back would be lost.
    if (!e.Send(nullptr, stream)) return false;
    return av_write_trailer(e.output) >= 0;
}

}  // namespace

bool CanEncodeAudio(const std::string& format) {
    FormatChoice choice = ChooseFormat(format);
    // The null test must come first, because SupportsFloatPlanar dereferences the codec.
    return choice.codec != nullptr && SupportsFloatPlanar(choice.codec) &&
           av_guess_format(choice.container, nullptr, nullptr) != nullptr;
}

std::string AudioEncoderName(const std::string& format) {
    return CanEncodeAudio(format) ? ChooseFormat(format).codec->name : "";
}

bool EncodeAudioFile(const std::string& path, const std::string& format, int sampleRate,
                     int channels, const float* interleaved, int64_t frames) {
    // A null sample pointer is accepted only with zero frames. Refusals here come before Encode,
    // so an existing file at the path stays untouched.
    if (path.empty() || sampleRate <= 0 || channels <= 0 || frames < 0 ||
        (frames > 0 && interleaved == nullptr) || !CanEncodeAudio(format))
        return false;
    if (Encode(path, ChooseFormat(format), sampleRate, channels, interleaved, frames)) return true;
    // Encode has returned by now, so its Encoding has already closed the file; Windows would not
    // normally delete an open one.
    std::remove(path.c_str());
    return false;
}
