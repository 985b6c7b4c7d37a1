#include "display/ShowRecorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "display/GLWindow.h"
#include "display/MovieWriter.h"
#include "display/PictureRect.h"
#include "music/Music.h"
#include "music/MusicRenderer.h"
#include "platform/GL.h"

namespace {

// The rate the show's music plays at.
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
// Frames waiting for the encoder: enough to even out slow and fast frames,
// few enough that the drawing never runs far ahead of the file.
constexpr int kQueuedFrames = 3;
constexpr double kProgressInterval = 0.5;  // seconds between progress lines

using Clock = std::chrono::steady_clock;

struct Capture {
    std::vector<uint8_t> pixels;  // BGRA, rows bottom-up
    std::vector<float> audio;     // interleaved
    int audioFrames = 0;
};

struct Recording {
    std::string path;
    int framesPerSecond = 30;
    MovieWriter writer;
    MovieFormat format;
    MusicRenderer music{kSampleRate, kChannels};
    bool started = false;
    int64_t frames = 0;           // frames handed to the encoder
    std::vector<uint8_t> resized; // a read-back of a window that changed size

    // Encoder thread. Buffers go round: free -> filled by the show ->
    // queued -> encoded -> free.
    std::thread encoder;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Capture>> buffers;
    std::vector<Capture*> freeBuffers;
    std::deque<Capture*> queued;
    bool closing = false;
    bool failed = false;          // guarded; the encoder stopped writing
    std::string error;

    // Progress.
    double showSeconds = 0.0;
    Clock::time_point startWall;
    Clock::time_point lastProgress;
    bool progressShown = false;
};

std::unique_ptr<Recording> g_recording;
bool g_recordingFailed = false;

// Ctrl-C: the handler may only set a flag; the next presented frame turns it
// into the abort flag, and the show unwinds as after Escape.
volatile std::sig_atomic_t g_interrupted = 0;
struct sigaction g_previousInterrupt;
bool g_interruptInstalled = false;

void OnInterrupt(int) { g_interrupted = 1; }

void InstallInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    g_interruptInstalled = sigaction(SIGINT, &action, &g_previousInterrupt) == 0;
    g_interrupted = 0;
}

void RestoreInterrupt() {
    if (g_interruptInstalled) sigaction(SIGINT, &g_previousInterrupt, nullptr);
    g_interruptInstalled = false;
}

std::string ShowTime(double seconds, bool tenths) {
    if (seconds < 0) seconds = 0;
    char text[32];
    const long whole = static_cast<long>(seconds);
    if (tenths)
        std::snprintf(text, sizeof text, "%ld:%04.1f", whole / 60, seconds - (whole / 60) * 60.0);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

void EncodeLoop(Recording* r) {
    for (;;) {
        Capture* capture = nullptr;
        bool failed = false;
        {
            std::unique_lock<std::mutex> lock(r->mutex);
            r->changed.wait(lock, [&] { return !r->queued.empty() || r->closing; });
            if (r->queued.empty()) return;
            capture = r->queued.front();
            r->queued.pop_front();
            failed = r->failed;
        }
        std::string error;
        // After a failure the frames are only handed back: the show stops
        // at its next frame and must not wait for buffers.
        bool ok = failed || r->writer.WriteFrame(capture->pixels.data(), capture->audio.data(),
                                                 capture->audioFrames, error);
        {
            std::lock_guard<std::mutex> lock(r->mutex);
            if (!ok && !r->failed) {
                r->failed = true;
                r->error = error;
            }
            r->freeBuffers.push_back(capture);
        }
        r->changed.notify_all();
    }
}

// The screen's picture (without the bars around it: players add their own)
// at the recording's size: the picture's size when the recording started. A
// picture resized since is cut to that size at the top and right, or filled
// out with black.
void ReadFrame(Recording& r, Capture& capture) {
    const int width = r.format.width;
    const int height = r.format.height;
    capture.pixels.resize(static_cast<size_t>(width) * height * 4);
    const PictureRect picture = ScreenPicture();

    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_BACK);
    // BGRA is the frame buffer's own layout on Mesa (and most drivers): the
    // read is a plain copy. Rows of 4-byte pixels need no padding at the
    // default pack alignment of 4.
    if (picture.width == width && picture.height == height) {
        glReadPixels(picture.x, picture.y, width, height, GL_BGRA, GL_UNSIGNED_BYTE,
                     capture.pixels.data());
    } else {
        std::fill(capture.pixels.begin(), capture.pixels.end(), 0);
        if (picture.width > 0 && picture.height > 0) {
            r.resized.resize(static_cast<size_t>(picture.width) * picture.height * 4);
            glReadPixels(picture.x, picture.y, picture.width, picture.height, GL_BGRA,
                         GL_UNSIGNED_BYTE, r.resized.data());
            const int rows = std::min(height, picture.height);
            const size_t bytes = static_cast<size_t>(std::min(width, picture.width)) * 4;
            for (int y = 0; y < rows; ++y)
                std::memcpy(capture.pixels.data() + static_cast<size_t>(y) * width * 4,
                            r.resized.data() + static_cast<size_t>(y) * picture.width * 4, bytes);
        }
    }
    glReadBuffer(static_cast<GLenum>(readBuffer));
}

void ShowProgress(Recording& r) {
    static const bool terminal = isatty(STDERR_FILENO) != 0;
    if (!terminal) return;
    const Clock::time_point now = Clock::now();
    if (std::chrono::duration<double>(now - r.lastProgress).count() < kProgressInterval)
        return;
    r.lastProgress = now;
    const double wall = std::chrono::duration<double>(now - r.startWall).count();
    const double shown = static_cast<double>(r.frames) / r.framesPerSecond;
    const double rate = wall > 0 ? r.frames / wall : 0.0;
    const double speed = wall > 0 ? shown / wall : 0.0;
    const double left = speed > 0 ? (r.showSeconds - shown) / speed : 0.0;
    std::fprintf(stderr, "\rrecording: %lld frames, %s of %s, %.1f frames/s, %s left   ",
                 static_cast<long long>(r.frames), ShowTime(shown, true).c_str(),
                 ShowTime(r.showSeconds, true).c_str(), rate, ShowTime(left, false).c_str());
    std::fflush(stderr);
    r.progressShown = true;
}

// Ends the progress line so the next message starts on a line of its own.
void EndProgressLine(Recording& r) {
    if (r.progressShown) std::fputc('\n', stderr);
    r.progressShown = false;
}

void Fail(Recording& r, const std::string& error) {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.failed) {
        r.failed = true;
        r.error = error;
    }
}

bool HasFailed(Recording& r) {
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.failed;
}

}  // namespace

bool OpenRecording(const std::string& path, int framesPerSecond, std::string& error) {
    return OpenRecording(path, framesPerSecond, VideoQuality(), error);
}

bool OpenRecording(const std::string& path, int framesPerSecond, const VideoQuality& quality,
                   std::string& error) {
    FinishRecording();
    auto r = std::make_unique<Recording>();
    r->path = path;
    r->framesPerSecond = framesPerSecond > 0 ? framesPerSecond : 30;
    r->format.quality = quality;
    if (!r->writer.Open(path, error)) return false;
    g_recording = std::move(r);
    g_recordingFailed = false;
    AttachMusicRenderer(&g_recording->music);
    InstallInterrupt();
    return true;
}

bool RecordingOpen() { return g_recording != nullptr; }

void StartRecording(double showSeconds) {
    if (!g_recording || g_recording->started) return;
    Recording& r = *g_recording;
    r.started = true;
    r.showSeconds = showSeconds;
    const PictureRect picture = ScreenPicture();
    const int width = picture.width, height = picture.height;
    // 4:2:0 pictures have even sizes: an odd last row or column is left out.
    r.format.width = width & ~1;
    r.format.height = height & ~1;
    r.format.framesPerSecond = r.framesPerSecond;
    r.format.sampleRate = kSampleRate;
    r.format.channels = kChannels;
    std::string error;
    if (!r.writer.Start(r.format, error)) {
        Fail(r, error);
        g_abortFlag = true;  // nothing could be recorded: no point playing on
        return;
    }
    for (int i = 0; i < kQueuedFrames; ++i) {
        r.buffers.push_back(std::make_unique<Capture>());
        r.freeBuffers.push_back(r.buffers.back().get());
    }
    r.encoder = std::thread(EncodeLoop, &r);
}

void SkipRecordedMusic(double seconds) {
    if (!g_recording || seconds <= 0) return;
    g_recording->music.Skip(static_cast<int64_t>(seconds * kSampleRate + 0.5));
}

void RecordPresentedFrame() {
    if (g_interrupted) g_abortFlag = true;
    if (!g_recording || !g_recording->started || !g_recording->encoder.joinable()) return;
    Recording& r = *g_recording;
    if (HasFailed(r)) {
        g_abortFlag = true;  // the file is lost: end the show
        return;
    }
    Capture* capture = nullptr;
    {
        std::unique_lock<std::mutex> lock(r.mutex);
        r.changed.wait(lock, [&] { return !r.freeBuffers.empty(); });
        capture = r.freeBuffers.back();
        r.freeBuffers.pop_back();
    }
    // Speed is measured from the first frame on, after the loading and the
    // music's way to where a single scene starts.
    if (r.frames == 0) r.startWall = r.lastProgress = Clock::now();
    ReadFrame(r, *capture);
    // Frame k carries the samples from k * rate / fps to (k + 1) * rate /
    // fps, rounded down on whole numbers, so the sound never drifts from the
    // pictures however long the show and whatever the frame rate.
    const int64_t k = r.frames;
    const int64_t from = k * kSampleRate / r.framesPerSecond;
    const int64_t to = (k + 1) * kSampleRate / r.framesPerSecond;
    capture->audioFrames = static_cast<int>(to - from);
    capture->audio.resize(static_cast<size_t>(capture->audioFrames) * kChannels);
    r.music.Render(capture->audio.data(), capture->audioFrames);
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.queued.push_back(capture);
    }
    r.changed.notify_all();
    ++r.frames;
    ShowProgress(r);
}

void FinishRecording() {
    if (!g_recording) return;
    Recording& r = *g_recording;
    AttachMusicRenderer(nullptr);
    if (r.encoder.joinable()) {
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            r.closing = true;
        }
        r.changed.notify_all();
        r.encoder.join();
    }
    const bool aborted = g_abortFlag;
    std::string error;
    if (r.started && !HasFailed(r) && !r.writer.Finish(error)) Fail(r, error);

    EndProgressLine(r);
    if (!r.started) {
        // The show never played (the launcher was left, or no window): drop
        // the empty file this run made, but nothing else.
        struct stat info {};
        if (stat(r.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
            std::remove(r.path.c_str());
        std::fprintf(stderr, "mirelune: the show did not play; nothing was recorded\n");
    } else if (HasFailed(r)) {
        std::fprintf(stderr, "mirelune: recording failed: %s\n", r.error.c_str());
        g_recordingFailed = true;
    } else {
        const double wall = std::chrono::duration<double>(Clock::now() - r.startWall).count();
        const double shown = static_cast<double>(r.frames) / r.framesPerSecond;
        std::fprintf(stderr,
                     "mirelune: recorded %s: %lld frames, %s of show in %s (%.2f x real time)%s\n",
                     r.path.c_str(), static_cast<long long>(r.frames),
                     ShowTime(shown, true).c_str(), ShowTime(wall, true).c_str(),
                     wall > 0 ? shown / wall : 0.0, aborted ? ", stopped early" : "");
    }
    RestoreInterrupt();
    g_recording.reset();
}

bool RecordingFailed() { return g_recordingFailed; }
