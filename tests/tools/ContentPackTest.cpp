/*
 * Builds content packs in memory, writes them to temporary folders and checks the results.
 * PackOptions selects the files, BuildPack produces their bytes and WritePack stores them under a
 * folder, from where LoadJpeg decodes the pictures just as the texture tests do. The noise
 * functions and BMP encoders are called directly and compared with known properties or bytes
 * worked out by hand. Folders are removed at the end of a test, so a fatal assertion on the way
 * leaves its folder behind.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "content/Bmp.h"
#include "content/Noise.h"
#include "content/Pack.h"
#include "textures/TextureTable.h"

namespace fs = std::filesystem;

namespace {

// Returns a path that does not exist yet: leftovers are deleted and nothing is created, so a test
// that needs the folder before WritePack runs must make it itself. The process id and name keep
// parallel runs and tests apart.
fs::path TempDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("mirelune-pack-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    return dir;
}

// Binary mode prevents newline translation, which would falsify a byte comparison. A file that
// cannot be opened yields an empty vector.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PictureCase {
    const char* path;
    int width;
    int height;
};

// Every picture the show loads, with its size.
const PictureCase kPictures[] = {
    {"base/picts/screen.jpg", 512, 512},   {"base/picts/girl.jpg", 512, 512},
    {"base/picts/calk.jpg", 512, 512},     {"base/texs/gus.jpg", 512, 512},
    {"base/texs/metaball.jpg", 512, 512},  {"base/texs/metaballnb.jpg", 512, 512},
    {"base/texs/god.jpg", 512, 512},       {"base/picts/angel.jpg", 512, 512},
    {"base/texs/tunnel1.jpg", 512, 512},   {"base/texs/tunnel2.jpg", 512, 512},
    {"base/picts/end.jpg", 512, 512},      {"base/picts/tarnik.jpg", 512, 512},
    {"base/picts/dracula.jpg", 512, 512},  {"base/picts/quorvan.jpg", 1024, 128},
    {"base/texs/room.jpg", 512, 512},      {"base/picts/mirel.jpg", 512, 512},
    {"base/picts/console.jpg", 512, 512},  {"base/font.jpg", 512, 512},
    {"base/texs/chose.jpg", 512, 512},     {"base/police.jpg", 512, 512},
    {"base/policei.jpg", 512, 512},
};

TEST(ContentPack, EveryPictureDecodesWithTheLoaderAtItsSize) {
    content::PackOptions options;
    // The paths double as the filter, which matches parts of paths, so only these pictures are
    // made.
    for (const PictureCase& c : kPictures) options.only.push_back(c.path);
    std::vector<content::PackFile> files = content::BuildPack(options);
    fs::path dir = TempDir("decode");
    std::string error;
    ASSERT_TRUE(content::WritePack(dir.string(), files, error)) << error;

    std::set<std::string> jpegs;
    // The length test comes first because size() - 4 is unsigned and would wrap round for a
    // shorter path, making substr throw.
    for (const content::PackFile& f : files)
        if (f.path.size() > 4 && f.path.substr(f.path.size() - 4) == ".jpg") jpegs.insert(f.path);
    // Just the pictures the show's picture tables name (the whole pack holds
    // more: characters, worlds), so the rest of the pack is not made here.
    for (const PictureCase& c : kPictures) EXPECT_EQ(jpegs.count(c.path), 1u) << c.path;

    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<RgbImage> img = LoadJpeg((dir / c.path).string().c_str());
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->width, c.width);
        EXPECT_EQ(img->height, c.height);
        // Widths 512 and 1024 give rows of 1536 and 3072 bytes, both multiples of 4 without any
        // padding.
        EXPECT_EQ(img->rowBytes % 4, 0);
        // A painted picture, not a flat fill: its values spread out.
        double sum = 0, sum2 = 0;
        for (uint8_t v : img->pixels) {
            sum += v;
            sum2 += static_cast<double>(v) * v;
        }
        double n = static_cast<double>(img->pixels.size());
        // Variance is the mean of the squares minus the square of the mean: values 10 and 20 give
        // 250 - 225 = 25, a deviation of 5. The max keeps rounding from handing sqrt a tiny
        // negative number.
        double deviation = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
        EXPECT_GT(deviation, 3.0);
    }
    fs::remove_all(dir);
}

TEST(ContentPack, TwoRunsGiveIdenticalFiles) {
    // One run on one thread, one on two: the files must not differ by a byte.
    content::PackOptions one;
    // No filter is set in either run, so the comparison spans the whole pack.
    one.threads = 1;
    content::PackOptions two;
    two.threads = 2;
    fs::path a = TempDir("run-a"), b = TempDir("run-b");
    std::string error;
    ASSERT_TRUE(content::WritePack(a.string(), content::BuildPack(one), error)) << error;
    ASSERT_TRUE(content::WritePack(b.string(), content::BuildPack(two), error)) << error;

    std::map<std::string, std::vector<uint8_t>> left, right;
    // Keys are relative to each run's own root; absolute paths would never match between the two
    // folders.
    for (const auto& e : fs::recursive_directory_iterator(a))
        if (e.is_regular_file()) left[fs::relative(e.path(), a).string()] = ReadFile(e.path());
    for (const auto& e : fs::recursive_directory_iterator(b))
        if (e.is_regular_file()) right[fs::relative(e.path(), b).string()] = ReadFile(e.path());
    ASSERT_FALSE(left.empty());
    ASSERT_EQ(left.size(), right.size());
    for (const auto& [path, bytes] : left) {
        SCOPED_TRACE(path);
        // Equal sizes plus every left path being found on the right prove that both runs made the
        // same set of files. This must precede right[path], which would insert an empty entry for
        // a missing key.
        ASSERT_EQ(right.count(path), 1u);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole files.
        EXPECT_TRUE(bytes == right[path]);
    }
    fs::remove_all(a);
    fs::remove_all(b);
}

TEST(ContentPack, OnlyMakesTheNamedFilesAndWriteFailsOnABlockedPath) {
    content::PackOptions options;
    // One fragment selects both tunnel pictures, and the result comes back in a fixed order.
    options.only = {"tunnel"};
    std::vector<content::PackFile> files = content::BuildPack(options);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "base/texs/tunnel1.jpg");
    EXPECT_EQ(files[1].path, "base/texs/tunnel2.jpg");

    // A file where the folder "base" should be: the write is refused.
    fs::path dir = TempDir("blocked");
    fs::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the file is on disk
    // before WritePack meets it.
    std::ofstream(dir / "base") << "x";
    std::string error;
    EXPECT_FALSE(content::WritePack(dir.string(), files, error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}

TEST(ContentPack, FontFolderIsCheckedForEveryFace) {
    // Passes only where the default folder holds every required face.
    EXPECT_TRUE(content::MissingFonts(content::DefaultFontDirectory()).empty());
    fs::path empty = TempDir("no-fonts");
    fs::create_directories(empty);
    std::vector<std::string> missing = content::MissingFonts(empty.string());
    // An empty folder lacks them all, so this also fixes the number of required faces at three.
    EXPECT_EQ(missing.size(), 3u);
    EXPECT_NE(std::find(missing.begin(), missing.end(), "LiberationSans-Bold.ttf"), missing.end());
    fs::remove_all(empty);
}

// Textures that repeat across surfaces meet themselves without a seam: the
// step from the last column to the first is no bigger than an ordinary step
// between neighbouring columns (likewise for rows).
TEST(ContentPack, RepeatingTexturesTile) {
    content::PackOptions options;
    options.only = {"texs/tunnel1.jpg", "texs/tunnel2.jpg", "texs/gus.jpg", "base/font.jpg",
                    "texs/chose.jpg", "texs/metaball.jpg", "texs/metaballnb.jpg", "texs/god.jpg"};
    std::vector<content::PackFile> files = content::BuildPack(options);
    // Eight fragments must give eight files; one that matched nothing or several would normally
    // change the count.
    ASSERT_EQ(files.size(), 8u);
    fs::path dir = TempDir("tile");
    std::string error;
    ASSERT_TRUE(content::WritePack(dir.string(), files, error)) << error;
    for (const content::PackFile& f : files) {
        SCOPED_TRACE(f.path);
        std::unique_ptr<RgbImage> img = LoadJpeg((dir / f.path).string().c_str());
        ASSERT_NE(img, nullptr);
        const int w = img->width, h = img->height;
        // Indexing by w * 3 assumes rows without padding, which holds for these pictures: 512 * 3
        // = 1536 is already a multiple of 4.
        auto px = [&](int x, int y, int c) { return static_cast<double>(img->pixels[(y * w + x) * 3 + c]); };
        // Mean absolute difference per channel between two columns, so steps are comparable
        // whatever the picture's height.
        auto columnStep = [&](int x0, int x1) {
            double d = 0;
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < 3; ++c) d += std::fabs(px(x0, y, c) - px(x1, y, c));
            return d / (h * 3);
        };
        auto rowStep = [&](int y0, int y1) {
            double d = 0;
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) d += std::fabs(px(x, y0, c) - px(x, y1, c));
            return d / (w * 3);
        };
        double typicalX = 0, typicalY = 0;
        // Averages eight neighbouring pairs spread over the inside of the picture. For w = 512
        // they run from columns 56 and 57 to columns 455 and 456, never touching the edge under
        // test.
        for (int k = 1; k < 9; ++k) {
            typicalX += columnStep(k * w / 9, k * w / 9 + 1) / 8;
            typicalY += rowStep(k * h / 9, k * h / 9 + 1) / 8;
        }
        // The allowance scales with the picture's own roughness: a typical step of 2 permits 6 at
        // the seam. The added 1.0 keeps a nearly flat picture from failing on tiny differences.
        EXPECT_LE(columnStep(w - 1, 0), typicalX * 2.5 + 1.0);
        EXPECT_LE(rowStep(h - 1, 0), typicalY * 2.5 + 1.0);
    }
    fs::remove_all(dir);
}

TEST(ContentNoise, PeriodicNoiseRepeatsAndSeedsDiffer) {
    for (float x : {0.1f, 1.7f, 3.3f}) {
        for (float y : {0.2f, 2.9f}) {
            // Each shift equals the period given in the last arguments: 4 for Fbm, 3 across and 2
            // down for FbmXY, 3 for ValueNoise. The y - 4 case reaches negative coordinates such
            // as 0.2 - 4 = -3.8, where wrapping must work too. The tolerance covers float rounding
            // of the shifted coordinate.
            EXPECT_NEAR(content::Fbm(x, y, 5, 4, 4), content::Fbm(x + 4, y, 5, 4, 4), 1e-5);
            EXPECT_NEAR(content::Fbm(x, y, 5, 4, 4), content::Fbm(x, y - 4, 5, 4, 4), 1e-5);
            EXPECT_NEAR(content::FbmXY(x, y, 5, 4, 3, 2), content::FbmXY(x + 3, y + 2, 5, 4, 3, 2), 1e-5);
            EXPECT_NEAR(content::ValueNoise(x, y, 9, 3), content::ValueNoise(x + 3, y + 3, 9, 3), 1e-5);
        }
    }
    EXPECT_NE(content::GradientNoise(0.3f, 0.6f, 1), content::GradientNoise(0.3f, 0.6f, 2));
    // Lattice points of gradient noise are zero; values stay in range.
    EXPECT_FLOAT_EQ(content::GradientNoise(2.0f, 5.0f, 3), 0.0f);
    // The uneven steps sweep about 370 by 110 units and land on many different fractions between
    // lattice points.
    for (int i = 0; i < 1000; ++i) {
        float v = content::ValueNoise(i * 0.37f, i * 0.11f, 4);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(ContentBmp, HeadersPaddingAndBottomUpRows) {
    // 24 bits: 1 x 2 pixels, each row 3 bytes padded to 4; bottom row first.
    std::vector<uint8_t> bmp = content::EncodeBmp24(1, 2, {10, 20, 30, 40, 50, 60});
    // 62 is the 14-byte file header, the 40-byte info header and two 4-byte rows; 54 is where the
    // pixels start and 8 is their total size. The source rows are given top first in RGB, so both
    // the row order and the channels are reversed here.
    const std::vector<uint8_t> expected24 = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,          // file header
        40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,        // size, width, height, planes, bits
        0, 0, 0, 0, 8, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        60, 50, 40, 0,                                           // bottom row, BGR + padding
        30, 20, 10, 0};                                          // top row
    EXPECT_EQ(bmp, expected24);

    // 8 bits: 3 x 1 pixels, 256 palette entries (BGR0), row padded to 4.
    std::array<content::PaletteEntry, 256> palette{};
    palette[1] = {255, 128, 1};
    bmp = content::EncodeBmp8(3, 1, {1, 0, 1}, palette);
    // The last 4 bytes are three palette indices and one byte of padding.
    ASSERT_EQ(bmp.size(), 14u + 40u + 1024u + 4u);
    // 1078 does not fit one byte: it is stored as 54 and 4, and 4 * 256 + 54 restores it. The
    // palette count of 256 needs its second byte for the same reason.
    EXPECT_EQ(bmp[10] | (bmp[11] << 8), 14 + 40 + 1024);  // pixel data offset
    EXPECT_EQ(bmp[28], 8);                                 // bits a pixel
    EXPECT_EQ(bmp[46] | (bmp[47] << 8), 256);              // palette entries
    // Entry 1 lies 4 bytes past the 54 header bytes, with red and blue swapped and a zero added.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54 + 4, bmp.begin() + 54 + 8),
              (std::vector<uint8_t>{1, 128, 255, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bmp.end() - 4, bmp.end()), (std::vector<uint8_t>{1, 0, 1, 0}));
}

}  // namespace
