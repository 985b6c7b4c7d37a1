/*
 * Writes small JPEGs to a temporary folder, loads them into table slots through the texture
 * loaders, then binds the result and reads level 0 and its parameters back from GL. The read
 * helpers act on the current binding, so each check depends on the glBindTexture before it. A
 * recorder collects what the loaders report, which lets a test prove silence as well as an exact
 * list of messages. Pixel masking and raw file reading need no GL and run as plain tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/GLTestContext.h"
#include "textures/JpegWriter.h"
#include "textures/TextureFixtures.h"
#include "textures/TextureTable.h"

namespace {

using texfix::Bytes;
using Message = std::pair<std::string, std::string>;

// Subtracting 1 flips the lowest set bit and all below it, so only a single-bit number leaves
// nothing: 8 & 7 is 0, but 6 & 5 is 4. Zero would pass that step too, hence v > 0.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

GLint TexParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Each test gets its own folder and recorder, and starts from known GL state.
class TextureTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no GL call is made
        // without a context.
        ASSERT_TRUE(EnsureGLTestContext());
        // Both values are baselines for later checks: one test expects 4 to be restored after a
        // load, and GL_REPLACE differs from the GL_MODULATE that LoadTexture must set, so a
        // leftover value cannot pass for a change.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    texfix::TempDir dir_{"textures"};
    texfix::MessageRecorder messages_;
};

// Only reads the shared table. The other tests fill local tables, which keeps these slots at 0.
TEST(MainTexturesTable, HasTwentyEmptySlots) {
    EXPECT_EQ(MainTextures.Size(), 20);
    for (int slot = 0; slot < MainTextures.Size(); ++slot) EXPECT_EQ(MainTextures[slot], 0u);
}

// A 2 x 16 picture has 6-byte rows: with the default unpack alignment of 4
// every row after the first would be read from the wrong place.
TEST_F(TextureTableTest, RowsOfAnyWidthUploadUnshifted) {
    Bytes source;
    for (int y = 0; y < 16; ++y) source.insert(source.end(), {0, 0, 0, 255, 255, 255});
    const std::string path = dir_.File("stripes.jpg");
    ASSERT_TRUE(WriteJpeg(path, 2, 16, 3, source.data(), 95));
    // JPEG is lossy, so the uploaded pixels are compared with a second decode of the same file
    // rather than with the source bytes.
    auto decoded = LoadJpeg(path.c_str());
    ASSERT_NE(decoded, nullptr);

    TextureTable table(2);
    LoadTexture(table, path.c_str(), 1);
    // Loading into slot 1 must leave its neighbour alone.
    EXPECT_EQ(table[0], 0u);
    ASSERT_NE(table[1], 0u);
    glBindTexture(GL_TEXTURE_2D, table[1]);
    texfix::TexLevel level = texfix::ReadBoundTexture(GL_RGB, 3);
    EXPECT_EQ(level.width, 2);
    EXPECT_EQ(level.height, 16);
    // Exact equality is possible because 2 and 16 are already powers of two, so no scaling takes
    // place.
    EXPECT_EQ(level.pixels, decoded->pixels) << "level 0 is the picture, first row first";
    // The last row shows a stride error at its largest: it starts at byte 15 * 6 = 90, whereas
    // rows padded to 8 bytes would start it at 120. The limits 40 and 215 leave room for JPEG loss
    // around black and white.
    EXPECT_LT(level.pixels[15 * 6 + 0], 40);
    EXPECT_GT(level.pixels[15 * 6 + 3], 215);

    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the unpack alignment is given back";
    GLint smallest = 0;
    // Height 16 halves to 8, 4, 2 and 1, so level 4 is the last. A mipmapping minification filter
    // needs the whole chain, or the texture counts as incomplete.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_HEIGHT, &smallest);
    EXPECT_EQ(smallest, 1) << "every mipmap level is built";
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(TextureTableTest, NonPowerOfTwoPictureIsScaledToPowersOfTwo) {
    Bytes source;
    // With one flat colour, resampling cannot change the values, so the tolerance of 10 only has
    // to absorb JPEG loss and rounding.
    for (int i = 0; i < 3 * 5; ++i) source.insert(source.end(), {30, 180, 90});
    const std::string path = dir_.File("odd.jpg");
    ASSERT_TRUE(WriteJpeg(path, 3, 5, 3, source.data(), 95));
    TextureTable table(1);
    LoadTexture(table, path.c_str(), 0);
    glBindTexture(GL_TEXTURE_2D, table[0]);
    texfix::TexLevel level = texfix::ReadBoundTexture(GL_RGB, 3);
    EXPECT_TRUE(IsPowerOfTwo(level.width)) << level.width;
    EXPECT_TRUE(IsPowerOfTwo(level.height)) << level.height;
    // An empty read-back would let the loop below pass without checking a pixel.
    ASSERT_FALSE(level.pixels.empty());
    for (size_t i = 0; i < level.pixels.size(); i += 3) {
        EXPECT_NEAR(level.pixels[i], 30, 10);
        EXPECT_NEAR(level.pixels[i + 1], 180, 10);
        EXPECT_NEAR(level.pixels[i + 2], 90, 10);
    }
}

// A picture that cannot be opened and one that cannot be decoded are
// reported alike; the slot then holds one white pixel.
TEST_F(TextureTableTest, FailedPictureIsReportedAndBecomesWhite) {
    const std::string missing = dir_.File("missing.jpg");
    const Bytes tiny = texfix::TinyGreyJpeg();
    // Dropping three bytes removes the single byte of scan data and the end marker, so the headers
    // are complete but no picture follows.
    const std::string truncated = dir_.Write("truncated.jpg", Bytes(tiny.begin(), tiny.end() - 3));
    // The frame header breaks off in the middle of its two-byte length.
    const std::string corrupt = dir_.Write("corrupt.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x12});
    TextureTable table(3);
    const std::string paths[] = {missing, truncated, corrupt};
    for (int slot = 0; slot < 3; ++slot) LoadTexture(table, paths[slot].c_str(), slot);

    const std::vector<Message> expected = {{"-=(Status)=-", missing},
                                           {"-=(Status)=-", truncated},
                                           {"-=(Status)=-", corrupt}};
    EXPECT_EQ(messages_.Messages(), expected);
    for (int slot = 0; slot < 3; ++slot) {
        // Even a failed load must create a texture object, otherwise the bind below would select
        // texture 0.
        ASSERT_NE(table[slot], 0u) << slot;
        glBindTexture(GL_TEXTURE_2D, table[slot]);
        texfix::TexLevel level = texfix::ReadBoundTexture(GL_RGB, 3);
        EXPECT_EQ(level.width, 1);
        EXPECT_EQ(level.height, 1);
        EXPECT_EQ(level.pixels, (Bytes{255, 255, 255})) << paths[slot];
    }
}

TEST_F(TextureTableTest, NullPathDoesNothing) {
    TextureTable table(1);
    LoadTexture(table, nullptr, 0);
    // The colour path names a file that was never written, so going on to open it despite the null
    // mask would leave a message in the recorder.
    LoadMaskedTexture(table, nullptr, dir_.File("colour.jpg").c_str(), 0);
    EXPECT_EQ(table[0], 0u);
    EXPECT_TRUE(messages_.Messages().empty());
}

// Opacity depends on the sum of a mask pixel's three channels: up to 511 gives alpha 255, from 512
// on gives 0. The pixels sit on both sides of that edge, with the sum spread differently over the
// channels.
TEST(BuildMaskedPixels, DarkMaskPixelsAreOpaqueUpTo511) {
    RgbImage mask;
    mask.width = 6;
    mask.height = 1;
    mask.rowBytes = 18;
    mask.pixels = {0, 0, 0,  255, 255, 1,  255, 255, 2,  170, 171, 171,  1, 255, 255,  255, 255, 255};
    RgbImage colour = mask;
    // The values run from 0 to 170 without repeating, so a swapped channel or a shifted pixel
    // shows up.
    for (size_t i = 0; i < colour.pixels.size(); ++i) colour.pixels[i] = uint8_t(i * 10);
    const std::vector<uint8_t> rgba = BuildMaskedPixels(mask, colour);
    ASSERT_EQ(rgba.size(), 24u);
    const uint8_t alphas[] = {255, 255, 0, 0, 255, 0};  // sums 0, 511, 512, 512, 511, 765
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rgba[i * 4 + 3], alphas[i]) << "pixel " << i;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(rgba[i * 4 + c], colour.pixels[i * 3 + c]);
    }
}

// The mask alone sets the output size, here 2 x 2 x 4 = 16 bytes. Pixels beyond the end of the
// colour data become white, while their alpha still comes from the mask, which is black and
// therefore opaque.
TEST(BuildMaskedPixels, ColourShorterThanTheMaskReadsNoFurther) {
    RgbImage mask;
    mask.width = 2;
    mask.height = 2;
    mask.rowBytes = 6;
    mask.pixels.assign(12, 0);
    RgbImage red;  // a single pixel
    red.width = red.height = 1;
    red.rowBytes = 3;
    red.pixels = {200, 0, 0};
    const std::vector<uint8_t> rgba = BuildMaskedPixels(mask, red);
    ASSERT_EQ(rgba.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (Bytes{200, 0, 0, 255}));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + i * 4, rgba.begin() + i * 4 + 4),
                  (Bytes{255, 255, 255, 255}))
            << i;
}

TEST_F(TextureTableTest, MaskedTextureTakesColourAndOpacity) {
    // 16 x 16: the mask is black on the left half, white on the right.
    Bytes mask, colour;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The edge at x = 8 falls on the border of JPEG's 8 x 8 blocks, so compression does
            // not blur one half into the other and alpha can be compared exactly.
            const uint8_t m = x < 8 ? 0 : 255;
            mask.insert(mask.end(), {m, m, m});
            colour.insert(colour.end(), {40, 200, 120});
        }
    const std::string maskPath = dir_.File("calk.jpg");
    const std::string colourPath = dir_.File("girl.jpg");
    ASSERT_TRUE(WriteJpeg(maskPath, 16, 16, 3, mask.data(), 95));
    ASSERT_TRUE(WriteJpeg(colourPath, 16, 16, 3, colour.data(), 95));

    TextureTable table(4);
    // Slot 3 is the last one of a table of four.
    LoadMaskedTexture(table, maskPath.c_str(), colourPath.c_str(), 3);
    ASSERT_NE(table[3], 0u);
    glBindTexture(GL_TEXTURE_2D, table[3]);
    texfix::TexLevel level = texfix::ReadBoundTexture(GL_RGBA, 4);
    ASSERT_EQ(level.width, 16);
    ASSERT_EQ(level.height, 16);
    for (int y = 0; y < 16; ++y)
        for (int x : {0, 3, 12, 15}) {
            const uint8_t* p = &level.pixels[(y * 16 + x) * 4];
            // Left pixels sum to about 0 and turn opaque, right ones to about 765 and turn
            // transparent. The colour is expected on both halves, because masking changes alpha
            // only.
            EXPECT_EQ(p[3], x < 8 ? 255 : 0) << x << "," << y;
            EXPECT_NEAR(p[0], 40, 8);
            EXPECT_NEAR(p[1], 200, 8);
            EXPECT_NEAR(p[2], 120, 8);
        }
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    // GL_REPLACE is what SetUp left behind; LoadTexture, by contrast, switches it to GL_MODULATE.
    EXPECT_EQ(env, GL_REPLACE) << "the texture environment is not touched";
    EXPECT_TRUE(messages_.Messages().empty());
}

// Each missing picture of a masked texture is reported; a missing mask
// counts as white (all transparent), a missing colour picture as white.
TEST_F(TextureTableTest, MaskedTextureWithMissingPictures) {
    Bytes black(8 * 8 * 3, 0);
    const std::string maskPath = dir_.File("calk.jpg");
    ASSERT_TRUE(WriteJpeg(maskPath, 8, 8, 3, black.data(), 95));
    const std::string noMask = dir_.File("nomask.jpg");
    const std::string noColour = dir_.File("nocolour.jpg");

    TextureTable table(2);
    LoadMaskedTexture(table, maskPath.c_str(), noColour.c_str(), 0);
    LoadMaskedTexture(table, noMask.c_str(), noColour.c_str(), 1);
    // The first call reports just its colour picture; the second reports the mask before the
    // colour, so the order matters too.
    const std::vector<Message> expected = {{"-=(Status)=-", noColour},
                                           {"-=(Status)=-", noMask},
                                           {"-=(Status)=-", noColour}};
    EXPECT_EQ(messages_.Messages(), expected);

    glBindTexture(GL_TEXTURE_2D, table[0]);
    texfix::TexLevel whiteOpaque = texfix::ReadBoundTexture(GL_RGBA, 4);
    ASSERT_EQ(whiteOpaque.width, 8);
    // Checking every byte covers alpha as well: the black mask gives 255, the missing colour gives
    // white.
    for (size_t i = 0; i < whiteOpaque.pixels.size(); ++i) EXPECT_EQ(whiteOpaque.pixels[i], 255);
    glBindTexture(GL_TEXTURE_2D, table[1]);
    texfix::TexLevel clear = texfix::ReadBoundTexture(GL_RGBA, 4);
    EXPECT_EQ(clear.width, 1);
    // With no mask file the output shrinks to one pixel, whose white mask value sums to 765 and
    // yields alpha 0.
    EXPECT_EQ(clear.pixels, (Bytes{255, 255, 255, 0}));
}

TEST_F(TextureTableTest, EmptyTexturesAreBlackRenderTargets) {
    struct Case {
        int size;
        int slot;
    };
    TextureTable table(20);
    for (const Case c : {Case{512, 1}, Case{256, 16}}) {
        CreateEmptyTexture(table, c.size, c.size, 3, GL_RGB, c.slot);
        ASSERT_NE(table[c.slot], 0u);
        glBindTexture(GL_TEXTURE_2D, table[c.slot]);
        texfix::TexLevel level = texfix::ReadBoundTexture(GL_RGB, 3);
        EXPECT_EQ(level.width, c.size);
        EXPECT_EQ(level.height, c.size);
        EXPECT_EQ(std::count(level.pixels.begin(), level.pixels.end(), 0),
                  static_cast<long>(level.pixels.size()));
        // GL_NEAREST reads no mipmaps, so a texture with level 0 alone is complete and can be
        // sampled.
        EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        GLint internal = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        // 3 is the old component-count form of an RGB internal format; drivers may report it in
        // any of these ways.
        EXPECT_TRUE(internal == 3 || internal == GL_RGB || internal == GL_RGB8) << internal;
    }
    EXPECT_NE(table[1], table[16]);
}

// ---- raw files --------------------------------------------------------------

TEST(LoadRawFile, ReadsUpToTheCount) {
    texfix::TempDir dir("raw");
    texfix::MessageRecorder messages;
    struct Case {
        const char* name;
        size_t fileBytes;
        size_t count;
    };
    const Case cases[] = {
        {"exact", 8, 8},
        {"shorter", 5, 8},  // only its own length; the rest keeps its bytes
        {"longer", 12, 8},
        {"empty", 0, 8},
    };
    for (const Case& c : cases) {
        Bytes file(c.fileBytes);
        for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i + 1);
        const std::string path = dir.Write(c.name, file);
        unsigned char buffer[16];
        // File bytes run from 1 to 12 at most, so 0xAA marks a byte nobody wrote. The buffer is
        // twice the count, which exposes writes past it: for "shorter", bytes 0 to 4 change and 5
        // to 15 must not.
        std::memset(buffer, 0xAA, sizeof buffer);
        LoadRawFile(path.c_str(), c.count, buffer);
        const size_t filled = std::min(c.fileBytes, c.count);
        for (size_t i = 0; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], i < filled ? uint8_t(i + 1) : 0xAA) << c.name << " byte " << i;
    }
    // A file shorter than the count, even an empty one, is not an error.
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(LoadRawFile, MissingOrUnreadableFilesAreReported) {
    texfix::TempDir dir("raw-bad");
    texfix::MessageRecorder messages;
    unsigned char buffer[4] = {9, 9, 9, 9};
    LoadRawFile(dir.File("skin.zub").c_str(), sizeof buffer, buffer);
    // The caller's bytes survive when the file cannot be opened.
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(buffer[3], 9);
    // A directory opens but cannot be read.
    LoadRawFile(dir.File("").c_str(), sizeof buffer, buffer);
    // Failing to open and failing to read share a title but have different texts.
    const std::vector<Message> expected = {
        {"Error", "Zub Error (LoadRawFile) : raw file unfound !"},
        {"Error", "Zub Error (LoadRawFile) : incorrect raw file's data !"}};
    EXPECT_EQ(messages.Messages(), expected);
}

}  // namespace
