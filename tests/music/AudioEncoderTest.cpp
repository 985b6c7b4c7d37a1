/*
 * Encodes generated tones to Ogg Vorbis and WMA files, then checks the container's first bytes
 * and, through StreamDecoder, the sound itself. Codecs are lossy, so level, silence and pitch are
 * measured over windows instead of comparing samples. Which encoders exist depends on the audio
 * libraries of the build, so tests ask for theirs first and skip if it is absent. The remaining
 * tests cover refused requests, which must leave no file behind, and overwriting a longer file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/AudioEncoder.h"
#include "music/MusicTestFiles.h"
#include "music/StreamDecoder.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    // A file that cannot be opened yields an empty vector, which then fails the header checks.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool StartsWith(const std::vector<uint8_t>& bytes, size_t at, const std::vector<uint8_t>& want) {
    // The size is compared first, so the iterators never run past the end of a short file.
    return bytes.size() >= at + want.size() &&
           std::equal(want.begin(), want.end(), bytes.begin() + static_cast<long>(at));
}

// Skips the test, saying why, when this build cannot write the format.
#define SKIP_WITHOUT_ENCODER(format)                                                        \
    if (!CanEncodeAudio(format)) {                                                          \
        GTEST_SKIP() << "the audio libraries of this build have no encoder for " << format; \
    }

struct Case {
    const char* format;
    int sampleRate;
    int channels;
};

class EncodedStreamTest : public ::testing::TestWithParam<Case> {};

// One second: a 440 Hz tone for half a second (left 0.5, right 0.25), then
// silence. Read back at 44100 Hz stereo, the first pass keeps the tone, its
// pitch and level, and the silence.
TEST_P(EncodedStreamTest, DecodesBackToTheSameSound) {
    const Case c = GetParam();
    // The macro has to stand in the test body itself, since GTEST_SKIP returns from the function
    // it is used in.
    SKIP_WITHOUT_ENCODER(c.format);
    if (c.channels != 2 && AudioEncoderName(c.format) == "vorbis")
        GTEST_SKIP() << "only the built-in Vorbis encoder is available, and it writes stereo only";

    ScratchDir dir;
    const std::string path = dir.File(std::string("tone.") + c.format);
    const std::vector<float> amplitude = c.channels == 2 ? std::vector<float>{0.5f, 0.25f}
                                                         : std::vector<float>{0.5f};
    const std::vector<float> tone =
        ToneThenSilence(c.sampleRate, c.channels, c.sampleRate, c.sampleRate / 2, 440.0, amplitude);
    ASSERT_TRUE(EncodeAudioFile(path, c.format, c.sampleRate, c.channels, tone.data(), c.sampleRate));

    const std::vector<uint8_t> bytes = ReadBytes(path);
    if (std::string(c.format) == "ogg") {
        EXPECT_TRUE(StartsWith(bytes, 0, {'O', 'g', 'g', 'S'}));
        // The first Ogg page has a 27-byte header and a one-entry segment table, so its packet
        // begins at byte 28. A Vorbis identification packet opens with the type byte 1 and the
        // name.
        EXPECT_TRUE(StartsWith(bytes, 28, {1, 'v', 'o', 'r', 'b', 'i', 's'}));
    } else {
        EXPECT_TRUE(StartsWith(bytes, 0, {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}))
            << "no ASF header object";
    }

    // The output format is the same for each case, so the frame numbers below hold for 22050 and
    // 48000 Hz sources too.
    StreamDecoder decoder(44100, 2);
    ASSERT_TRUE(decoder.Open(path));
    std::vector<float> out;
    // Decode appends to out, and a call may succeed without adding anything. The call limit turns
    // a decoder that never delivers into a failure instead of a hang.
    for (int calls = 0; calls < 100000 && out.size() < 2u * 44100; ++calls)
        ASSERT_TRUE(decoder.Decode(out));
    ASSERT_GE(out.size(), 2u * 44100);

    // Margins of 0.1 s leave room for the codecs' frame delay and padding.
    const int toneFrom = 4410, toneTo = 17640, quietFrom = 26460, quietTo = 37485;
    const double sineRms = 1.0 / std::sqrt(2.0);
    // Mono is spread over two channels at equal power, each scaled by 1/sqrt(2). An amplitude of
    // 0.5 then gives an RMS of 0.5 * 0.707 * 0.707 = 0.25 on both sides, while the stereo cases
    // expect about 0.354 and 0.177.
    const double monoToStereo = 1.0 / std::sqrt(2.0);
    const double wantLeft = 0.5 * sineRms * (c.channels == 2 ? 1.0 : monoToStereo);
    const double wantRight = (c.channels == 2 ? 0.25 : 0.5 * monoToStereo) * sineRms;
    EXPECT_NEAR(Rms(out, 2, 0, toneFrom, toneTo), wantLeft, 0.1 * wantLeft);
    EXPECT_NEAR(Rms(out, 2, 1, toneFrom, toneTo), wantRight, 0.1 * wantRight);
    EXPECT_LT(Rms(out, 2, 0, quietFrom, quietTo), 0.01);
    EXPECT_LT(Rms(out, 2, 1, quietFrom, quietTo), 0.01);

    int crossings = 0;
    for (int i = toneFrom + 1; i < toneTo; ++i)
        if ((out[2 * (i - 1)] < 0) != (out[2 * i] < 0)) ++crossings;
    // A sine changes sign twice per period, so 0.3 s at 440 Hz gives 264 crossings. Playing 48000
    // Hz data at 44100 Hz without resampling would give about 243, far outside the margin of 4.
    EXPECT_NEAR(crossings, 2 * 440 * (toneTo - toneFrom) / 44100, 4) << "pitch changed";
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodedStreamTest,
                         ::testing::Values(Case{"ogg", 44100, 2}, Case{"wma", 44100, 2},
                                           Case{"ogg", 22050, 1}, Case{"wma", 22050, 1},
                                           Case{"wma", 48000, 2}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, hence
                             // names such as ogg_22050_1.
                             return std::string(info.param.format) + "_" +
                                    std::to_string(info.param.sampleRate) + "_" +
                                    std::to_string(info.param.channels);
                         });

TEST(AudioEncoderTest, RefusedRequestsLeaveNoFile) {
    SKIP_WITHOUT_ENCODER("wma");
    ScratchDir dir;
    // Sized for the widest request: 4410 frames of six channels. The stereo requests use only the
    // first 8820 values.
    const std::vector<float> samples(6 * 4410, 0.1f);
    struct Refusal {
        const char* what;
        std::string path;
        const char* format;
        int rate;
        int channels;
        const float* samples;
    };
    // Each row is meant to fail for the one reason in its label, with the other arguments kept
    // plausible.
    const Refusal refusals[] = {
        {"unknown format", dir.File("a.mp9"), "mp9", 44100, 2, samples.data()},
        {"six channels in WMA", dir.File("b.wma"), "wma", 44100, 6, samples.data()},
        {"96 kHz WMA", dir.File("c.wma"), "wma", 96000, 2, samples.data()},
        {"no samples", dir.File("d.wma"), "wma", 44100, 2, nullptr},
        {"no sample rate", dir.File("e.wma"), "wma", 0, 2, samples.data()},
        {"missing directory", dir.File("none/f.wma"), "wma", 44100, 2, samples.data()},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(EncodeAudioFile(r.path, r.format, r.rate, r.channels, r.samples, 4410)) << r.what;
        // Returning false is not enough: a half-written or empty file left at the path fails too.
        EXPECT_FALSE(std::filesystem::exists(r.path)) << r.what;
    }
    EXPECT_FALSE(CanEncodeAudio("mp9"));
    EXPECT_EQ(AudioEncoderName("mp9"), "");
    EXPECT_EQ(AudioEncoderName("wma"), "wmav2");
}

TEST(AudioEncoderTest, ReplacesAnExistingFile) {
    SKIP_WITHOUT_ENCODER("ogg");
    ScratchDir dir;
    const std::string path = dir.File("old.ogg");
    // The filler is far larger than a tenth of a second of Vorbis. If the encoder wrote over it
    // without truncating, the header would look right but the size would stay at 100000.
    ASSERT_TRUE(WriteBytes(path, std::vector<uint8_t>(100000, 0xAB)));
    const std::vector<float> tone = ToneThenSilence(44100, 2, 4410, 4410, 440.0, {0.5f, 0.5f});
    ASSERT_TRUE(EncodeAudioFile(path, "ogg", 44100, 2, tone.data(), 4410));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_TRUE(StartsWith(bytes, 0, {'O', 'g', 'g', 'S'}));
    EXPECT_LT(bytes.size(), 100000u) << "the old contents were not truncated";
}

}  // namespace
