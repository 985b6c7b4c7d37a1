// Windows bitmap files for the launcher's pictures (the launcher loads them
// as its resources): uncompressed, bottom-up, with a 40-byte info header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace content {

struct PaletteEntry {
    uint8_t r = 0, g = 0, b = 0;
};

// 8 bits a pixel: one palette index a pixel, rows top first.
std::vector<uint8_t> EncodeBmp8(int width, int height, const std::vector<uint8_t>& indices,
                                const std::array<PaletteEntry, 256>& palette);
// 24 bits a pixel from RGB bytes, rows top first.
std::vector<uint8_t> EncodeBmp24(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace content
