/*
 * Encodes bottom-up BGRA pictures and interleaved float sound into an MP4 or Matroska file through
 * the FFmpeg libraries. The calls go in the order Open, Start, WriteFrame for each picture,
 * Finish; headerWritten_ marks the stretch in which frames are accepted. A picture is converted to
 * YUV and encoded at once, while sound waits in audioQueue_ until a whole encoder frame has
 * gathered. Both paths end in WritePackets, which shares one packet and hands the encoded data to
 * the muxer. Failures come back as false with a line of text, and Close releases everything from
 * whatever stage was reached.
 */
#include "display/MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

#include "music/AudioEncoder.h"

namespace {

constexpr int kAacBitRate = 192000;
constexpr int kVorbisQuality = 5;            // libvorbis -q, about 160 kbit/s in stereo

}  // namespace

namespace {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The sound encoder the container takes: AAC in MP4; Vorbis in Matroska
// (libvorbis, or the library's own, experimental encoder).
const AVCodec* AudioCodecFor(const char* container, bool& experimental) {
    // Open asks only whether an encoder exists, while Start asks again with the muxer's own name
    // and uses the flag. Any Vorbis encoder other than libvorbis counts as experimental and has to
    // be allowed explicitly before it opens.
    experimental = false;
    if (std::strcmp(container, "mp4") == 0) return avcodec_find_encoder_by_name("aac");
    const std::string name = AudioEncoderName("ogg");
    if (name.empty()) return nullptr;
    experimental = name != "libvorbis";
    return avcodec_find_encoder_by_name(name.c_str());
}

// BT.709 limited-range coefficients in 16.16 fixed point (the matrix the
// stream is tagged with). Each chroma row sums to zero, so grey maps to
// exactly 128.
constexpr int kYr = 11966, kYg = 40254, kYb = 4064;
constexpr int kUr = -6596, kUg = -22188, kUb = 28784;
constexpr int kVr = 28784, kVg = -26145, kVb = -2639;

// p points at one BGRA pixel.
inline uint8_t LumaOf(const uint8_t* p) {
    // The 32768 is half of 65536 and rounds the shift to nearest. For white the weights sum to
    // 56284, and 56284 * 255 + 32768 shifted by 16 is 219, giving 235; black gives 16. The result
    // therefore stays in the limited range and the cast cannot wrap.
    return static_cast<uint8_t>(16 + ((kYr * p[2] + kYg * p[1] + kYb * p[0] + 32768) >> 16));
}

// BGRA rows bottom-up to 4:2:0 planes top-down. The hot loop of the
// recorder: it walks two picture rows at a time so each 2 x 2 block is read
// once for its four lumas and its one chroma pair (from the block's summed
// RGB: the conversion is linear, so this equals averaging the chroma), with
// integer arithmetic only. Width and height are even.
void BgraToYuv420(const uint8_t* bgra, int width, int height, AVFrame* out) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; y += 2) {
        // The source is stored bottom row first, so output row y comes from source row height - 1
        // - y, and the row below it in the picture lies one rowBytes earlier in memory. With
        // height 4 and y = 0 these are source rows 3 and 2.
        const uint8_t* top = bgra + static_cast<size_t>(height - 1 - y) * rowBytes;
        const uint8_t* bottom = top - rowBytes;
        // Output rows are stepped by linesize, not by width, because the library may pad each row
        // for alignment.
        uint8_t* y0 = out->data[0] + static_cast<std::ptrdiff_t>(y) * out->linesize[0];
        uint8_t* y1 = y0 + out->linesize[0];
        uint8_t* u = out->data[1] + static_cast<std::ptrdiff_t>(y / 2) * out->linesize[1];
        uint8_t* v = out->data[2] + static_cast<std::ptrdiff_t>(y / 2) * out->linesize[2];
        for (int x = 0; x < width; x += 2) {
            const uint8_t* a = top + x * 4;
            const uint8_t* b = bottom + x * 4;
            y0[x] = LumaOf(a);
            y0[x + 1] = LumaOf(a + 4);
            y1[x] = LumaOf(b);
            y1[x + 1] = LumaOf(b + 4);
            // Each sum runs from 0 to 1020. A pure blue block has bl = 1020, and 28784 * 1020 +
            // 131072 shifted by 18 is 112, so u becomes 240, the top of the limited chroma range.
            // The products stay near 29 million, far inside an int.
            const int r = a[2] + a[6] + b[2] + b[6];
            const int g = a[1] + a[5] + b[1] + b[5];
            const int bl = a[0] + a[4] + b[0] + b[4];
            // Sums of four: shift by two more bits.
            u[x / 2] = static_cast<uint8_t>(128 + ((kUr * r + kUg * g + kUb * bl + (1 << 17)) >> 18));
            v[x / 2] = static_cast<uint8_t>(128 + ((kVr * r + kVg * g + kVb * bl + (1 << 17)) >> 18));
        }
    }
}

}  // namespace

MovieWriter::~MovieWriter() { Close(); }

// Works from any stage and may be repeated: the free functions accept null and reset their
// pointers. It writes no trailer, so a recording meant to be kept has to go through Finish first.
void MovieWriter::Close() {
    av_packet_free(&packet_);
    av_frame_free(&picture_);
    av_frame_free(&sound_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    if (output_) {
        // The file handle hangs on the output context, so it must be closed before the context is
        // freed.
        if (fileOpen_) avio_closep(&output_->pb);
        avformat_free_context(output_);
        output_ = nullptr;
    }
    fileOpen_ = false;
    headerWritten_ = false;
    // The streams belong to the output context and went with it; the pointers are only cleared
    // here.
    videoStream_ = audioStream_ = nullptr;
    audioQueue_.clear();
}

// Always returns false, so that a caller can set the error text and leave in one statement.
bool MovieWriter::Fail(const std::string& what, int code, std::string& error) {
    error = what + ": " + ErrorText(code);
    return false;
}

// Picks the container from the file name and opens the file; the encoders are set up in Start,
// once the format is given. The name and both encoders are checked before avio_open, because
// opening for writing truncates an existing file and a refused recording should leave it alone.
bool MovieWriter::Open(const std::string& path, std::string& error) {
    // Drops any recording still under way, so that one writer can be used again.
    Close();
    // The encoders' own chatter has no place on the terminal; failures are
    // reported by the recorder in one line.
    av_log_set_level(AV_LOG_QUIET);
    const char* container = MovieContainerFor(path);
    if (!container) {
        error = "cannot record to '" + path + "': the file name must end in .mp4 or .mkv";
        return false;
    }
    if (!avcodec_find_encoder_by_name("libx264")) {
        error = "cannot record: this build of libavcodec has no H.264 encoder (libx264)";
        return false;
    }
    bool experimental = false;
    if (!AudioCodecFor(container, experimental)) {
        error = std::string("cannot record: this build of libavcodec has no ") +
                (std::strcmp(container, "mp4") == 0 ? "AAC" : "Vorbis") + " encoder";
        return false;
    }
    int made = avformat_alloc_output_context2(&output_, nullptr, container, path.c_str());
    if (made < 0 || !output_) return Fail("cannot record to " + path, made, error);
    made = avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (made < 0) {
        Close();
        return Fail("cannot write " + path, made, error);
    }
    fileOpen_ = true;
    path_ = path;
    return true;
}

// Sets up both encoders and streams, then writes the container header. It needs a successful Open
// and works once per Open. After a failure the parts already made stay in the members until Close
// frees them.
bool MovieWriter::Start(const MovieFormat& format, std::string& error) {
    if (!output_ || headerWritten_) {
        error = "the recording is not open";
        return false;
    }
    // Both sides must be even because each chroma sample covers a 2 x 2 block and BgraToYuv420
    // walks rows and columns in pairs.
    if (format.width <= 0 || format.height <= 0 || format.width % 2 || format.height % 2 ||
        format.framesPerSecond <= 0 || format.sampleRate <= 0 || format.channels <= 0) {
        error = "cannot record a picture of " + std::to_string(format.width) + "x" +
                std::to_string(format.height);
        return false;
    }
    format_ = format;
    // Same input, same bytes: no library versions or dates in the headers.
    output_->flags |= AVFMT_FLAG_BITEXACT;
    // Containers with this flag keep the codec's setup data in their own header instead of in the
    // stream. The encoders must be told before avcodec_open2, which is when that data is produced.
    const bool globalHeader = (output_->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    // Pictures.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    video_ = avcodec_alloc_context3(h264);
    videoStream_ = avformat_new_stream(output_, nullptr);
    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!video_ || !videoStream_ || !picture_ || !packet_) return Fail("out of memory", AVERROR(ENOMEM), error);
    video_->width = format.width;
    video_->height = format.height;
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so videoPts_ can simply count frames.
    video_->time_base = AVRational{1, format.framesPerSecond};
    video_->framerate = AVRational{format.framesPerSecond, 1};
    video_->gop_size = 2 * format.framesPerSecond;  // a key frame every 2 s for seeking
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->colorspace = AVCOL_SPC_BT709;
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_BT709;
    video_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (globalHeader) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Preset and crf are private options of libx264, read when the encoder is opened, so they have
    // to be set before avcodec_open2.
    av_opt_set(video_->priv_data, "preset", format.quality.preset.c_str(), 0);
    av_opt_set(video_->priv_data, "crf", std::to_string(format.quality.crf).c_str(), 0);
    int made = avcodec_open2(video_, h264, nullptr);
    if (made < 0) return Fail("the H.264 encoder refused the picture size", made, error);
    if ((made = avcodec_parameters_from_context(videoStream_->codecpar, video_)) < 0)
        return Fail("the H.264 stream", made, error);
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
    // av_frame_get_buffer sizes the planes from these three fields, so they come first. The one
    // picture is then reused for every frame.
    picture_->format = AV_PIX_FMT_YUV420P;
    picture_->width = format.width;
    picture_->height = format.height;
    if ((made = av_frame_get_buffer(picture_, 0)) < 0) return Fail("out of memory", made, error);

    // Sound.
    bool experimental = false;
    const AVCodec* soundCodec = AudioCodecFor(output_->oformat->name, experimental);
    audio_ = avcodec_alloc_context3(soundCodec);
    audioStream_ = avformat_new_stream(output_, nullptr);
    sound_ = av_frame_alloc();
    if (!audio_ || !audioStream_ || !sound_) return Fail("out of memory", AVERROR(ENOMEM), error);
    // Planar floats, one plane per channel; EncodeQueuedAudio separates the interleaved input to
    // match.
    audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio_->sample_rate = format.sampleRate;
    av_channel_layout_default(&audio_->ch_layout, format.channels);
    // One tick is one sample per channel, the unit audioPts_ counts in.
    audio_->time_base = AVRational{1, format.sampleRate};
    audio_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (experimental) {
        audio_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    } else if (soundCodec->id == AV_CODEC_ID_VORBIS) {
        audio_->flags |= AV_CODEC_FLAG_QSCALE;
        audio_->global_quality = kVorbisQuality * FF_QP2LAMBDA;
    } else {
        audio_->bit_rate = kAacBitRate;
    }
    if (globalHeader) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((made = avcodec_open2(audio_, soundCodec, nullptr)) < 0)
        return Fail(std::string("the ") + soundCodec->name + " encoder refused the sound format",
                    made, error);
    if ((made = avcodec_parameters_from_context(audioStream_->codecpar, audio_)) < 0)
        return Fail("the sound stream", made, error);
    audioStream_->time_base = audio_->time_base;
    const bool anySize = (soundCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    // An encoder that takes any size, or states none, is fed 1024 samples per channel at a time;
    // otherwise its own frame size is binding. frame_size is only known after avcodec_open2.
    audioFrameSize_ = (anySize || audio_->frame_size <= 0) ? 1024 : audio_->frame_size;
    audioShortLast_ = anySize || (soundCodec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;

    // MP4 states its edit lists in the movie's time scale, by default in
    // milliseconds, which would cut the sound's end to a whole millisecond;
    // in samples, the sound and the pictures end exactly together.
    AVDictionary* options = nullptr;
    if (std::strcmp(output_->oformat->name, "mp4") == 0)
        av_dict_set_int(&options, "movie_timescale", format.sampleRate, 0);
    // The muxer may replace the time bases suggested above while writing the header, which is why
    // WritePackets rescales every packet.
    made = avformat_write_header(output_, &options);
    av_dict_free(&options);
    if (made < 0) return Fail("cannot write " + path_, made, error);
    headerWritten_ = true;
    videoPts_ = 0;
    audioPts_ = 0;
    audioQueue_.clear();
    return true;
}

// Counts samples per channel accepted so far, both encoded and waiting. With audioPts_ at 2048 and
// 600 stereo floats queued the answer is 2348. The max keeps the division valid when no channel
// count is set.
int64_t MovieWriter::AudioFrames() const {
    return audioPts_ + static_cast<int64_t>(audioQueue_.size()) / std::max(format_.channels, 1);
}

// Drains the encoder after each frame sent, which leaves it room for the next. One input may yield
// no packet or several, since encoders hold frames back.
bool MovieWriter::WritePackets(AVCodecContext* codec, AVStream* stream, std::string& error) {
    for (;;) {
        int got = avcodec_receive_packet(codec, packet_);
        // EAGAIN means the encoder wants more input, and EOF that it has been drained to the end;
        // both are normal ends of the loop.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return Fail(std::string("the ") + codec->codec->name + " encoder failed", got, error);
        // Every picture lasts one frame; the encoder does not always say so.
        if (codec == video_ && packet_->duration == 0) packet_->duration = 1;
        // Times go from the encoder's ticks to the stream's: picture 30 at 30 frames a second
        // becomes 1000 in a stream counting milliseconds. The duration is scaled too, so it must
        // be filled in before this call.
        av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so packet_ can be
        // filled again on the next turn.
        int written = av_interleaved_write_frame(output_, packet_);
        if (written < 0) return Fail("cannot write " + path_, written, error);
    }
}

// A null frame tells the encoder that no more input follows, and WritePackets then collects what
// it still held. The same goes for SendAudio.
bool MovieWriter::SendVideo(const AVFrame* frame, std::string& error) {
    int sent = avcodec_send_frame(video_, frame);
    if (sent < 0) return Fail("the H.264 encoder failed", sent, error);
    return WritePackets(video_, videoStream_, error);
}

bool MovieWriter::SendAudio(const AVFrame* frame, std::string& error) {
    int sent = avcodec_send_frame(audio_, frame);
    if (sent < 0) return Fail(std::string("the ") + audio_->codec->name + " encoder failed", sent, error);
    return WritePackets(audio_, audioStream_, error);
}

// Hands the waiting sound to the encoder in its own frame size; with `all`
// also the rest (a short last frame, or one padded with silence).
bool MovieWriter::EncodeQueuedAudio(bool all, std::string& error) {
    const int channels = format_.channels;
    // Counts floats, not samples per channel. With 5000 stereo floats and a frame size of 1024,
    // two frames go out, used reaches 4096 and 904 floats stay queued; with all set, the remaining
    // 452 samples per channel follow as the last frame.
    size_t used = 0;
    for (;;) {
        const int waiting = static_cast<int>((audioQueue_.size() - used) / channels);
        if (waiting == 0 || (waiting < audioFrameSize_ && !all)) break;
        const int count = std::min(waiting, audioFrameSize_);
        const int size = (count < audioFrameSize_ && !audioShortLast_) ? audioFrameSize_ : count;
        // The encoder may still hold a reference to the previous frame's buffer, so each round
        // lets go of it and allocates a new one instead of overwriting it.
        av_frame_unref(sound_);
        sound_->format = AV_SAMPLE_FMT_FLTP;
        sound_->sample_rate = format_.sampleRate;
        sound_->nb_samples = size;
        int made = av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
        if (made >= 0) made = av_frame_get_buffer(sound_, 0);
        if (made < 0) return Fail("out of memory", made, error);
        const float* source = audioQueue_.data() + used;
        for (int c = 0; c < channels; ++c) {
            float* plane = reinterpret_cast<float*>(sound_->extended_data[c]);
            for (int i = 0; i < count; ++i) plane[i] = source[static_cast<size_t>(i) * channels + c];
            std::fill(plane + count, plane + size, 0.0f);
        }
        sound_->pts = audioPts_;
        // Advances by the real samples only, so silence added as padding is not counted by
        // AudioFrames.
        audioPts_ += count;
        used += static_cast<size_t>(count) * channels;
        if (!SendAudio(sound_, error)) return false;
    }
    // Removed once after the loop, so the remainder is moved to the front a single time rather
    // than after each frame.
    audioQueue_.erase(audioQueue_.begin(), audioQueue_.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

// Expects width * height * 4 tightly packed bytes, and audioFrames samples for each channel,
// interleaved. The sound need not match a picture's length or an encoder frame; null or zero adds
// none.
bool MovieWriter::WriteFrame(const uint8_t* bgraBottomUp, const float* audio, int audioFrames,
                             std::string& error) {
    if (!headerWritten_) {
        error = "the recording has not started";
        return false;
    }
    // The encoder can keep earlier pictures by reference for its lookahead. This gives picture_ a
    // buffer of its own when the old one is still shared, so the conversion below does not alter a
    // picture waiting to be encoded.
    int made = av_frame_make_writable(picture_);
    if (made < 0) return Fail("out of memory", made, error);
    BgraToYuv420(bgraBottomUp, format_.width, format_.height, picture_);
    picture_->pts = videoPts_++;
    if (!SendVideo(picture_, error)) return false;
    if (audio && audioFrames > 0)
        audioQueue_.insert(audioQueue_.end(), audio,
                           audio + static_cast<size_t>(audioFrames) * format_.channels);
    return EncodeQueuedAudio(false, error);
}

// Ends the file in a fixed order: the queued sound, then what both encoders still hold, then the
// trailer, which must follow the last packet. On success the writer is closed and needs a new Open
// and Start.
bool MovieWriter::Finish(std::string& error) {
    if (!headerWritten_) {
        error = "the recording has not started";
        return false;
    }
    if (!EncodeQueuedAudio(true, error)) return false;
    if (!SendVideo(nullptr, error) || !SendAudio(nullptr, error)) return false;
    int done = av_write_trailer(output_);
    if (done < 0) return Fail("cannot write " + path_, done, error);
    // The last bytes are only known to be on disk once flushed without an
    // error (closing the file would not report one).
    avio_flush(output_->pb);
    if (output_->pb->error < 0) return Fail("cannot write " + path_, output_->pb->error, error);
    done = avio_closep(&output_->pb);
    // Cleared before the result is looked at, because the handle is gone even when closing reports
    // an error, and Close must not treat it as open.
    fileOpen_ = false;
    if (done < 0) return Fail("cannot write " + path_, done, error);
    Close();
    return true;
}
