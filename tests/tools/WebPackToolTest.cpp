// mirelune_webpack on the generated data set: the pack holds what the
// engine itself gives for the same data (pictures, glyphs) and a music file
// the web build can play in place of music.wma.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/WebPack.h"
#include "launcher/Container.h"
#include "music/StreamDecoder.h"
#include "support/TestFiles.h"
#include "text/Fonts.h"
#include "text/OutlineGlyphs.h"
#include "textures/TextureTable.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDataDir = MIRELUNE_TEST_DATA_DIR;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tool is run once for the whole suite; its pack and report are shared.
class WebPackTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new testsupport::TempDir("webpack");
        const std::string command = std::string("'") + MIRELUNE_WEBPACK_TOOL + "' '" + kDataDir.string() + "' '" +
                                    scratch_->File("out/mirelune.pack") + "' > '" + scratch_->File("report.txt") +
                                    "' 2>&1";
        status_ = std::system(command.c_str());
        std::ifstream report(scratch_->File("report.txt"));
        report_.assign(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>());
        packBytes_ = ReadBytes(scratch_->File("out/mirelune.pack"));
        read_ = archive::ReadWebPack(packBytes_, pack_, readError_);
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
        pack_ = archive::WebPack{};
        packBytes_.clear();
    }
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kDataDir / "mirel.mrv")) << "no data set in " << kDataDir;
        ASSERT_EQ(status_, 0) << report_;
        ASSERT_TRUE(read_) << readError_;
    }

    static testsupport::TempDir* scratch_;
    static int status_;
    static std::string report_;
    static std::vector<uint8_t> packBytes_;
    static bool read_;
    static std::string readError_;
    static archive::WebPack pack_;
};

testsupport::TempDir* WebPackTool::scratch_ = nullptr;
int WebPackTool::status_ = -1;
std::string WebPackTool::report_;
std::vector<uint8_t> WebPackTool::packBytes_;
bool WebPackTool::read_ = false;
std::string WebPackTool::readError_;
archive::WebPack WebPackTool::pack_;

TEST_F(WebPackTool, ReportsEachKindAndTheTotal) {
    for (const char* kind : {"files:", "pictures:", "glyphs:", "total:"})
        EXPECT_NE(report_.find(kind), std::string::npos) << kind << " missing from\n" << report_;
    EXPECT_NE(report_.find("total:    " + std::to_string(packBytes_.size()) + " bytes"), std::string::npos)
        << report_;
}

TEST_F(WebPackTool, DataFilesAreCarriedAsTheyAre) {
    for (const char* name : {"mirel.mrv", "mirel.cfg", "mirel_lune.ogg"}) {
        const archive::WebPackFile* file = archive::FindFile(pack_, name);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_TRUE(file->bytes == ReadBytes(kDataDir / name)) << name;
    }
    EXPECT_EQ(archive::FindFile(pack_, "music.wma"), nullptr);
    EXPECT_EQ(pack_.files.size(), 4u);
}

// A JPEG by its content: some of the show's pictures have no extension.
bool IsJpeg(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The container is unpacked here the way the show unpacks it, to files, and
// every JPEG file is decoded by the loader from its path.
TEST_F(WebPackTool, EveryJpegOfTheContainerHasTheLoadersPicture) {
    testsupport::TempDir unpacked("webpack-unpacked");
    const std::string container = (kDataDir / "mirel.mrv").string();
    const ContainerSettings settings = LoadContainerSettings(container);
    ASSERT_TRUE(UnscrambleFile(container, unpacked.File("mirel.tmp"), settings.scramble));
    fs::create_directories(unpacked.File("tree"));
    ASSERT_GT(ExtractArchive(unpacked.File("mirel.tmp"), settings.password, unpacked.File("tree")), 0);

    std::set<uint64_t> hashes;
    int jpegs = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(unpacked.File("tree"))) {
        if (!entry.is_regular_file()) continue;
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        if (!IsJpeg(bytes)) continue;
        ++jpegs;
        const std::unique_ptr<RgbImage> image = DecodeJpegFile(entry.path().c_str());
        ASSERT_NE(image, nullptr) << entry.path();
        const uint64_t hash = archive::PictureHash(bytes.data(), bytes.size());
        hashes.insert(hash);
        const archive::WebPackPicture* picture = archive::FindPicture(pack_, hash);
        ASSERT_NE(picture, nullptr) << entry.path();
        EXPECT_EQ(picture->width, image->width) << entry.path();
        EXPECT_EQ(picture->height, image->height) << entry.path();
        EXPECT_EQ(picture->rowBytes, image->rowBytes) << entry.path();
        EXPECT_TRUE(picture->pixels == image->pixels) << entry.path();
    }
    EXPECT_GT(jpegs, 20);  // the show's pictures, textures and letter sheets
    EXPECT_EQ(pack_.pictures.size(), hashes.size());
}

std::vector<uint32_t> Bits(const std::vector<float>& values) {
    std::vector<uint32_t> bits;
    for (float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
    return bits;
}

void ExpectSameGlyph(const OutlineGlyph& a, const OutlineGlyph& b, int code) {
    const GlyphMetricsFloat& m = a.metrics;
    const GlyphMetricsFloat& n = b.metrics;
    EXPECT_EQ(Bits({m.blackBoxX, m.blackBoxY, m.originX, m.originY, m.cellIncX, m.cellIncY}),
              Bits({n.blackBoxX, n.blackBoxY, n.originX, n.originY, n.cellIncX, n.cellIncY}))
        << code;
    ASSERT_EQ(a.contours.size(), b.contours.size()) << code;
    for (size_t i = 0; i < a.contours.size(); ++i) EXPECT_EQ(Bits(a.contours[i]), Bits(b.contours[i])) << code;
    EXPECT_EQ(Bits(a.triangles), Bits(b.triangles)) << code;
    ASSERT_EQ(a.sides.size(), b.sides.size()) << code;
    for (size_t i = 0; i < a.sides.size(); ++i) EXPECT_EQ(Bits(a.sides[i].points), Bits(b.sides[i].points)) << code;
}

// Every code BuildOutlineFont asks for, 'A', 'g', '.' and ' ' among them:
// present exactly when the face gives the glyph, and then that glyph.
TEST_F(WebPackTool, GlyphTableIsWhatTheFaceGives) {
    ASSERT_EQ(pack_.glyphs.size(), 255u);
    OutlineFace face(kOutlineFontFile);
    ASSERT_TRUE(face.IsOpen());
    for (int c = 0; c < 255; ++c) {
        OutlineGlyph expected;
        const bool present =
            face.Glyph(WindowsAnsiToUnicode(static_cast<unsigned char>(c)), kOutlineFontDeviation, expected);
        const archive::WebPackGlyph& stored = pack_.glyphs[static_cast<size_t>(c)];
        ASSERT_EQ(stored.present, present) << c;
        if (present) ExpectSameGlyph(expected, stored.glyph, c);
    }
    // The letters are real shapes: outlines and area for 'A', 'g' and '.',
    // an advance and nothing to draw for the space.
    for (unsigned char c : {'A', 'g', '.'}) {
        EXPECT_FALSE(pack_.glyphs[c].glyph.contours.empty()) << c;
        EXPECT_FALSE(pack_.glyphs[c].glyph.triangles.empty()) << c;
    }
    EXPECT_TRUE(pack_.glyphs[' '].glyph.triangles.empty());
    EXPECT_GT(pack_.glyphs[' '].glyph.metrics.cellIncX, 0.0f);
}

// The frames of one pass through a file with the show's decoder, which
// starts the file again at its end: the pass ends where the samples taken at
// `markSeconds` come round again.
int64_t PassFrames(const std::string& path, double markSeconds, double longestSeconds) {
    constexpr int kRate = 44100;
    constexpr int64_t kMarkFrames = 4096;
    StreamDecoder decoder(kRate, 2);
    if (!decoder.Open(path)) return -1;
    const int64_t mark = static_cast<int64_t>(markSeconds * kRate);
    const int64_t limit = static_cast<int64_t>((longestSeconds + markSeconds + 2) * kRate);
    std::vector<float> all;
    int64_t searchFrom = mark + kRate;
    while (decoder.Decode(all)) {
        const int64_t have = static_cast<int64_t>(all.size() / 2);
        if (have < mark + kMarkFrames) continue;
        for (int64_t p = searchFrom; p + kMarkFrames <= have; ++p) {
            if (all[2 * p] != all[2 * mark] || all[2 * p + 1] != all[2 * mark + 1]) continue;
            if (std::equal(all.begin() + 2 * p, all.begin() + 2 * (p + kMarkFrames), all.begin() + 2 * mark))
                return p - mark;
        }
        searchFrom = std::max(searchFrom, have - kMarkFrames + 1);
        if (have > limit) break;
    }
    return -1;
}

struct StreamFormat {
    std::string container;
    unsigned streams = 0;
    int codec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    int channels = 0;
};

StreamFormat ProbeFormat(const std::string& path) {
    StreamFormat result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return result;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) {
        result.container = format->iformat->name;
        result.streams = format->nb_streams;
        const AVCodecParameters* audio = format->streams[0]->codecpar;
        result.codec = audio->codec_id;
        result.sampleRate = audio->sample_rate;
        result.channels = audio->ch_layout.nb_channels;
    }
    avformat_close_input(&format);
    return result;
}

TEST_F(WebPackTool, MusicIsOggVorbisOfTheSameLength) {
    const archive::WebPackFile* music = archive::FindFile(pack_, "music.ogg");
    ASSERT_NE(music, nullptr);
    const std::string oggPath = scratch_->Write("music.ogg", music->bytes);

    // Vorbis in Ogg, at the rate and channel count of music.wma.
    const StreamFormat ogg = ProbeFormat(oggPath);
    const StreamFormat wma = ProbeFormat((kDataDir / "music.wma").string());
    EXPECT_EQ(ogg.container, "ogg");
    EXPECT_EQ(ogg.codec, AV_CODEC_ID_VORBIS);
    EXPECT_EQ(ogg.streams, 1u);
    EXPECT_EQ(wma.container, "asf");
    EXPECT_GT(wma.sampleRate, 0);
    EXPECT_EQ(ogg.sampleRate, wma.sampleRate);
    EXPECT_EQ(ogg.channels, wma.channels);

    const int64_t wmaFrames = PassFrames((kDataDir / "music.wma").string(), 30.0, 400.0);
    const int64_t oggFrames = PassFrames(oggPath, 30.0, 400.0);
    ASSERT_GT(wmaFrames, 0);
    ASSERT_GT(oggFrames, 0);
    EXPECT_NEAR(static_cast<double>(oggFrames), static_cast<double>(wmaFrames), 0.005 * 44100)
        << "ogg " << oggFrames << " frames, wma " << wmaFrames;
}

}  // namespace
