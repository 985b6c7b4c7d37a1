#include <gtest/gtest.h>

#include <SDL_image.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <numbers>
#include <vector>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "display/Screenshots.h"
#include "display/ShowRecorder.h"
#include "music/Music.h"
#include "music/MusicTestFiles.h"
#include "platform/GL.h"
#include "platform/Platform.h"
#include "platform/Time.h"
#include "support/GLTestContext.h"

namespace {

constexpr int kFps = 30;
constexpr int kRate = 44100;
constexpr int kSamplesPerFrame = kRate / kFps;  // 1470: 44100 divides by 30

// What a recording holds, decoded with the same libraries that wrote it.
struct Decoded {
    std::string videoCodec, audioCodec;
    int width = 0, height = 0;
    int frames = 0;
    std::vector<uint8_t> rgb;  // frame `keep` converted to RGB, rows top-down
    std::vector<float> audio;  // stereo interleaved, every decoded sample
};

uint8_t Clamp255(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// BT.709 limited range back to RGB, from the standard's own constants
// (independent of the recorder's fixed-point table).
void YuvToRgb(const AVFrame* f, std::vector<uint8_t>& rgb) {
    const double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
    rgb.resize(static_cast<size_t>(f->width) * f->height * 3);
    for (int y = 0; y < f->height; ++y) {
        for (int x = 0; x < f->width; ++x) {
            const double Y = (f->data[0][y * f->linesize[0] + x] - 16) * 255.0 / 219.0;
            const double cb = (f->data[1][(y / 2) * f->linesize[1] + x / 2] - 128) * 255.0 / 224.0;
            const double cr = (f->data[2][(y / 2) * f->linesize[2] + x / 2] - 128) * 255.0 / 224.0;
            const double r = Y + 2.0 * (1.0 - kr) * cr;
            const double b = Y + 2.0 * (1.0 - kb) * cb;
            const double g = (Y - kr * r - kb * b) / kg;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * f->width + x) * 3];
            p[0] = Clamp255(r);
            p[1] = Clamp255(g);
            p[2] = Clamp255(b);
        }
    }
}

// Decodes every packet of the file; frame `keep` (in presentation order) is
// kept as RGB.
bool DecodeMovie(const std::string& path, int keep, Decoded& out) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    const int v = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ok = ok && v >= 0 && a >= 0;
    AVCodecContext* codecs[2] = {nullptr, nullptr};
    for (int i = 0; ok && i < 2; ++i) {
        const AVStream* stream = format->streams[i == 0 ? v : a];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        codecs[i] = avcodec_alloc_context3(decoder);
        ok = decoder && codecs[i] &&
             avcodec_parameters_to_context(codecs[i], stream->codecpar) >= 0;
        if (ok) {
            codecs[i]->pkt_timebase = stream->time_base;
            ok = avcodec_open2(codecs[i], decoder, nullptr) >= 0;
        }
        (i == 0 ? out.videoCodec : out.audioCodec) = decoder ? decoder->name : "";
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&](int i) {
        while (avcodec_receive_frame(codecs[i], frame) >= 0) {
            if (i == 0) {
                if (out.frames == keep) YuvToRgb(frame, out.rgb);
                out.width = frame->width;
                out.height = frame->height;
                ++out.frames;
            } else {
                const float* l = reinterpret_cast<const float*>(frame->extended_data[0]);
                const float* r = reinterpret_cast<const float*>(frame->extended_data[1]);
                for (int s = 0; s < frame->nb_samples; ++s) {
                    out.audio.push_back(l[s]);
                    out.audio.push_back(r[s]);
                }
            }
            av_frame_unref(frame);
        }
    };
    while (ok && av_read_frame(format, packet) >= 0) {
        const int i = packet->stream_index == v ? 0 : packet->stream_index == a ? 1 : -1;
        if (i >= 0 && avcodec_send_packet(codecs[i], packet) >= 0) drain(i);
        av_packet_unref(packet);
    }
    for (int i = 0; ok && i < 2; ++i) {
        avcodec_send_packet(codecs[i], nullptr);
        drain(i);
    }
    if (ok) ok = codecs[1]->sample_fmt == AV_SAMPLE_FMT_FLTP && codecs[1]->ch_layout.nb_channels == 2;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codecs[0]);
    avcodec_free_context(&codecs[1]);
    avformat_close_input(&format);
    return ok;
}

bool LoadPng(const std::string& path, std::vector<uint8_t>& rgb, int& w, int& h) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    w = s->w;
    h = s->h;
    rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        std::copy_n(static_cast<const uint8_t*>(s->pixels) + y * s->pitch, w * 3, &rgb[y * w * 3]);
    SDL_FreeSurface(s);
    return true;
}

double MeanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = channel; i < a.size() && i < b.size(); i += 3, ++n) sum += std::abs(a[i] - b[i]);
    return n ? sum / n : 1e9;
}

// A stereo music file with a different rising tone on each side, around
// 2 kHz: any shift between the recorded sound and the music shows as a phase
// error (one sample of shift leaves an error of 2 sin(pi f / rate), about
// 0.3 of the signal, some 11 dB below it).
std::vector<int16_t> Chirps(int frames) {
    std::vector<int16_t> s;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        s.push_back(static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * (1800 * t + 40 * t * t))));
        s.push_back(static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * (2200 * t + 25 * t * t))));
    }
    return s;
}

// A picture that changes strongly from frame to frame: the background's red
// steps by 8 each frame and a band moves 10 pixels, over a smooth gradient.
void DrawTestFrame(int frame) {
    glClearColor((frame * 8 % 256) / 255.0f, 0.3f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex2f(-1.0f, -1.0f);
    glColor3f(1.0f, 1.0f, 0.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(-1.0f, 0.0f);
    glEnd();
    glColor3f(1, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_SCISSOR_TEST);
    glScissor((frame * 10) % kTestWindowWidth, 0, 40, kTestWindowHeight);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
}

// Frames of a two-second "scene" at the fixed rate, through the show's own
// present; ends early on the abort flag like a scene loop. `during` runs
// after each presented frame.
template <class During>
int PlayTwoSeconds(During during) {
    SceneClock clock;
    clock.Start(2.0f);
    SetShowPosition(4, &clock);
    int frame = 0;
    while (!g_abortFlag && clock.Update()) {
        DrawTestFrame(frame);
        PresentFrame();
        during(++frame);
    }
    return frame;
}

class ShowRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        platform::UseFixedFrameRate(kFps);
        g_abortFlag = false;
        ClearScreenshots();
        music = dir.Write("music.wav", WavBytes(kRate, 2, Chirps(6 * kRate)));
    }
    void TearDown() override {
        FinishRecording();
        ClearScreenshots();
        platform::UseFixedFrameRate(0);
        g_abortFlag = false;
    }
    ScratchDir dir{"recorder"};
    std::string music;
};

// The music from `start` seconds on as the recording should carry it: full
// volume, then `volume` from frame `change` on.
std::vector<float> ExpectedSound(double start, int frames, int change, int volume) {
    std::vector<int16_t> all = Chirps(6 * kRate);
    const size_t first = static_cast<size_t>(std::lround(start * kRate)) * 2;
    std::vector<float> out;
    for (int i = 0; i < frames * kSamplesPerFrame * 2; ++i) {
        const float gain = i / 2 >= change * kSamplesPerFrame ? volume / 255.0f : 1.0f;
        out.push_back(SampleValue(all[first + i]) * gain);
    }
    return out;
}

// Signal-to-error ratio in dB of `got` against `want` over their common part.
double SignalToError(const std::vector<float>& want, const std::vector<float>& got) {
    double signal = 0, error = 0;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
        signal += double(want[i]) * want[i];
        error += double(want[i] - got[i]) * (want[i] - got[i]);
    }
    return 10 * std::log10(signal / std::max(error, 1e-20));
}

struct ContainerCase {
    const char* file;
    const char* videoCodec;
    const char* audioCodec;
};

TEST_F(ShowRecorderTest, TwoSecondsDecodeToTheFramesTheScreenshotAndTheMusic) {
    const ContainerCase cases[] = {
        {"two.mp4", "h264", "aac"},
        {"two.mkv", "h264", "vorbis"},
    };
    for (const ContainerCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.File(c.file);
        const std::string shot = dir.File(std::string(c.file) + ".png");
        ClearScreenshots();
        ScheduleScreenshot({4, 1.0f, shot});
        std::string error;
        ASSERT_TRUE(OpenRecording(path, kFps, error)) << error;
        StartRecording(2.0);
        PlayStream(music.c_str());
        SetVolumeAll(255);
        // Starts part-way into the music, like a single scene of the show.
        SkipRecordedMusic(1.5);
        // A volume change made while frame 45 is drawn is heard from frame 45 on.
        const int frames = PlayTwoSeconds([](int presented) {
            if (presented == 45) SetVolumeAll(100);
        });
        StopStream();
        FinishRecording();
        ASSERT_FALSE(RecordingFailed());
        // 0, 1/30, ..., 2.0 s: the scene clock's end is inclusive.
        ASSERT_EQ(frames, 61);

        Decoded movie;
        ASSERT_TRUE(DecodeMovie(path, 30, movie));
        EXPECT_EQ(movie.videoCodec, c.videoCodec);
        EXPECT_EQ(movie.audioCodec, c.audioCodec);
        EXPECT_EQ(movie.frames, 61);
        EXPECT_EQ(movie.width, kTestWindowWidth);
        EXPECT_EQ(movie.height, kTestWindowHeight);

        // Frame 30 is the screenshot's frame (t = 1.0): within the codec's
        // error. Its neighbours differ by 8 in red everywhere and by a band of
        // 40 of 640 columns, so a frame off by one fails the red test.
        std::vector<uint8_t> png;
        int w = 0, h = 0;
        ASSERT_TRUE(LoadPng(shot, png, w, h));
        ASSERT_EQ(png.size(), movie.rgb.size());
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LT(MeanAbsDiff(png, movie.rgb, channel), 2.5) << "channel " << channel;

        // The sound: exactly the music's samples from 1.5 s on, with the
        // volume step at frame 45, lasting as long as the pictures (the
        // encoder may pad its last block). The codec's own error stays more
        // than 25 dB below the signal; a shift by one sample does not.
        const int samples = frames * kSamplesPerFrame;
        EXPECT_GE(static_cast<int>(movie.audio.size() / 2), samples);
        EXPECT_LT(static_cast<int>(movie.audio.size() / 2), samples + 2048);
        const std::vector<float> want = ExpectedSound(1.5, frames, 45, 100);
        movie.audio.resize(want.size());
        EXPECT_GT(SignalToError(want, movie.audio), 25.0);
        const std::vector<float> early = ExpectedSound(1.5 - 1.0 / kRate, frames, 45, 100);
        EXPECT_LT(SignalToError(early, movie.audio), 15.0) << "the check cannot see a shift";
        const std::vector<float> flat = ExpectedSound(1.5, frames, 61, 255);
        EXPECT_LT(SignalToError(flat, movie.audio), 15.0) << "the volume step is missing";
    }
}

TEST_F(ShowRecorderTest, AWideWindowRecordsItsPictureWithoutTheBars) {
    // A 640 x 360 window holds a 480 x 360 picture at x = 80. Each frame paints
    // the whole surface red, then the picture green with its first two
    // columns blue and its last two white: the bars go black before the
    // present, and the recording holds the picture alone.
    platform::SetClientSize(GLWindowHandle(), 640, 360);
    const std::string path = dir.File("wide.mkv");
    std::string error;
    ASSERT_TRUE(OpenRecording(path, kFps, error)) << error;
    StartRecording(2.0);
    PlayStream(music.c_str());
    auto fill = [](int x, int w, float r, float g, float b) {
        glScissor(x, 0, w, 360);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    SceneClock clock;
    clock.Start(0.1f);
    SetShowPosition(4, &clock);
    while (clock.Update()) {
        glViewport(0, 0, kTestWindowWidth, kTestWindowHeight);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        fill(80, 480, 0, 1, 0);
        fill(80, 2, 0, 0, 1);
        fill(558, 2, 1, 1, 1);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        PresentFrame();
    }
    StopStream();
    FinishRecording();
    platform::SetClientSize(GLWindowHandle(), kTestWindowWidth, kTestWindowHeight);
    ASSERT_FALSE(RecordingFailed());

    Decoded movie;
    ASSERT_TRUE(DecodeMovie(path, 1, movie));
    ASSERT_EQ(movie.width, 480);
    ASSERT_EQ(movie.height, 360);
    auto at = [&](int x, int y, int channel) {
        return movie.rgb[(static_cast<size_t>(y) * 480 + x) * 3 + channel];
    };
    // The codec shares colour between pairs of columns and blurs edges: the
    // checks look at the channel that marks each band and leave a margin.
    for (int y : {20, 180, 340}) {
        EXPECT_GT(at(0, y, 2), 90) << "the picture's first column, row " << y;
        EXPECT_GT(at(479, y, 0), 90) << "the picture's last column, row " << y;
        EXPECT_GT(at(240, y, 1), 200) << "the middle, row " << y;
        EXPECT_LT(at(240, y, 0), 40) << "no red bar colour in the middle, row " << y;
    }
}

TEST_F(ShowRecorderTest, CtrlCEndsTheShowAndLeavesAPlayableFile) {
    const std::string path = dir.File("stopped.mp4");
    std::string error;
    ASSERT_TRUE(OpenRecording(path, kFps, error)) << error;
    StartRecording(2.0);
    PlayStream(music.c_str());
    const int frames = PlayTwoSeconds([](int presented) {
        if (presented == 20) std::raise(SIGINT);
    });
    // The interrupt is seen at the next present, which still goes in the file.
    EXPECT_EQ(frames, 21);
    EXPECT_TRUE(g_abortFlag);
    FinishRecording();
    EXPECT_FALSE(RecordingFailed());
    Decoded movie;
    ASSERT_TRUE(DecodeMovie(path, 0, movie));
    EXPECT_EQ(movie.frames, 21);
    EXPECT_GE(static_cast<int>(movie.audio.size() / 2), 21 * kSamplesPerFrame);
}

TEST_F(ShowRecorderTest, RefusedFilesGiveOneLineReasons) {
    const std::string refused[] = {
        dir.File("show.avi"),
        dir.File("no/such/folder/show.mp4"),
        dir.Path() + "/",  // a folder
    };
    for (const std::string& path : refused) {
        std::string error;
        EXPECT_FALSE(OpenRecording(path, kFps, error)) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_FALSE(RecordingOpen());
    }
}

TEST_F(ShowRecorderTest, AFullDiskFailsInOneLineAndIsNeverReportedDone) {
    for (const char* file : {"full.mp4", "full.mkv"}) {
        SCOPED_TRACE(file);
        g_abortFlag = false;
        // The full device under a name that picks the container.
        const std::string path = dir.File(file);
        std::filesystem::create_symlink("/dev/full", path);
        std::string error;
        ASSERT_TRUE(OpenRecording(path, kFps, error)) << error;
        StartRecording(2.0);
        PlayStream(music.c_str());
        PlayTwoSeconds([](int) {});
        testing::internal::CaptureStderr();
        FinishRecording();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(RecordingFailed());
        EXPECT_NE(said.find("recording failed"), std::string::npos) << said;
        EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find("recorded "), std::string::npos) << said;
    }
}

}  // namespace
