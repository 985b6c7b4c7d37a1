#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "music/AudioEncoder.h"
#include "music/Music.h"
#include "music/MusicTestFiles.h"
#include "platform/Audio.h"
#include "platform/Platform.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// The show's music calls on the real output path. Under the test runner SDL
// uses its dummy audio driver, which opens like a sound card and pulls
// samples in real time.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        reports_ = 0;
        platform::SetMessageObserver([](const char*, const char*) { ++reports_; });
        ASSERT_TRUE(WriteBytes(dir_.File("ramp.wav"), WavBytes(44100, 2, StereoRamp(4410, 7))));
        ASSERT_TRUE(WriteBytes(dir_.File("garbage.wma"), {'W', 'M', 'A', '?', 0, 0, 0, 9}));
    }
    void TearDown() override {
        CloseSound();
        platform::SetMessageObserver(nullptr);
        EXPECT_EQ(reports_, 0) << "music problems are never reported";
        EXPECT_FALSE(platform::IsAudioOpen());
    }

    // The run's sequence of calls, with a stream that plays, one that is
    // missing and one that is not music.
    void RunTheShowsCalls() {
        PlayStream(dir_.File("ramp.wav").c_str());
        SetVolumeAll(150);
        for (int v = 150; v >= 0; v -= 10) SetVolumeAll(v);
        StopStream();
        PlayStream(dir_.File("missing.ogg").c_str());
        SetVolumeAll(255);
        PlayStream(dir_.File("garbage.wma").c_str());
        PlayStream(nullptr);
        PlayStream(dir_.File("ramp.wav").c_str());
        StopStream();
        StopStream();
    }

    static int reports_;
    ScratchDir dir_;
};

int MusicTest::reports_ = 0;

TEST_F(MusicTest, CallsBeforeInitAndAfterCloseDoNothing) {
    StopStream();
    SetVolumeAll(100);
    PlayStream(dir_.File("ramp.wav").c_str());
    EXPECT_FALSE(platform::IsAudioOpen());
    CloseSound();
    CloseSound();
    InitSound();
    CloseSound();
    RunTheShowsCalls();
    EXPECT_FALSE(platform::IsAudioOpen());
}

TEST_F(MusicTest, RunWithASoundDevice) {
    if (platform::IsHeadless())
        GTEST_SKIP() << "an earlier test in this process started the video system headless";
    InitSound();
    ASSERT_TRUE(platform::IsAudioOpen()) << "SDL's dummy audio driver should open";
    InitSound();  // a second start changes nothing
    EXPECT_TRUE(platform::IsAudioOpen());
    RunTheShowsCalls();
    PlayStream(dir_.File("ramp.wav").c_str());  // still playing at CloseSound
    CloseSound();
    EXPECT_FALSE(platform::IsAudioOpen());
    InitSound();  // the sound can be started again
    EXPECT_TRUE(platform::IsAudioOpen());
}

TEST_F(MusicTest, NoAudioDriverMeansSilence) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    InitSound();
    EXPECT_FALSE(platform::IsAudioOpen());
    RunTheShowsCalls();
    CloseSound();
}

// SDL's disk driver writes what the device plays to a file, in real time:
// the show's calls end up as samples, at the volume asked for.
TEST_F(MusicTest, TheStreamReachesTheDevice) {
    if (platform::IsHeadless())
        GTEST_SKIP() << "an earlier test in this process started the video system headless";
    if (!CanEncodeAudio("ogg")) GTEST_SKIP() << "no Vorbis encoder in this build";
    const std::string tonePath = dir_.File("tone.ogg");
    const std::vector<float> tone = ToneThenSilence(44100, 2, 44100, 44100, 440.0, {0.5f, 0.5f});
    ASSERT_TRUE(EncodeAudioFile(tonePath, "ogg", 44100, 2, tone.data(), 44100));

    const std::string capture = dir_.File("device.raw");
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", capture);
        InitSound();
    }
    if (!platform::IsAudioOpen()) GTEST_SKIP() << "SDL has no disk audio driver here";

    PlayStream(tonePath.c_str());
    SetVolumeAll(150);
    // One second of device output: float stereo frames.
    const uintmax_t wanted = 44100u * 2 * sizeof(float);
    std::error_code error;
    for (int i = 0; i < 600 && std::filesystem::file_size(capture, error) < wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopStream();
    CloseSound();

    std::vector<float> got(44100 * 2);
    std::ifstream file(capture, std::ios::binary);
    file.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(wanted));
    ASSERT_EQ(file.gcount(), static_cast<std::streamsize>(wanted));
    // Somewhere after the decoder's start the tone plays steadily at 150/255.
    const double want = 0.5 / std::sqrt(2.0) * 150.0 / 255.0;
    double best = 0.0;
    for (int from = 0; from + 4410 <= 44100; from += 4410) {
        const double rms = Rms(got, 2, 0, from, from + 4410);
        if (std::fabs(rms - want) < std::fabs(best - want)) best = rms;
    }
    EXPECT_NEAR(best, want, 0.05 * want);
}

TEST_F(MusicTest, HeadlessRunsOpenNoDevice) {
    ASSERT_TRUE(platform::InitVideo(true));
    ASSERT_TRUE(platform::IsHeadless());
    InitSound();
    EXPECT_FALSE(platform::IsAudioOpen());
    RunTheShowsCalls();
}

}  // namespace
