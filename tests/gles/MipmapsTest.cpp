// The layer's mipmaps against the desktop path itself: libGLU's
// gluBuild2DMipmaps run on the test context, every level read back and
// required to be the same bytes as BuildMipmapLevels gives.
#include "gles/Mipmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GL.h"
#include "support/GLTestContext.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct MipCase {
    const char* name;
    GLenum format;
    GLint internalFormat;
    int width, height, alignment;
};

// Cases where libGLU stays inside its own buffers: with rows aligned to
// more than a byte, it uploads one level (level 0 when it scaled the
// picture, level 1 when not) from its tightly packed buffer with the
// caller's alignment still set, and when that level's rows are not a
// multiple of the alignment, GL reads past the buffer's end (a heap
// over-read the sanitizers stop). The engine uploads at alignment 1; what
// the layer does there is pinned by UnpaddedLevelIsReadAtThePaddedStride.
const MipCase kCases[] = {
    {"RGB 4x4", GL_RGB, GL_RGB, 4, 4, 1},
    {"RGB 8x2", GL_RGB, GL_RGB, 8, 2, 1},
    {"RGB 8x2, rows aligned to 4", GL_RGB, GL_RGB, 8, 2, 4},
    {"RGB 5x3", GL_RGB, GL_RGB, 5, 3, 1},
    {"RGB 5x3, rows aligned to 4", GL_RGB, GL_RGB, 5, 3, 4},
    {"RGB 1x7", GL_RGB, GL_RGB, 1, 7, 1},
    {"RGB 6x6", GL_RGB, GL_RGB, 6, 6, 1},
    {"RGB 6x6, rows aligned to 4", GL_RGB, GL_RGB, 6, 6, 4},
    {"RGB 11x13, rows aligned to 4", GL_RGB, GL_RGB, 11, 13, 4},  // 8x16: shrunk across, stretched down
    {"RGB 24x20", GL_RGB, GL_RGB, 24, 20, 1},                     // 32x16
    {"RGB 5x4", GL_RGB, GL_RGB, 5, 4, 1},                         // scaled across only
    {"RGB 4x5", GL_RGB, GL_RGB, 4, 5, 1},                         // scaled down only
    {"RGB 1x1", GL_RGB, GL_RGB, 1, 1, 4},
    {"RGBA 4x4", GL_RGBA, GL_RGBA, 4, 4, 4},
    {"RGBA 5x3", GL_RGBA, GL_RGBA, 5, 3, 4},
    {"RGBA 6x6", GL_RGBA, GL_RGBA, 6, 6, 4},
    {"RGBA 7x1", GL_RGBA, GL_RGBA, 7, 1, 4},
    {"RGBA 3x3", GL_RGBA, GL_RGBA, 3, 3, 1},
    {"LUMINANCE 8x2", GL_LUMINANCE, GL_LUMINANCE, 8, 2, 1},
    {"LUMINANCE 5x3, rows aligned to 4", GL_LUMINANCE, GL_LUMINANCE, 5, 3, 4},
    {"LUMINANCE 6x6, rows aligned to 4", GL_LUMINANCE, GL_LUMINANCE, 6, 6, 4},
    {"LUMINANCE_ALPHA 3x5, rows aligned to 4", GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, 3, 5, 4},
    {"ALPHA 12x3, rows aligned to 2", GL_ALPHA, GL_ALPHA, 12, 3, 2},
};

int ComponentsOf(GLenum format) {
    switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

int RowBytes(int width, int components, int alignment) {
    return (width * components + alignment - 1) / alignment * alignment;
}

// A picture of hashed bytes (every rounding of the filters gets its turn),
// its rows padded to the alignment with a byte no pixel should pick up.
Bytes Picture(int width, int height, int components, int alignment) {
    const int rowBytes = RowBytes(width, components, alignment);
    Bytes pixels(static_cast<size_t>(rowBytes) * height, 0xEE);
    uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(width * 131 + height * 7 + components);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * components; ++i) {
            state = state * 1664525u + 1013904223u;
            pixels[static_cast<size_t>(y) * rowBytes + i] = static_cast<uint8_t>(state >> 24);
        }
    return pixels;
}

// Builds the case's mipmaps with libGLU into a new texture, reads every
// level back and compares it with ours. Puts back the texture binding and
// the pixel-store alignments it changes.
void ExpectLibGLUsLevels(const MipCase& c, const Bytes& pixels, int maxTextureSize) {
    const std::vector<gles::MipmapLevel> ours =
        gles::BuildMipmapLevels(c.format, c.width, c.height, pixels.data(), c.alignment, maxTextureSize);
    ASSERT_FALSE(ours.empty()) << c.name;

    GLint boundTexture = 0, unpackAlignment = 4, packAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
    const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, c.internalFormat, c.width, c.height, c.format,
                                          GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    EXPECT_EQ(built, 0) << c.name;
    // Levels past log2 of the largest texture are not even asked about (GL
    // would answer GL_INVALID_VALUE).
    size_t legalLevels = 1;
    while ((1 << legalLevels) <= maxTextureSize) ++legalLevels;
    size_t level = 0;
    for (; level < legalLevels; ++level) {
        GLint width = 0, height = 0;
        const GLint l = static_cast<GLint>(level);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_HEIGHT, &height);
        if (width == 0) break;
        const std::string where = std::string(c.name) + ", level " + std::to_string(level);
        if (level >= ours.size() || width != ours[level].width || height != ours[level].height) {
            ADD_FAILURE() << where << " is " << width << "x" << height << ", ours "
                          << (level < ours.size() ? std::to_string(ours[level].width) + "x" +
                                                        std::to_string(ours[level].height)
                                                  : std::string("missing"));
            break;
        }
        Bytes theirs(ours[level].pixels.size());
        glGetTexImage(GL_TEXTURE_2D, l, c.format, GL_UNSIGNED_BYTE, theirs.data());
        for (size_t i = 0; i < theirs.size(); ++i)
            if (theirs[i] != ours[level].pixels[i]) {
                ADD_FAILURE() << where << ", byte " << i << " of " << theirs.size() << ": libGLU "
                              << int(theirs[i]) << ", ours " << int(ours[level].pixels[i]);
                break;
            }
    }
    EXPECT_EQ(level, ours.size()) << c.name << ": the number of levels";

    glDeleteTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
}

GLint MaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

}  // namespace

TEST(Mipmaps, LevelsAreLibGLUs) {
    ASSERT_TRUE(EnsureGLTestContext());
    for (const MipCase& c : kCases) {
        const Bytes pixels = Picture(c.width, c.height, ComponentsOf(c.format), c.alignment);
        ExpectLibGLUsLevels(c, pixels, MaxTextureSize());
    }
}

TEST(Mipmaps, UnpaddedLevelIsReadAtThePaddedStride) {
    // A 4x4 RGB picture with rows aligned to 4: libGLU's level 1 (2x2, rows
    // of 6 bytes) is read by GL as rows of 8, so its second row starts two
    // bytes late, and its last bytes come from past the end of libGLU's
    // buffer (0 here). libGLU's own run of this case reads out of bounds, so
    // it is not compared under the sanitizers.
    const Bytes pixels = Picture(4, 4, 3, 4);
    const auto levels = gles::BuildMipmapLevels(GL_RGB, 4, 4, pixels.data(), 4, 16384);
    const auto tight = gles::BuildMipmapLevels(GL_RGB, 4, 4, pixels.data(), 1, 16384);
    ASSERT_EQ(levels.size(), 3u);
    ASSERT_EQ(tight.size(), 3u);
    EXPECT_EQ(levels[0].pixels, tight[0].pixels);  // the same picture
    const Bytes& skewed = levels[1].pixels;
    const Bytes& right = tight[1].pixels;
    ASSERT_EQ(skewed.size(), 12u);
    EXPECT_EQ(Bytes(skewed.begin(), skewed.begin() + 6), Bytes(right.begin(), right.begin() + 6));
    EXPECT_EQ(Bytes(skewed.begin() + 6, skewed.begin() + 10), Bytes(right.begin() + 8, right.end()));
    EXPECT_EQ(levels[2].pixels, tight[2].pixels);  // libGLU halves its own, unskewed level 1
}

TEST(Mipmaps, PictureWiderThanTheLargestTexture) {
    // More than four times the largest texture across: closestFit halves
    // both sides twice (width 4 x max, height 16 -> max x 4), and the box
    // filter then covers several rows per pixel, where libGLU's first and
    // last column slide right row by row.
    ASSERT_TRUE(EnsureGLTestContext());
    const int maxSize = MaxTextureSize();
    const MipCase wide{"LUMINANCE, wider than the largest texture", GL_LUMINANCE, GL_LUMINANCE,
                       4 * maxSize + maxSize / 4, 12, 1};
    const Bytes pixels = Picture(wide.width, wide.height, 1, 1);
    const auto levels =
        gles::BuildMipmapLevels(wide.format, wide.width, wide.height, pixels.data(), 1, maxSize);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels[0].width, maxSize);
    EXPECT_EQ(levels[0].height, 4);
    ExpectLibGLUsLevels(wide, pixels, maxSize);
}

TEST(Mipmaps, HalvedToFitIsTheNextLevel) {
    // A power-of-two picture twice the largest texture: its first level is
    // the 2x2 average of it, the second level of the unlimited build.
    const Bytes pixels = Picture(64, 16, 4, 4);
    const auto unlimited = gles::BuildMipmapLevels(GL_RGBA, 64, 16, pixels.data(), 4, 16384);
    const auto limited = gles::BuildMipmapLevels(GL_RGBA, 64, 16, pixels.data(), 4, 32);
    ASSERT_EQ(unlimited.size(), 7u);
    ASSERT_EQ(limited.size(), 6u);
    for (size_t i = 0; i < limited.size(); ++i) {
        EXPECT_EQ(limited[i].width, unlimited[i + 1].width) << i;
        EXPECT_EQ(limited[i].height, unlimited[i + 1].height) << i;
        EXPECT_EQ(limited[i].pixels, unlimited[i + 1].pixels) << i;
    }
}

TEST(Mipmaps, InvalidInputGivesNoLevels) {
    const Bytes pixels(64, 0x80);
    EXPECT_TRUE(gles::BuildMipmapLevels(GL_RGB, 0, 4, pixels.data(), 4, 16384).empty());
    EXPECT_TRUE(gles::BuildMipmapLevels(GL_RGB, 4, -1, pixels.data(), 4, 16384).empty());
    EXPECT_TRUE(gles::BuildMipmapLevels(GL_RGB, 4, 4, nullptr, 4, 16384).empty());
    EXPECT_TRUE(gles::BuildMipmapLevels(GL_COLOR_INDEX, 4, 4, pixels.data(), 4, 16384).empty());
    EXPECT_TRUE(gles::BuildMipmapLevels(GL_RGB, 4, 4, pixels.data(), 3, 16384).empty());
    const auto one = gles::BuildMipmapLevels(GL_LUMINANCE, 1, 1, pixels.data(), 4, 16384);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].pixels, Bytes{0x80});
}
