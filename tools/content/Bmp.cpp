/*
 * Builds complete bitmap files in memory as byte vectors. Each encoder works out its padded row
 * length, has the shared header builder start the vector with the resulting sizes, then appends
 * any palette and the pixel rows. Bytes are only ever appended, so the order of the calls is the
 * file's layout.
 */
#include "content/Bmp.h"

namespace content {

namespace {

// Low byte first, as the format requires; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// File header and info header; `paletteCount` entries follow the headers.
std::vector<uint8_t> Headers(int width, int height, int bits, uint32_t paletteCount, uint32_t imageBytes) {
    std::vector<uint8_t> out;
    // Where the pixels begin: byte 1078 with a 256-entry palette, 54 with none.
    uint32_t offset = 14 + 40 + paletteCount * 4;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));  // positive: rows bottom-up
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, 0);  // no compression
    Put32(out, imageBytes);
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, paletteCount);
    Put32(out, 0);
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeBmp8(int width, int height, const std::vector<uint8_t>& indices,
                                const std::array<PaletteEntry, 256>& palette) {
    // Rows are padded to a multiple of four bytes, so a width of 5 takes 8.
    const uint32_t stride = (static_cast<uint32_t>(width) + 3u) & ~3u;
    std::vector<uint8_t> out = Headers(width, height, 8, 256, stride * static_cast<uint32_t>(height));
    for (const PaletteEntry& e : palette) {
        out.push_back(e.b);
        out.push_back(e.g);
        out.push_back(e.r);
        out.push_back(0);
    }
    // Counts down because the input starts with the top row. The caller must supply width * height
    // indices; nothing checks it.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) out.push_back(indices[static_cast<size_t>(y) * width + x]);
        for (uint32_t p = static_cast<uint32_t>(width); p < stride; ++p) out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> EncodeBmp24(int width, int height, const std::vector<uint8_t>& rgb) {
    // The padding counts bytes, not pixels: 5 pixels make 15 bytes, padded to 16.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3u + 3u) & ~3u;
    std::vector<uint8_t> out = Headers(width, height, 24, 0, stride * static_cast<uint32_t>(height));
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        for (uint32_t p = static_cast<uint32_t>(width) * 3u; p < stride; ++p) out.push_back(0);
    }
    return out;
}

}  // namespace content
