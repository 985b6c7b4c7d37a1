// libGLU 9.0's src/libutil/mipmap.c for GL_UNSIGNED_BYTE pictures, step by
// step: gluBuild2DMipmaps -> closestFit -> gluBuild2DMipmapLevelsCore, whose
// first level is the caller's picture or its box-filtered scaling
// (scale_internal_ubyte) and whose further levels are 2x2 averages
// (halveImage_ubyte, halve1Dimage_ubyte). The float arithmetic and the
// roundings are libGLU's, and so are its slips (see ReadAsGLDoes, and in
// ScaleBox the row clamp and the first/last column loop): the desktop path
// uploads what libGLU computes, slips and all.
#include "gles/Mipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace gles {
namespace {

using Bytes = std::vector<uint8_t>;

int ComponentsOf(GLenum format) {
    switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_LUMINANCE:
    case GL_ALPHA: return 1;
    default: return 0;
    }
}

// libGLU's nearestPower: the power of two nearest to value, where a value
// from 1.5 times a power of two up goes to the next power (3 -> 4, 5 -> 4,
// 6 -> 8, 11 -> 8, 12 -> 16).
int NearestPower(unsigned value) {
    int i = 1;
    for (;;) {
        if (value == 1) return i;
        if (value == 3) return i * 4;
        value >>= 1;
        i *= 2;
    }
}

int Log2(int powerOfTwo) {
    int log = 0;
    while ((1 << log) < powerOfTwo) ++log;
    return log;
}

int RowBytes(int width, int components, int alignment) {
    const int bytes = width * components;
    const int padding = bytes % alignment;
    return padding ? bytes + alignment - padding : bytes;
}

// A picture as libGLU walks it: its bytes and the distance between rows.
// Reading past its end gives 0 where libGLU would read whatever follows.
struct Picture {
    const Bytes& bytes;
    int width, height, rowBytes;
    int operator[](size_t offset) const { return offset < bytes.size() ? bytes[offset] : 0; }
};

// halveImage_ubyte: each output pixel the rounded mean of a 2x2 block; and
// for a single row or column, halve1Dimage_ubyte: the mean of two pixels,
// truncated (no rounding term there).
Bytes Halve(const Picture& in, int components) {
    const int g = components, ysize = in.rowBytes;
    const int newWidth = std::max(in.width / 2, 1), newHeight = std::max(in.height / 2, 1);
    Bytes out;
    out.reserve(static_cast<size_t>(newWidth) * newHeight * g);
    if (in.height == 1) {
        for (int j = 0; j < in.width / 2; ++j)
            for (int k = 0; k < g; ++k) {
                const size_t t = static_cast<size_t>(2 * j) * g + k;
                out.push_back(static_cast<uint8_t>((in[t] + in[t + g]) / 2));
            }
    } else if (in.width == 1) {
        for (int i = 0; i < in.height / 2; ++i)
            for (int k = 0; k < g; ++k) {
                const size_t t = static_cast<size_t>(2 * i) * ysize + k;
                out.push_back(static_cast<uint8_t>((in[t] + in[t + ysize]) / 2));
            }
    } else {
        for (int i = 0; i < newHeight; ++i)
            for (int j = 0; j < newWidth; ++j)
                for (int k = 0; k < g; ++k) {
                    const size_t t = static_cast<size_t>(2 * i) * ysize + static_cast<size_t>(2 * j) * g + k;
                    out.push_back(static_cast<uint8_t>(
                        (in[t] + in[t + g] + in[t + ysize] + in[t + ysize + g] + 2) / 4));
                }
    }
    return out;
}

// scale_internal_ubyte: a box filter in float. Each output pixel covers
// convx x convy input pixels; its edges, kept as an integer pixel index and
// a float fraction, step along by convx (convy). Border pixels count by the
// fraction of them the box covers, inner pixels fully, and the sum is
// divided by the box's area and truncated.
Bytes ScaleBox(const Picture& in, int components, int widthOut, int heightOut) {
    if (in.width == widthOut * 2 && in.height == heightOut * 2) return Halve(in, components);
    const int g = components, ysize = in.rowBytes;
    const float convy = static_cast<float>(in.height) / heightOut;
    const float convx = static_cast<float>(in.width) / widthOut;
    const int convy_int = static_cast<int>(std::floor(static_cast<double>(convy)));
    const float convy_float = convy - convy_int;
    const int convx_int = static_cast<int>(std::floor(static_cast<double>(convx)));
    const float convx_float = convx - convx_int;
    const float area = convx * convy;

    Bytes out(static_cast<size_t>(widthOut) * heightOut * g);
    int lowy_int = 0, highy_int = convy_int;
    float lowy_float = 0, highy_float = convy_float;
    for (int i = 0; i < heightOut; ++i) {
        // libGLU's clamp, for rows only. When the height is not scaled
        // (convy 1) it empties the last row's box: that row comes out 0, and
        // so does all of a one-row picture scaled across.
        if (highy_int >= in.height) highy_int = in.height - 1;
        int lowx_int = 0, highx_int = convx_int;
        float lowx_float = 0, highx_float = convx_float;
        for (int j = 0; j < widthOut; ++j) {
            float totals[4] = {0, 0, 0, 0};
            // Adds the pixel at byte offset `at`, weighted.
            auto add = [&](size_t at, float weight) {
                for (int k = 0; k < g; ++k) totals[k] += in[at + k] * weight;
            };
            const size_t xindex = static_cast<size_t>(lowx_int) * g;
            if (highy_int > lowy_int && highx_int > lowx_int) {
                // The first row of the box, then its last row.
                float y_percent = 1 - lowy_float;
                size_t temp = xindex + static_cast<size_t>(lowy_int) * ysize;
                add(temp, y_percent * (1 - lowx_float));
                size_t left = temp;
                for (int l = lowx_int + 1; l < highx_int; ++l) add(temp += g, y_percent);
                size_t right = temp += g;
                add(temp, y_percent * highx_float);

                y_percent = highy_float;
                temp = xindex + static_cast<size_t>(highy_int) * ysize;
                add(temp, y_percent * (1 - lowx_float));
                for (int l = lowx_int + 1; l < highx_int; ++l) add(temp += g, y_percent);
                add(temp += g, y_percent * highx_float);

                // The first and last column between them. libGLU steps its
                // column pointers on by a pixel as it reads each pixel and
                // then on by a row, so from the second row on they slide one
                // pixel to the right each row. Its boxes span more than three
                // rows only when the picture is halved at least twice over,
                // to fit maxTextureSize.
                for (int m = lowy_int + 1; m < highy_int; ++m) {
                    left += ysize;
                    right += ysize;
                    for (int k = 0; k < g; ++k, ++left, ++right)
                        totals[k] += in[left] * (1 - lowx_float) + in[right] * highx_float;
                }
            } else if (highy_int > lowy_int) {  // a box within one column
                const float x_percent = highx_float - lowx_float;
                size_t temp = xindex + static_cast<size_t>(lowy_int) * ysize;
                add(temp, (1 - lowy_float) * x_percent);
                for (int m = lowy_int + 1; m < highy_int; ++m) add(temp += ysize, x_percent);
                add(temp += ysize, x_percent * highy_float);
            } else if (highx_int > lowx_int) {  // a box within one row
                const float y_percent = highy_float - lowy_float;
                size_t temp = xindex + static_cast<size_t>(lowy_int) * ysize;
                add(temp, (1 - lowx_float) * y_percent);
                for (int l = lowx_int + 1; l < highx_int; ++l) add(temp += g, y_percent);
                add(temp += g, y_percent * highx_float);
            } else {  // a box within one pixel
                add(xindex + static_cast<size_t>(lowy_int) * ysize,
                    (highy_float - lowy_float) * (highx_float - lowx_float));
            }
            // The pixels inside the box's border, added whole (x * 1.0f is
            // exactly libGLU's plain x).
            size_t temp0 = xindex + g + static_cast<size_t>(lowy_int + 1) * ysize;
            for (int m = lowy_int + 1; m < highy_int; ++m, temp0 += ysize) {
                size_t temp = temp0;
                for (int l = lowx_int + 1; l < highx_int; ++l, temp += g) add(temp, 1);
            }

            const size_t outIndex = (static_cast<size_t>(i) * widthOut + j) * g;
            for (int k = 0; k < g; ++k) out[outIndex + k] = static_cast<uint8_t>(totals[k] / area);

            lowx_int = highx_int;
            lowx_float = highx_float;
            highx_int += convx_int;
            highx_float += convx_float;
            if (highx_float > 1) {
                highx_float = static_cast<float>(highx_float - 1.0);
                highx_int++;
            }
        }
        lowy_int = highy_int;
        lowy_float = highy_float;
        highy_int += convy_int;
        highy_float += convy_float;
        if (highy_float > 1) {
            highy_float = static_cast<float>(highy_float - 1.0);
            highy_int++;
        }
    }
    return out;
}

// What GL stores from a tightly packed picture libGLU hands it while the
// caller's GL_UNPACK_ALIGNMENT is still set: libGLU pads the rows of the
// levels it halves, but not those of its first own level (level 0 when it
// scaled the picture, level 1 when it did not). With rows that are not a
// multiple of the alignment, GL reads them at the padded stride: the rows
// come out shifted, and the last ones run past the end of libGLU's buffer
// (heap bytes libGLU never wrote; 0 here).
MipmapLevel ReadAsGLDoes(const Bytes& tight, int width, int height, int components, int alignment) {
    const size_t rowBytes = static_cast<size_t>(width) * components;
    const size_t stride = RowBytes(width, components, alignment);
    MipmapLevel level{width, height, Bytes(rowBytes * height)};
    for (size_t r = 0; r < static_cast<size_t>(height); ++r)
        for (size_t k = 0; k < rowBytes; ++k) {
            const size_t from = r * stride + k;
            level.pixels[r * rowBytes + k] = from < tight.size() ? tight[from] : 0;
        }
    return level;
}

}  // namespace

std::vector<MipmapLevel> BuildMipmapLevels(GLenum format, int width, int height, const uint8_t* pixels,
                                           int unpackAlignment, int maxTextureSize) {
    const int g = ComponentsOf(format);
    const bool alignmentValid = unpackAlignment == 1 || unpackAlignment == 2 || unpackAlignment == 4 ||
                                unpackAlignment == 8;
    if (g == 0 || width < 1 || height < 1 || !pixels || !alignmentValid || maxTextureSize < 1) return {};

    // closestFit: the nearest powers of two, both halved while either side
    // is too large. (libGLU asks a proxy texture whether level 1 and its
    // mipmaps fit; on Mesa that fails exactly when a side of level 0 would
    // exceed the largest texture.)
    int newWidth = NearestPower(width), newHeight = NearestPower(height);
    while (newWidth > maxTextureSize || newHeight > maxTextureSize) {
        newWidth = std::max(newWidth / 2, 1);
        newHeight = std::max(newHeight / 2, 1);
    }
    const int lastLevel = std::max(Log2(newWidth), Log2(newHeight));

    // The caller's picture, its rows padded to the unpack alignment.
    const int rowBytes = RowBytes(width, g, unpackAlignment);
    const size_t sourceBytes = static_cast<size_t>(height - 1) * rowBytes + static_cast<size_t>(width) * g;
    const Bytes source(pixels, pixels + sourceBytes);
    const Picture user{source, width, height, rowBytes};

    std::vector<MipmapLevel> levels;
    Bytes current;
    int w, h;
    if (width == newWidth && height == newHeight) {
        // Level 0 is the caller's picture as it is.
        MipmapLevel level0{width, height, {}};
        for (int r = 0; r < height; ++r) {
            const auto row = source.begin() + static_cast<std::ptrdiff_t>(r) * rowBytes;
            level0.pixels.insert(level0.pixels.end(), row, row + width * g);
        }
        levels.push_back(std::move(level0));
        if (lastLevel == 0) return levels;
        current = Halve(user, g);
        w = std::max(width / 2, 1);
        h = std::max(height / 2, 1);
    } else {
        current = ScaleBox(user, g, newWidth, newHeight);
        w = newWidth;
        h = newHeight;
    }
    levels.push_back(ReadAsGLDoes(current, w, h, g, unpackAlignment));

    while (static_cast<int>(levels.size()) <= lastLevel) {
        current = Halve(Picture{current, w, h, w * g}, g);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        levels.push_back(MipmapLevel{w, h, current});
    }
    return levels;
}

}  // namespace gles
