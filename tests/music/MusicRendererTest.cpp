#include <gtest/gtest.h>

#include <vector>

#include "music/MusicRenderer.h"
#include "music/MusicTestFiles.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFileFrames = 3000;

// The file's frame i on channel c, as decoded; the ramp is exact in 16 bits
// and every frame differs, so any slip of position shows.
float Expected(int64_t i, int c, float gain = 1.0f) {
    const int frame = static_cast<int>(i % kFileFrames);  // the stream loops
    const int16_t s = static_cast<int16_t>((c == 0 ? 1 : -1) * (frame + 1) * 10);
    return SampleValue(s) * gain;
}

class MusicRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteBytes(file, WavBytes(kRate, 2, StereoRamp(kFileFrames, 10))));
    }
    // Renders `frames` frames in blocks of `block` and checks them against
    // the file from frame `from` on at `gain`.
    void ExpectBlocks(MusicRenderer& music, int64_t from, int frames, int block, float gain) {
        std::vector<float> out(static_cast<size_t>(block) * 2);
        for (int done = 0; done < frames; done += block) {
            music.Render(out.data(), block);
            for (int i = 0; i < block; ++i)
                for (int c = 0; c < 2; ++c)
                    ASSERT_FLOAT_EQ(out[i * 2 + c], Expected(from + done + i, c, gain))
                        << "frame " << from + done + i << " channel " << c;
        }
    }
    ScratchDir dir{"renderer"};
    std::string file = dir.File("ramp.wav");
};

TEST_F(MusicRendererTest, RendersTheFileInOrderAcrossBlocksAndLoops) {
    // Blocks of one video frame's share at odd rates too, and across the end
    // of the file: the position never slips.
    for (int block : {1470, 1837, 1}) {
        SCOPED_TRACE(block);
        MusicRenderer music(kRate, 2);
        music.Play(file);
        ExpectBlocks(music, 0, block == 1 ? 50 : 4 * kFileFrames, block, 1.0f);
    }
}

TEST_F(MusicRendererTest, SkipStartsPartWayIntoTheMusic) {
    struct Case {
        int64_t skip;
        int64_t at;  // where rendering then starts
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2999, 2999}, {3000, 0}, {7 * kFileFrames + 123, 123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        MusicRenderer music(kRate, 2);
        music.Play(file);
        music.Skip(c.skip);
        ExpectBlocks(music, c.at, 2000, 500, 1.0f);
    }
}

TEST_F(MusicRendererTest, VolumeAppliesFromTheNextBlockAndPlayResetsIt) {
    MusicRenderer music(kRate, 2);
    music.Play(file);
    ExpectBlocks(music, 0, 100, 100, 1.0f);
    music.SetVolume(100);
    ExpectBlocks(music, 100, 100, 100, 100 / 255.0f);
    music.SetVolume(300);  // clamped to full
    EXPECT_EQ(music.Volume(), 255);
    music.SetVolume(-5);
    ExpectBlocks(music, 200, 100, 100, 0.0f);
    music.Play(file);  // a new stream starts at its beginning, at full volume
    EXPECT_EQ(music.Volume(), 255);
    ExpectBlocks(music, 0, 100, 100, 1.0f);
}

TEST_F(MusicRendererTest, NothingPlayingIsSilence) {
    std::vector<float> out(200, 1.0f);
    MusicRenderer idle(kRate, 2);
    idle.Render(out.data(), 100);
    for (float s : out) EXPECT_EQ(s, 0.0f);

    MusicRenderer missing(kRate, 2);
    missing.Play(dir.File("none.wav"));
    std::fill(out.begin(), out.end(), 1.0f);
    missing.Render(out.data(), 100);
    for (float s : out) EXPECT_EQ(s, 0.0f);

    MusicRenderer stopped(kRate, 2);
    stopped.Play(file);
    stopped.Render(out.data(), 100);
    stopped.Stop();
    std::fill(out.begin(), out.end(), 1.0f);
    stopped.Render(out.data(), 100);
    for (float s : out) EXPECT_EQ(s, 0.0f);
}

}  // namespace
