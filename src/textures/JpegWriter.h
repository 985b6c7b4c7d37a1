// JPEG encoding through libjpeg's compressor: the writer of the pictures the
// texture loader reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes width x height pixels (rows top first, `components` bytes a pixel:
// 3 for RGB, 1 for grey) at the given quality (1..100). Deterministic: the
// same pixels always give the same bytes.
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const uint8_t* pixels,
                                int quality = 90);
// Encodes and writes to a file; false when the file cannot be written.
bool WriteJpeg(const std::string& path, int width, int height, int components,
               const uint8_t* pixels, int quality = 90);
