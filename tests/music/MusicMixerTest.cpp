/*
 * Plays files through MusicMixer and compares the mixed output with what the files are known to
 * hold. The fixture's PCM ramps allow a check of each sample, so a slip in position, a wrong gain
 * or leftover audio from an earlier stream shows up at once. The usual order is Play, an optional
 * wait for buffered frames, then pulling frames, with volume changes, Stop or another Play in
 * between. Encoded files are judged by loudness over time windows instead, since their samples are
 * not exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "music/AudioEncoder.h"
#include "music/MusicMixer.h"
#include "music/MusicTestFiles.h"
#include "platform/Platform.h"

namespace {

constexpr int kRate = 44100;
constexpr int kRampFrames = 1000;

// A mixer like the show's (44100 Hz stereo) and two hand-made PCM files
// whose every sample is known: "up.wav" ramps up on the left and down on
// the right, "down.wav" the other way round.
class MusicMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With 1000 frames, a step of 30 peaks at 30000, still inside the 16-bit range, so the
        // ramp never clips.
        up_ = StereoRamp(kRampFrames, 30);
        down_ = StereoRamp(kRampFrames, -20);
        ASSERT_TRUE(WriteBytes(dir_.File("up.wav"), WavBytes(kRate, 2, up_)));
        ASSERT_TRUE(WriteBytes(dir_.File("down.wav"), WavBytes(kRate, 2, down_)));
    }

    // Expects `got` to be the pattern from frame `start` on, looping, times
    // the volume's gain.
    static void ExpectPattern(const std::vector<float>& got, const std::vector<int16_t>& pattern,
                              int volume, size_t start = 0) {
        const float gain = static_cast<float>(volume) / 255.0f;
        // Samples are interleaved, so frame 300 starts at index 600, and the modulo wraps after
        // the 2000 samples of the file. An empty result passes without a check, which is why the
        // looping and volume tests assert the size first.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_FLOAT_EQ(got[i], SampleValue(pattern[(start * 2 + i) % pattern.size()]) * gain)
                << "sample " << i << " at volume " << volume;
    }

    // Declared before the mixer and so destroyed after it: the files stay in place until the mixer
    // is gone.
    ScratchDir dir_;
    std::vector<int16_t> up_, down_;
    MusicMixer mixer_{kRate, 2, 4096};
};

bool AllZero(const std::vector<float>& v) {
    // Negative samples at zero volume become -0.0, which compares equal to 0 and counts as
    // silence.
    for (float x : v)
        if (x != 0.0f) return false;
    return true;
}

TEST_F(MusicMixerTest, SilenceWhenNothingPlays) {
    // The buffer starts at 7 so that silence has to be written; a Mix that left it untouched would
    // fail.
    std::vector<float> out(2 * 500, 7.0f);
    mixer_.Mix(out.data(), 500);
    EXPECT_TRUE(AllZero(out));
    EXPECT_FALSE(mixer_.WaitForFrames(1)) << "nothing will ever come";
    mixer_.Stop();  // before any Play
    mixer_.Stop();
    mixer_.Mix(out.data(), 500);
    EXPECT_TRUE(AllZero(out));
}

TEST_F(MusicMixerTest, PlaysTheFileAndLoopsAtItsEnd) {
    mixer_.Play(dir_.File("up.wav"));
    // Two and a half times the file, in blocks that straddle the loop point.
    const std::vector<float> got = PullFrames(mixer_, 2500, 700);
    // The file ends at frames 1000 and 2000, which fall inside the blocks starting at 700 and
    // 1400.
    ASSERT_EQ(got.size(), 2u * 2500);
    ExpectPattern(got, up_, 255);
}

TEST_F(MusicMixerTest, VolumeScalesEverySample) {
    for (int volume : {0, 150, 255}) {
        mixer_.Play(dir_.File("up.wav"));
        // The volume is set after Play, because Play puts it back to 255.
        mixer_.SetVolume(volume);
        const std::vector<float> got = PullFrames(mixer_, 1500);
        ASSERT_EQ(got.size(), 2u * 1500);
        ExpectPattern(got, up_, volume);
        if (volume == 0) {
            EXPECT_TRUE(AllZero(got));
        }
    }
}

TEST_F(MusicMixerTest, VolumeChangeAppliesFromTheNextSample) {
    mixer_.Play(dir_.File("up.wav"));
    // The three pulls of 300 frames are all buffered before the volume changes. The new gain can
    // only show in them if it is applied while mixing, not while decoding.
    ASSERT_TRUE(mixer_.WaitForFrames(900)) << "buffered at full volume before the change";
    std::vector<float> first = PullFrames(mixer_, 300);
    mixer_.SetVolume(150);
    std::vector<float> second = PullFrames(mixer_, 300);
    mixer_.SetVolume(0);
    std::vector<float> third = PullFrames(mixer_, 300);
    ExpectPattern(first, up_, 255, 0);
    // The position carries on through the volume changes: the second pull starts at frame 300, the
    // third at 600.
    ExpectPattern(second, up_, 150, 300);
    ExpectPattern(third, up_, 0, 600);
}

TEST_F(MusicMixerTest, VolumeIsClampedAndEachNewStreamStartsFull) {
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {150, 150}, {255, 255}, {300, 255}};
    for (auto [asked, kept] : cases) {
        mixer_.SetVolume(asked);
        EXPECT_EQ(mixer_.Volume(), kept) << "asked " << asked;
    }
    // Leaving the volume at 0 makes the reset by Play visible.
    mixer_.SetVolume(0);
    mixer_.Play(dir_.File("up.wav"));
    EXPECT_EQ(mixer_.Volume(), 255);
    ExpectPattern(PullFrames(mixer_, 100), up_, 255);
}

TEST_F(MusicMixerTest, StopSilencesWhatIsAlreadyBuffered) {
    mixer_.Play(dir_.File("up.wav"));
    // A full buffer gives Stop something to discard; without the wait, silence might only mean
    // that nothing had been decoded yet.
    ASSERT_TRUE(mixer_.WaitForFrames(mixer_.BufferFrames()));
    mixer_.Stop();
    std::vector<float> out(2 * 1000, 7.0f);
    mixer_.Mix(out.data(), 1000);
    EXPECT_TRUE(AllZero(out));
    EXPECT_FALSE(mixer_.WaitForFrames(1));
    mixer_.Stop();  // twice is harmless

    // Playing again starts from the beginning of the file.
    mixer_.Play(dir_.File("up.wav"));
    ExpectPattern(PullFrames(mixer_, 500), up_, 255);
}

TEST_F(MusicMixerTest, PlayReplacesTheCurrentStream) {
    mixer_.Play(dir_.File("up.wav"));
    ASSERT_TRUE(mixer_.WaitForFrames(mixer_.BufferFrames()));
    ExpectPattern(PullFrames(mixer_, 250), up_, 255);
    mixer_.Play(dir_.File("down.wav"));
    // The first sample must already come from the new file, although plenty of the old one was
    // still buffered. Pulling 1200 frames also takes the new stream past its loop point.
    ExpectPattern(PullFrames(mixer_, 1200), down_, 255);
}

class UnplayableStreamTest : public MusicMixerTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(UnplayableStreamTest, PlaysSilenceAndReportsNothing) {
    // Static, so that the lambda can count without capturing anything. The value outlives a single
    // run, hence the reset for each parameter.
    static int reports;
    reports = 0;
    platform::SetMessageObserver([](const char*, const char*) { ++reports; });
    ASSERT_TRUE(WriteBytes(dir_.File("garbage.ogg"),
                           {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', 0, 1, 2, 3, 4, 5, 6}));

    testing::internal::CaptureStderr();
    mixer_.Play(dir_.File(GetParam()));
    // Results go into locals and are checked after the capture ends and the observer is removed.
    // Stop also runs before that, so anything it prints or reports counts as well.
    const bool anything = mixer_.WaitForFrames(1);
    std::vector<float> out(2 * 1000, 7.0f);
    mixer_.Mix(out.data(), 1000);
    mixer_.Stop();
    const std::string errors = testing::internal::GetCapturedStderr();
    platform::SetMessageObserver(nullptr);

    EXPECT_FALSE(anything);
    EXPECT_TRUE(AllZero(out));
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(errors, "");

    // The mixer still plays the next good file.
    mixer_.Play(dir_.File("down.wav"));
    ExpectPattern(PullFrames(mixer_, 100), down_, 255);
}

INSTANTIATE_TEST_SUITE_P(Files, UnplayableStreamTest,
                         ::testing::Values("missing.ogg", "garbage.ogg", ""),
                         [](const auto& info) {
                             std::string n = info.param;
                             // A test name may be neither empty nor contain a dot, so the
                             // extension is cut off and the empty path gets a name of its own.
                             return n.empty() ? std::string("no_name") : n.substr(0, n.find('.'));
                         });

// The two real formats through the mixer: a second of tone-then-silence
// pulled for two and a half seconds sounds again after each pass.
class EncodedLoopTest : public ::testing::TestWithParam<const char*> {};

TEST_P(EncodedLoopTest, TheToneReturnsAfterEveryPass) {
    const std::string format = GetParam();
    if (!CanEncodeAudio(format))
        GTEST_SKIP() << "the audio libraries of this build have no encoder for " << format;
    ScratchDir dir;
    const std::string path = dir.File("loop." + format);
    const std::vector<float> tone = ToneThenSilence(kRate, 2, kRate, kRate / 2, 440.0, {0.5f, 0.5f});
    ASSERT_TRUE(EncodeAudioFile(path, format, kRate, 2, tone.data(), kRate));

    MusicMixer mixer(kRate, 2, kRate / 4);
    mixer.Play(path);
    // Two and a half seconds are 110250 frames: two full passes and the tone half of a third.
    const std::vector<float> got = PullFrames(mixer, 5 * kRate / 2, 4410);
    ASSERT_EQ(got.size(), 2u * 5 * kRate / 2);

    // Codec delay and padding move each pass by a few hundredths of a
    // second; the windows keep 0.1 s clear of every edge.
    const double loud = 0.5 / std::sqrt(2.0);
    for (int pass = 0; pass < 3; ++pass) {
        const int start = pass * kRate;
        EXPECT_NEAR(Rms(got, 2, 0, start + kRate / 10, start + 35 * kRate / 100), loud, 0.1 * loud)
            << "tone of pass " << pass;
        // The third pass begins at frame 88200. Its tone window ends at 103635, but its silence
        // window would reach 125685, beyond the frames pulled.
        if (pass < 2) {
            EXPECT_LT(Rms(got, 2, 0, start + 6 * kRate / 10, start + 85 * kRate / 100), 0.01)
                << "silence of pass " << pass;
        }
    }
    mixer.SetVolume(0);
    // Exact zeros are expected even from a lossy codec, because a gain of 0 wipes out its noise as
    // well.
    EXPECT_TRUE(AllZero(PullFrames(mixer, kRate / 10)));
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodedLoopTest, ::testing::Values("ogg", "wma"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
