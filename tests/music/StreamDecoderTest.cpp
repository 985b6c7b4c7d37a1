/*
 * Runs StreamDecoder on small files written to a scratch folder and checks the float samples it
 * appends. Playable files must come out exactly or properly converted, and looped; files with
 * nothing to play must end without a sample. Every decoder here is set to 44100 Hz stereo, which
 * is why frame counts are doubled to get sample counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "music/MusicTestFiles.h"
#include "music/StreamDecoder.h"

namespace {

// Decodes until at least `frames` frames came out or the stream gave up
// (a bounded number of calls, so a decoder that never ends cannot hang).
std::vector<float> DecodeFrames(StreamDecoder& decoder, int frames, bool* gaveUp = nullptr) {
    std::vector<float> out;
    bool stopped = false;
    // A call may append nothing and still return true, so the calls are counted as well as the
    // samples.
    for (int calls = 0; calls < 100000 && out.size() < static_cast<size_t>(frames) * 2; ++calls) {
        if (!decoder.Decode(out)) {
            stopped = true;
            break;
        }
    }
    if (gaveUp) *gaveUp = stopped;
    return out;
}

TEST(StreamDecoderTest, PcmComesOutExactlyAndWrapsToTheStart) {
    ScratchDir dir;
    const int kFrames = 1000;
    const std::vector<int16_t> ramp = StereoRamp(kFrames, 30);
    const std::string path = dir.File("ramp.wav");
    ASSERT_TRUE(WriteBytes(path, WavBytes(44100, 2, ramp)));

    StreamDecoder decoder(44100, 2);
    ASSERT_TRUE(decoder.Open(path));
    // Two and a half passes over the file cross the loop point twice. A gap or a repeated sample
    // at either join would shift what follows and break the modulo comparison below.
    const std::vector<float> out = DecodeFrames(decoder, 2 * kFrames + kFrames / 2);
    ASSERT_GE(out.size(), static_cast<size_t>(5 * kFrames));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], SampleValue(ramp[i % ramp.size()])) << "sample " << i;
}

TEST(StreamDecoderTest, OtherRatesAndMonoAreConverted) {
    // One second of a 441 Hz sine, mono at 22050 Hz: at 44100 Hz stereo it
    // is the same tone (882 zero crossings a second) on both channels.
    ScratchDir dir;
    std::vector<int16_t> mono;
    for (int i = 0; i < 22050; ++i)
        mono.push_back(static_cast<int16_t>(16000 * std::sin(2 * M_PI * 441.0 * i / 22050)));
    const std::string path = dir.File("mono.wav");
    ASSERT_TRUE(WriteBytes(path, WavBytes(22050, 1, mono)));

    StreamDecoder decoder(44100, 2);
    ASSERT_TRUE(decoder.Open(path));
    const std::vector<float> out = DecodeFrames(decoder, 44100);
    ASSERT_GE(out.size(), 2u * 44100);
    int crossings = 0;
    // The first 1000 frames are left out so that the converter's start does not count. The 40000
    // checked frames should hold 882 * 40000 / 44100 = 800 crossings.
    for (int i = 1000; i < 41000; ++i) {
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
        if ((out[2 * (i - 1)] < 0) != (out[2 * i] < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings, 800, 4);  // 40000 frames
    // The amplitude is 16000 / 32768, about 0.49, so a full-level sine has an RMS near 0.35; the
    // bound leaves room for a lower level after conversion.
    EXPECT_GT(Rms(out, 2, 0, 1000, 40000), 0.2);
}

struct BadFile {
    const char* name;
    std::vector<uint8_t> bytes;  // written when not missing
    bool missing;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const BadFile& file, std::ostream* os) { *os << file.name; }

class UnplayableFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnplayableFileTest, GivesNoSamplesAndEnds) {
    ScratchDir dir;
    const BadFile& bad = GetParam();
    const std::string path = dir.File(bad.name);
    if (!bad.missing) {
        ASSERT_TRUE(WriteBytes(path, bad.bytes));
    }

    StreamDecoder decoder(44100, 2);
    // A bad file may be refused by Open or only by Decode. In the second case giving up must also
    // close the decoder.
    if (decoder.Open(path)) {
        bool gaveUp = false;
        EXPECT_TRUE(DecodeFrames(decoder, 1, &gaveUp).empty());
        EXPECT_TRUE(gaveUp) << "a file with nothing to play must not be looped for ever";
        EXPECT_FALSE(decoder.IsOpen());
    }
    // Both paths end here with a decoder that is not open, and Decode must then fail without
    // touching the output.
    std::vector<float> out;
    EXPECT_FALSE(decoder.Decode(out));
    EXPECT_TRUE(out.empty());
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> TruncatedWav() {
    std::vector<uint8_t> b = WavBytes(44100, 2, StereoRamp(100, 1));
    // The format chunk's body starts at byte 20 and needs 16 bytes, so 30 bytes cut it off after
    // 10.
    b.resize(30);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnplayableFileTest,
    ::testing::Values(BadFile{"missing.ogg", {}, true},
                      BadFile{"empty.wma", {}, false},
                      BadFile{"garbage.ogg", Text("this is not music at all, only text\n"), false},
                      BadFile{"noframes.wav", WavBytes(44100, 2, {}), false},
                      BadFile{"truncated.wav", TruncatedWav(), false}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the extension
        // goes. The part before the dot must therefore be unique in the list.
        std::string n = info.param.name;
        return n.substr(0, n.find('.'));
    });

}  // namespace
