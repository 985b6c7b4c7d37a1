// Shared helpers of the texture tests: picture files on disk, hand-made JPEG
// bytes, the messages the loaders report and texture read-back.
#pragma once

#include <cstdint>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/GL.h"
#include "support/TestFiles.h"

namespace texfix {

using Bytes = std::vector<uint8_t>;

// A 1 x 1 grey baseline JPEG written byte by byte: quantisation table of
// ones, one-code Huffman tables, a single block whose DC difference is 0 and
// whose AC part is an immediate end-of-block. Decodes to grey 128.
inline Bytes TinyGreyJpeg() {
    Bytes b = {0xFF, 0xD8,                     // SOI
               0xFF, 0xDB, 0x00, 0x43, 0x00};  // DQT, table 0, 8-bit
    b.insert(b.end(), 64, 0x01);
    const Bytes frame = {0xFF, 0xC0, 0x00, 0x0B, 0x08,  // SOF0, 8-bit samples
                         0x00, 0x01, 0x00, 0x01,        // height 1, width 1
                         0x01, 0x01, 0x11, 0x00};       // component 1, 1x1, table 0
    b.insert(b.end(), frame.begin(), frame.end());
    for (uint8_t tableClass : {0x00, 0x10}) {  // DC table 0, then AC table 0
        const Bytes dht = {0xFF, 0xC4, 0x00, 0x14, tableClass, 0x01};  // one code of length 1
        b.insert(b.end(), dht.begin(), dht.end());
        b.insert(b.end(), 15, 0x00);
        b.push_back(0x00);  // its symbol: DC category 0 / AC end-of-block
    }
    const Bytes scan = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,  // SOS
                        0x3F,         // bits 0 (DC) 0 (EOB), padded with ones
                        0xFF, 0xD9};  // EOI
    b.insert(b.end(), scan.begin(), scan.end());
    return b;
}

using testsupport::MessageRecorder;
using testsupport::TempDir;

// Level 0 of the bound 2D texture, tightly packed.
struct TexLevel {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
TexLevel ReadBoundTexture(GLenum format, int components);

}  // namespace texfix
