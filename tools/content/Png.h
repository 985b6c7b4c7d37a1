// PNG files for the data set: 8-bit RGBA, rows top-down, one zlib stream at
// its best compression, so the same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace content {

std::vector<uint8_t> EncodePngRgba(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace content
