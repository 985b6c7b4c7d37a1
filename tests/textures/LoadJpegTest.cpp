#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "display/LoadingConsole.h"
#include "support/GLTestContext.h"
#include "textures/JpegWriter.h"
#include "textures/TextureFixtures.h"
#include "textures/TextureTable.h"

namespace {

using texfix::Bytes;

// Pixels of a width x height picture, rows top first, from a function of
// (x, y) giving R, G, B.
template <typename F>
Bytes Picture(int width, int height, F colourAt) {
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto [r, g, b] = colourAt(x, y);
            pixels.insert(pixels.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
        }
    return pixels;
}

void ExpectNear(const uint8_t* pixel, int r, int g, int b, int tolerance, const std::string& where) {
    EXPECT_NEAR(pixel[0], r, tolerance) << where;
    EXPECT_NEAR(pixel[1], g, tolerance) << where;
    EXPECT_NEAR(pixel[2], b, tolerance) << where;
}

TEST(LoadJpeg, HandMadeGreyPictureComesOutAsRgb) {
    texfix::TempDir dir("jpeg-grey");
    const std::string path = dir.Write("grey.jpg", texfix::TinyGreyJpeg());
    auto image = LoadJpeg(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 1);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(image->rowBytes, 3);
    ASSERT_EQ(image->pixels.size(), 3u);
    EXPECT_EQ(image->pixels, (Bytes{128, 128, 128}));
}

TEST(LoadJpeg, ColourPictureRowsTopFirst) {
    texfix::TempDir dir("jpeg-colour");
    // 16 x 16: the top half a warm red, the bottom half a dark blue.
    const Bytes source = Picture(16, 16, [](int, int y) {
        return y < 8 ? std::tuple{200, 40, 60} : std::tuple{20, 30, 160};
    });
    const std::string path = dir.File("halves.jpg");
    ASSERT_TRUE(WriteJpeg(path, 16, 16, 3, source.data(), 95));
    auto image = LoadJpeg(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_EQ(image->rowBytes, 48);
    ASSERT_EQ(image->pixels.size(), 16u * 48u);
    ExpectNear(&image->pixels[3 * 3], 200, 40, 60, 8, "top row");
    ExpectNear(&image->pixels[15 * 48 + 3 * 3], 20, 30, 160, 8, "bottom row");
}

TEST(LoadJpeg, GreyPictureOfOddWidthFromTheWriter) {
    texfix::TempDir dir("jpeg-grey-odd");
    // 5 x 3 grey (15-byte RGB rows): a horizontal ramp.
    Bytes grey;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) grey.push_back(uint8_t(x * 60));
    const std::string path = dir.File("ramp.jpg");
    ASSERT_TRUE(WriteJpeg(path, 5, 3, 1, grey.data(), 100));
    auto image = LoadJpeg(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->rowBytes, 15);
    ASSERT_EQ(image->pixels.size(), 45u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* p = &image->pixels[y * 15 + x * 3];
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
            EXPECT_NEAR(p[0], x * 60, 3) << x << "," << y;
        }
}

// Files that are no usable picture: LoadJpeg returns null for each and
// leaves the process running.
TEST(LoadJpeg, BrokenFilesGiveNull) {
    texfix::TempDir dir("jpeg-broken");
    const Bytes tiny = texfix::TinyGreyJpeg();
    const size_t sosEnd = tiny.size() - 3;  // header through the scan header
    Bytes zeroWidth = tiny;
    const size_t sof = 2 + 5 + 64;  // after SOI and the quantisation table
    zeroWidth[sof + 8] = 0x00;      // width low byte: 1 -> 0
    Bytes noImage = {0xFF, 0xD8, 0xFF, 0xD9};
    Bytes badMarker = tiny;
    badMarker[2] = 0x12;  // the byte after SOI is no marker

    const Bytes source = Picture(32, 32, [](int x, int y) {
        return std::tuple{x * 8, y * 8, (x + y) * 4};
    });
    const Bytes whole = EncodeJpeg(32, 32, 3, source.data(), 90);
    const Bytes half(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    const Bytes noEnd(whole.begin(), whole.end() - 2);  // scan complete, no EOI marker

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}},
        {"soi-only", Bytes{0xFF, 0xD8}},
        {"soi-eoi", noImage},
        {"bad-marker", badMarker},
        {"zero-width", zeroWidth},
        {"cut-before-scan-data", Bytes(tiny.begin(), tiny.begin() + static_cast<long>(sosEnd))},
        {"cut-in-tables", Bytes(tiny.begin(), tiny.begin() + 40)},
        {"cut-in-half", half},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(std::string(c.name) + ".jpg", c.bytes);
        EXPECT_EQ(LoadJpeg(path.c_str()), nullptr) << c.name;
    }
    // The sound files next to them still decode.
    EXPECT_NE(LoadJpeg(dir.Write("whole.jpg", whole).c_str()), nullptr);
    EXPECT_NE(LoadJpeg(dir.Write("tiny.jpg", tiny).c_str()), nullptr);
    // A missing end marker after complete scan data is only a warning from
    // libjpeg, and the rows are all there, yet the file is damaged.
    EXPECT_EQ(LoadJpeg(dir.Write("no-eoi.jpg", noEnd).c_str()), nullptr);
}

// Pictures that decode whole with a libjpeg warning, as files from cameras
// and editors often do: kept, with the first warning shown on stderr in
// libjpeg's own words, as its standard error manager shows it.
TEST(LoadJpeg, WarningsAreShownAndThePictureKept) {
    texfix::TempDir dir("jpeg-warnings");
    const Bytes tiny = texfix::TinyGreyJpeg();
    const long sof = 2 + 5 + 64;  // after SOI and the quantisation table
    Bytes extraneous = tiny;
    extraneous.insert(extraneous.begin() + sof, {0x00, 0x00});
    const Bytes jfif2 = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                         0x02, 0x01,  // version 2.01
                         0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    Bytes revision = tiny;
    revision.insert(revision.begin() + 2, jfif2.begin(), jfif2.end());
    Bytes both = revision;
    both.insert(both.begin() + sof + static_cast<long>(jfif2.size()), {0x00, 0x00, 0x00});

    struct Case {
        const char* name;
        Bytes bytes;
        const char* shown;
    };
    const Case cases[] = {
        {"extraneous", extraneous, "Corrupt JPEG data: 2 extraneous bytes before marker 0xc0\n"},
        {"jfif-revision", revision, "Warning: unknown JFIF revision number 2.01\n"},
        // Only the first warning of a picture is shown.
        {"both", both, "Warning: unknown JFIF revision number 2.01\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(std::string(c.name) + ".jpg", c.bytes);
        testing::internal::CaptureStderr();
        const auto image = LoadJpeg(path.c_str());
        const std::string shown = testing::internal::GetCapturedStderr();
        ASSERT_NE(image, nullptr) << c.name;
        ASSERT_EQ(image->width, 1) << c.name;
        ExpectNear(image->pixels.data(), 128, 128, 128, 1, c.name);
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(LoadJpeg, MissingFileGivesNull) {
    EXPECT_EQ(LoadJpeg("/nonexistent/mirelune/missing.jpg"), nullptr);
}

// Loaders log "... <path>" to the console, but only while it exists.
TEST(LoadJpeg, LogsItsPathOnlyWhileTheConsoleExists) {
    ASSERT_TRUE(EnsureGLTestContext());
    texfix::TempDir dir("jpeg-log");
    const std::string path = dir.Write("grey.jpg", texfix::TinyGreyJpeg());
    const std::string missing = dir.File("missing.jpg");
    const std::string raw = dir.Write("skin.zub", Bytes(4, 7));

    CreateLoadingConsole();
    ASSERT_TRUE(g_consoleExists);
    ASSERT_NE(g_console, nullptr);
    const auto last = [] { return std::string(g_console->Line(LoadingConsole::kLines - 1)); };
    const auto beforeLast = [] {
        return std::string(g_console->Line(LoadingConsole::kLines - 2));
    };

    g_console->Log("marker");
    g_consoleExists = false;  // as before the console is made (its own and the font pictures)
    LoadJpeg(path.c_str());
    unsigned char buffer[4] = {};
    LoadRawFile(raw.c_str(), sizeof buffer, buffer);
    EXPECT_EQ(last(), "marker");
    g_consoleExists = true;

    LoadJpeg(path.c_str());
    EXPECT_EQ(last(), "... " + path);
    EXPECT_EQ(beforeLast(), "marker") << "exactly one line per file";
    LoadJpeg(missing.c_str());  // logged before it is opened
    EXPECT_EQ(last(), "... " + missing);
    LoadRawFile(raw.c_str(), sizeof buffer, buffer);
    EXPECT_EQ(last(), "... " + raw);
    EXPECT_EQ(beforeLast(), "... " + missing);

    DestroyLoadingConsole();
    EXPECT_FALSE(g_consoleExists);
    EXPECT_NE(LoadJpeg(path.c_str()), nullptr);  // no console, no log, still loads
}

}  // namespace
