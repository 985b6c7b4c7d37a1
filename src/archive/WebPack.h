// The web data pack: one file holding what the browser build loads, made on
// the host by tools/webpack with the engine's own decoders, so that the
// browser, which has no JPEG decoder, FreeType or GLU tessellator, draws the
// same pixels from the same numbers.
//
// Layout (all integers little-endian, floats as their IEEE-754 bits):
//
//   offset  size  field
//   0       8     magic and version "MLWPACK2"
//   8       4     entry count N (at most kMaxEntries)
//   12      ...   N entry records, each 32 bytes followed by its name:
//                   +0  u32 kind (1 file, 2 picture, 3 glyphs)
//                   +4  u32 name length (files: 1..kMaxNameBytes, others 0)
//                   +8  u64 key (pictures: PictureHash of the JPEG's bytes, others 0)
//                   +16 u64 blob offset from the start of the pack
//                   +24 u64 blob size
//                   +32 name bytes (a relative path with '/' separators)
//   ...           the blobs, in table order, back to back: the first starts
//                 where the table ends and the last ends where the pack ends.
//
// Blobs:
//   file     the file's bytes as they are.
//   picture  u32 width, u32 height, u32 rowBytes (= width * 3), then
//            rowBytes * height bytes of R, G, B rows, top row first, the
//            pixels DecodeJpegFile returns: the top row as it is, every row
//            after it as its byte-wise difference from the row above
//            (stored[i] = pixel[i] - pixel[i - rowBytes], mod 256; PNG's "up"
//            filter). Rows of a photograph are much alike, so the
//            differences are mostly small and the gzip'd download shrinks
//            (the data set's pictures: 9.75 MB deflated as they are, 7.30 MB so).
//            Version 1 stored every row as it is.
//   glyphs   u32 code count (1..256), then for each character code from
//            0: u8 present (0 or 1) and, when present, the OutlineGlyph:
//              6 x f32 metrics (blackBoxX, blackBoxY, originX, originY,
//                       cellIncX, cellIncY)
//              u32 contour count, each: u32 float count (even), floats
//              u32 triangle float count (a multiple of 6), floats
//              u32 side band count, each: u32 float count (a multiple of 4), floats
//
// The reader takes untrusted bytes: every count and size is checked against
// what is left and against the limits below, and any damage (unknown kind,
// gap, overlap, trailing bytes, a picture whose size is not width x height x 3,
// a glyph table with bytes left over) refuses the whole pack with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/OutlineGlyphs.h"

namespace archive {

inline constexpr char kWebPackMagic[8] = {'M', 'L', 'W', 'P', 'A', 'C', 'K', '2'};

enum class WebPackKind : uint32_t { File = 1, Picture = 2, Glyphs = 3 };

// A data file by its path relative to the data folder ("mirel.cfg").
struct WebPackFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// A decoded JPEG, laid out as RgbImage (textures/TextureTable.h) holds it:
// rows top first, rowBytes = width * 3, 3 bytes a pixel (R, G, B).
struct WebPackPicture {
    uint64_t jpegHash = 0;  // PictureHash of the JPEG file's bytes
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    std::vector<uint8_t> pixels;
};

// The outline font's glyph of one character code, or absent when the face
// could not give it (the engine leaves that code's list empty).
struct WebPackGlyph {
    bool present = false;
    OutlineGlyph glyph;
};

struct WebPack {
    std::vector<WebPackFile> files;
    std::vector<WebPackPicture> pictures;
    // By character code (0..254 as the engine builds them); empty: the pack
    // has no glyph table.
    std::vector<WebPackGlyph> glyphs;
};

// Limits for untrusted packs.
inline constexpr uint32_t kWebPackMaxEntries = 1u << 16;
inline constexpr uint32_t kWebPackMaxNameBytes = 1024;
inline constexpr uint32_t kWebPackMaxPictureSide = 1u << 14;
inline constexpr uint64_t kWebPackMaxPictureBytes = uint64_t{1} << 28;  // the JPEG loader's limit
inline constexpr uint32_t kWebPackMaxGlyphCodes = 256;

// FNV-1a, 64 bits (offset basis 0xcbf29ce484222325, prime 0x100000001b3),
// of a JPEG file's bytes: the key its decoded picture is found by.
uint64_t PictureHash(const uint8_t* data, size_t size);

// The pack's bytes: files, then pictures, then the glyph table (when there
// is one), each in the order given. Pictures are filtered as above, the rest
// is written as it is; a picture whose pixels do not fill width x height x 3
// makes a pack the reader refuses.
std::vector<uint8_t> WriteWebPack(const WebPack& pack);
// Reads a whole pack of `size` bytes at `data` into `out` (emptied first),
// undoing the pictures' filter as their pixels are copied out. False with the
// reason in `error` on any damage; `out` is then empty. `data` is only read
// during the call.
bool ReadWebPack(const uint8_t* data, size_t size, WebPack& out, std::string& error);
bool ReadWebPack(const std::vector<uint8_t>& bytes, WebPack& out, std::string& error);

// The entry for a path or a JPEG's hash; null when the pack has none.
const WebPackFile* FindFile(const WebPack& pack, std::string_view path);
const WebPackPicture* FindPicture(const WebPack& pack, uint64_t jpegHash);

// One glyph as the glyph table stores it (without the present byte).
void WriteOutlineGlyph(const OutlineGlyph& glyph, std::vector<uint8_t>& out);
// Reads one glyph from data[pos..size), moving pos past it. False with the
// reason in `error` when it is cut short or malformed.
bool ReadOutlineGlyph(const uint8_t* data, size_t size, size_t& pos, OutlineGlyph& out,
                      std::string& error);

}  // namespace archive
