// mirelune_webpack on the generated data set: the pack holds what the
// engine itself gives for the same data (pictures, glyphs), a container the
// program unpacks to the same files without the cipher, and a music file the
// web build can play in place of music.wma; the gzip'd copy and its note
// describe the pack exactly.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "archive/RarArchive.h"
#include "archive/RarWriter.h"
#include "archive/WebPack.h"
#include "support/GlyphCompare.h"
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
    for (const char* kind : {"container:", "files:", "pictures:", "glyphs:", "total:", "gzip:"})
        EXPECT_NE(report_.find(kind), std::string::npos) << kind << " missing from\n" << report_;
    EXPECT_NE(report_.find("total:    " + std::to_string(packBytes_.size()) + " bytes"), std::string::npos)
        << report_;
    const std::vector<uint8_t> gz = ReadBytes(scratch_->File("out/mirelune.pack.gz"));
    EXPECT_NE(report_.find("gzip:     " + std::to_string(gz.size()) + " bytes"), std::string::npos) << report_;
}

TEST_F(WebPackTool, DataFilesAreCarriedAsTheyAre) {
    for (const char* name : {"mirel.cfg", "mirel_lune.ogg"}) {
        const archive::WebPackFile* file = archive::FindFile(pack_, name);
        ASSERT_NE(file, nullptr) << name;
        EXPECT_TRUE(file->bytes == ReadBytes(kDataDir / name)) << name;
    }
    EXPECT_NE(archive::FindFile(pack_, "mirel.mrv"), nullptr);  // rebuilt: see below
    EXPECT_EQ(archive::FindFile(pack_, "music.wma"), nullptr);
    EXPECT_EQ(pack_.files.size(), 4u);
}

// What a folder holds: directories and files by relative path, files with
// their bytes.
struct Tree {
    std::set<std::string> directories;
    std::map<std::string, std::vector<uint8_t>> files;
};

Tree ReadTree(const fs::path& root) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        if (entry.is_directory())
            tree.directories.insert(relative);
        else
            tree.files[relative] = ReadBytes(entry.path());
    }
    return tree;
}

// A scrambled container unpacked as the program unpacks it.
Tree Unpack(const testsupport::TempDir& scratch, const std::string& container, const ContainerSettings& settings,
            const std::string& name) {
    const std::string archive = scratch.File(name + ".tmp");
    EXPECT_TRUE(UnscrambleFile(container, archive, settings.scramble)) << name;
    fs::create_directories(scratch.File(name));
    EXPECT_GT(ExtractArchive(archive, settings.password, scratch.File(name)), 0) << name;
    return ReadTree(scratch.File(name));
}

std::unique_ptr<archive::RarArchive> OpenScrambled(std::vector<uint8_t> bytes, uint8_t scramble) {
    archive::UnscrambleBytes(bytes, scramble);
    auto rar = std::make_unique<archive::RarArchive>();
    if (!rar->OpenBytes(std::move(bytes)) || !rar->Damage().empty()) return nullptr;
    return rar;
}

// The pack's mirel.mrv opens with the data set's own mirel.cfg, lists the
// original's entries in the original's order, none of them encrypted, and
// unpacks (with the password, as the program does, or without) to exactly
// the original's files.
TEST_F(WebPackTool, ContainerIsRebuiltWithoutTheCipher) {
    const std::string originalPath = (kDataDir / "mirel.mrv").string();
    const ContainerSettings settings = LoadContainerSettings(originalPath);
    ASSERT_FALSE(settings.password.empty());
    const archive::WebPackFile* rebuilt = archive::FindFile(pack_, "mirel.mrv");
    ASSERT_NE(rebuilt, nullptr);

    const auto original = OpenScrambled(ReadBytes(originalPath), settings.scramble);
    const auto plain = OpenScrambled(rebuilt->bytes, settings.scramble);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->Entries().size(), original->Entries().size());
    int encryptedBefore = 0;
    for (size_t i = 0; i < original->Entries().size(); ++i) {
        const archive::RarEntry& a = original->Entries()[i];
        const archive::RarEntry& b = plain->Entries()[i];
        encryptedBefore += a.encrypted ? 1 : 0;
        EXPECT_FALSE(b.encrypted) << b.name;
        EXPECT_EQ(b.name, a.name) << i;
        EXPECT_EQ(b.attributes, a.attributes) << a.name;
        EXPECT_EQ(b.fileTime, a.fileTime) << a.name;
        EXPECT_EQ(b.unpackedSize, a.unpackedSize) << a.name;
        EXPECT_EQ(b.crc, a.crc) << a.name;
        EXPECT_EQ(b.packedSize, b.unpackedSize) << a.name;  // stored, no cipher padding
    }
    EXPECT_GT(encryptedBefore, 20);  // the original's files are encrypted

    testsupport::TempDir scratch("webpack-container");
    const std::string rebuiltPath = scratch.Write("rebuilt.mrv", rebuilt->bytes);
    const Tree before = Unpack(scratch, originalPath, settings, "original");
    const Tree after = Unpack(scratch, rebuiltPath, settings, "rebuilt");
    ContainerSettings noPassword = settings;
    noPassword.password.clear();
    const Tree open = Unpack(scratch, rebuiltPath, noPassword, "open");
    EXPECT_GT(before.files.size(), 20u);
    EXPECT_EQ(after.directories, before.directories);
    EXPECT_EQ(open.directories, before.directories);
    ASSERT_EQ(after.files.size(), before.files.size());
    ASSERT_EQ(open.files.size(), before.files.size());
    for (const auto& [path, bytes] : before.files) {
        EXPECT_TRUE(after.files.count(path) && after.files.at(path) == bytes) << path;
        EXPECT_TRUE(open.files.count(path) && open.files.at(path) == bytes) << path;
    }
}

bool Gunzip(const std::vector<uint8_t>& gz, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(gz.data());
    z.avail_in = static_cast<uInt>(gz.size());
    std::vector<uint8_t> buffer(1 << 16);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer.begin(), buffer.end() - z.avail_out);
    }
    // One gzip member and nothing after it.
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

// A field of the note: a quoted string or a number, as text.
std::string NoteField(const std::string& note, const std::string& key) {
    std::smatch match;
    const std::regex field("\"" + key + "\"\\s*:\\s*(\"([^\"]*)\"|([0-9]+))");
    if (!std::regex_search(note, match, field)) return "(missing)";
    return match[2].matched ? match[2].str() : match[3].str();
}

TEST_F(WebPackTool, DownloadIsThePackGzippedAndItsNoteTellsTheSizes) {
    const std::vector<uint8_t> gz = ReadBytes(scratch_->File("out/mirelune.pack.gz"));
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz[0], 0x1f);
    EXPECT_EQ(gz[1], 0x8b);
    std::vector<uint8_t> inflated;
    ASSERT_TRUE(Gunzip(gz, inflated));
    EXPECT_TRUE(inflated == packBytes_) << inflated.size() << " bytes inflated, " << packBytes_.size()
                                        << " in the pack";
    EXPECT_LE(gz.size(), 25'000'000u);  // the download's budget

    std::ifstream in(scratch_->File("out/mirelune.pack.json"));
    const std::string note{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(NoteField(note, "file"), "mirelune.pack.gz") << note;
    EXPECT_EQ(NoteField(note, "size"), std::to_string(packBytes_.size())) << note;
    EXPECT_EQ(NoteField(note, "compressedSize"), std::to_string(gz.size())) << note;
    ASSERT_FALSE(note.empty());
    EXPECT_EQ(note.front(), '{');
    EXPECT_EQ(note[note.find_last_not_of('\n')], '}');
}

// A container whose files would not come out the same once RarWriter has
// put its directories first is refused, and nothing is written: here a file
// "base\x" listed before a directory of that name (the program writes the
// file and cannot make the directory; rebuilt, it makes the directory and
// cannot write the file). The same container without that directory passes
// the check and the tool goes on (to fail for want of the other data files).
TEST(WebPackToolContainer, RefusesAContainerThatWouldNotUnpackTheSame) {
    constexpr uint8_t kScramble = 77;
    constexpr size_t kArchiveStart = 7 + 13;  // marker and archive header
    archive::RarWriter file("lunaire7");
    file.AddFile("base/x", {'a', 'b', 'c'});
    archive::RarWriter directory("lunaire7");
    directory.AddDirectory("base/x");
    const std::vector<uint8_t> fileOnly = file.Build();
    std::vector<uint8_t> fileThenDirectory = fileOnly;
    const std::vector<uint8_t> more = directory.Build();
    fileThenDirectory.insert(fileThenDirectory.end(), more.begin() + kArchiveStart, more.end());

    struct Case {
        const char* what;
        std::vector<uint8_t> container;
        const char* message;
    };
    const Case cases[] = {
        {"file, then a directory of its name", fileThenDirectory, "does not unpack to the files"},
        {"the file alone", fileOnly, "cannot read"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir data("webpack-refused");
        std::vector<uint8_t> scrambled = c.container;
        archive::ScrambleBytes(scrambled, kScramble);
        data.Write("mirel.mrv", scrambled);
        data.Write("mirel.cfg", "password=lunaire7\nscramble=77\n");
        const std::string command = std::string("'") + MIRELUNE_WEBPACK_TOOL + "' '" + data.Path() + "' '" +
                                    data.File("out/mirelune.pack") + "' > '" + data.File("report.txt") + "' 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << c.what;
        std::ifstream in(data.File("report.txt"));
        const std::string report{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(report.find(c.message), std::string::npos) << c.what << ":\n" << report;
        EXPECT_FALSE(fs::exists(data.File("out"))) << c.what;
    }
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
        if (present) ExpectSameGlyph(expected, stored.glyph, "code " + std::to_string(c));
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
