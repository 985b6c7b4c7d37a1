// The web data pack's format: a small pack written out byte by byte, its
// picture rows stored as differences, damaged packs refused with a reason,
// and glyphs carried bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "archive/WebPack.h"
#include "support/GlyphCompare.h"

namespace {

using archive::WebPack;

// Writes `v` lowest byte first over four bytes already in `out`: 1000 (0x3e8) goes in as e8 03 00
// 00. It never grows the vector, so `at + 4` must not pass its end.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
// The eight-byte form, for keys, offsets and sizes, with the same byte order and the same need for
// room. `v` is 64 bits wide, so the last shift, by 56, is still defined.
void PutU64(std::vector<uint8_t>& out, size_t at, uint64_t v) {
    for (int k = 0; k < 8; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// One file "a.txt" holding "hi" and one 2 x 2 picture under the key
// 0x0123456789abcdef, its second row stored as differences from the first.
const std::vector<uint8_t> kFixture = {
    'M', 'L', 'W', 'P', 'A', 'C', 'K', '2',  // magic
    2, 0, 0, 0,                              // entries
    // entry 0 (at 12): a file
    1, 0, 0, 0,               // kind
    5, 0, 0, 0,               // name length
    0, 0, 0, 0, 0, 0, 0, 0,   // key
    81, 0, 0, 0, 0, 0, 0, 0,  // offset: 12 + 37 + 32
    2, 0, 0, 0, 0, 0, 0, 0,   // size
    'a', '.', 't', 'x', 't',
    // entry 1 (at 49): a picture
    2, 0, 0, 0,
    0, 0, 0, 0,
    0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01,
    83, 0, 0, 0, 0, 0, 0, 0,
    24, 0, 0, 0, 0, 0, 0, 0,
    // blob 0 (at 81)
    'h', 'i',
    // blob 1 (at 83): width, height, row bytes, then the rows
    2, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0,
    0x10, 0x20, 0x30, 0x40, 0x50, 0x60,  // top row as it is
    0x01, 0xff, 0x00, 0xbf, 0xb0, 0x01,  // second row minus the top row, mod 256
};
// The fixture's pixels: the second row's differences added back, some of
// them wrapping past 255 (0x40 + 0xbf, 0x50 + 0xb0) and one below 0 (0xff
// is -1).
const std::vector<uint8_t> kFixturePixels = {
    0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
    0x11, 0x1f, 0x30, 0xff, 0x00, 0x61,
};
// Where fields of the fixture lie.
constexpr size_t kCountAt = 8;
// A record is 32 bytes: kind (4), name length (4), key (8), offset (8) and size (8), with the name
// following it. The file's record starts at 12, so its key is at 12 + 8 = 20 and its name at 12 +
// 32 = 44.
constexpr size_t kFileKindAt = 12;
constexpr size_t kFileKeyAt = 20;
constexpr size_t kFileNameAt = 44;
// The picture's record starts at 49, after the file's 32 bytes and its five-letter name. These
// positions and the literals in the tests below must move together if the fixture changes.
constexpr size_t kPictureOffsetAt = 49 + 16;
constexpr size_t kPictureSizeAt = 49 + 24;
constexpr size_t kPictureBlobAt = 83;

// The pack `kFixture` stands for, with the pixels as plain values, not differences. It serves as
// the writer's input, as a pack to be made faulty, and as old content that a reader has to clear
// away.
WebPack FixturePack() {
    WebPack pack;
    pack.files.push_back({"a.txt", {'h', 'i'}});
    archive::WebPackPicture picture;
    picture.jpegHash = 0x0123456789abcdefull;
    picture.width = 2;
    picture.height = 2;
    picture.rowBytes = 6;
    picture.pixels = kFixturePixels;
    pack.pictures.push_back(picture);
    return pack;
}

TEST(WebPackFormat, ReadsTheHandMadePack) {
    WebPack pack;
    std::string error;
    ASSERT_TRUE(archive::ReadWebPack(kFixture, pack, error)) << error;
    ASSERT_EQ(pack.files.size(), 1u);
    EXPECT_EQ(pack.files[0].path, "a.txt");
    EXPECT_EQ(pack.files[0].bytes, (std::vector<uint8_t>{'h', 'i'}));
    ASSERT_EQ(pack.pictures.size(), 1u);
    // The key's bytes lie in the fixture as ef cd ab ... 01, so finding the picture under this
    // number shows that the key is read lowest byte first.
    const archive::WebPackPicture* picture = archive::FindPicture(pack, 0x0123456789abcdefull);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->rowBytes, 6);
    EXPECT_EQ(picture->pixels, kFixturePixels);
    EXPECT_TRUE(pack.glyphs.empty());
    // Compares addresses: the result points into `pack` itself, so it must not be used after
    // `files` is changed or the pack is gone.
    EXPECT_EQ(archive::FindFile(pack, "a.txt"), &pack.files[0]);
    EXPECT_EQ(archive::FindFile(pack, "b.txt"), nullptr);
    // This key differs from the stored one in its lowest bit alone, so a match on part of the key
    // would show here.
    EXPECT_EQ(archive::FindPicture(pack, 0x0123456789abcdeeull), nullptr);
}

// A stored byte of the top row is that pixel and, through the differences,
// the one below it too; a stored byte of the second row is its pixel alone.
TEST(WebPackFormat, StoredRowsAreAddedToTheRowAbove) {
    // The picture blob opens with width, height and row bytes, four bytes each; the rows start 12
    // bytes in.
    constexpr size_t kPixelsAt = kPictureBlobAt + 12;
    for (size_t k = 0; k < kFixturePixels.size(); ++k) {
        std::vector<uint8_t> bytes = kFixture;
        // Adding 0x80 modulo 256 changes any byte. For k = 7 the stored 0xff becomes 0x7f, and
        // 0x20 above it plus 0x7f gives 0x9f, which is the old pixel 0x1f plus 0x80.
        bytes[kPixelsAt + k] = static_cast<uint8_t>(bytes[kPixelsAt + k] + 0x80);
        WebPack pack;
        std::string error;
        ASSERT_TRUE(archive::ReadWebPack(bytes, pack, error)) << k << ": " << error;
        std::vector<uint8_t> expected = kFixturePixels;
        // The step of 6 is the row length. For k = 1 it changes pixels 1 and 7; for k = 7 it
        // changes 7 alone, as 13 is past the twelve bytes.
        for (size_t at = k; at < expected.size(); at += 6) expected[at] = static_cast<uint8_t>(expected[at] + 0x80);
        EXPECT_EQ(pack.pictures.at(0).pixels, expected) << k;
    }
}

// The reader on bytes that are no vector, as the browser has them: only the
// `size` bytes given are read, whatever follows them.
TEST(WebPackFormat, ReadsFromABufferOfItsOwn) {
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kFixture.size() + 3]);
    std::copy(kFixture.begin(), kFixture.end(), buffer.get());
    // The three spare bytes are not part of the pack. Their value differs from zero, so they can't
    // pass for padding.
    std::fill_n(buffer.get() + kFixture.size(), 3, uint8_t{0xee});
    WebPack pack;
    std::string error;
    ASSERT_TRUE(archive::ReadWebPack(buffer.get(), kFixture.size(), pack, error)) << error;
    ASSERT_EQ(pack.pictures.size(), 1u);
    EXPECT_EQ(pack.pictures[0].pixels, kFixturePixels);
    EXPECT_EQ(pack.files.at(0).bytes, (std::vector<uint8_t>{'h', 'i'}));
    // One byte more takes in the first 0xee. The last blob ends at 83 + 24 = 107, which leaves one
    // of the 108 bytes unclaimed, and the reader has to refuse it.
    EXPECT_FALSE(archive::ReadWebPack(buffer.get(), kFixture.size() + 1, pack, error));
    EXPECT_NE(error.find("after the last blob"), std::string::npos) << error;
    // A null pointer with size 0 must fail on the length, before the magic is looked at through
    // the pointer.
    EXPECT_FALSE(archive::ReadWebPack(nullptr, 0, pack, error));
    EXPECT_NE(error.find("magic"), std::string::npos) << error;
}

// Pictures of one row, one column and several of each, every byte value in
// them, through the writer and back.
TEST(WebPackFormat, PicturesComeBackThroughWriterAndReader) {
    struct Case {
        int width;
        int height;
    };
    const Case cases[] = {{1, 1}, {5, 1}, {1, 7}, {3, 4}, {37, 29}};
    WebPack pack;
    uint64_t key = 1;
    for (const Case& c : cases) {
        archive::WebPackPicture p;
        // The keys run from 1 to 5. They have to differ, since the reader refuses a pack that
        // holds the same picture twice.
        p.jpegHash = key++;
        p.width = c.width;
        p.height = c.height;
        // Rows carry no padding: a width of 5 gives 15 bytes, not 16. The reader refuses any row
        // length other than width x 3.
        p.rowBytes = c.width * 3;
        p.pixels.resize(static_cast<size_t>(p.rowBytes) * c.height);
        // `key` has already moved on, so the seeds come from 2 to 6. They are fixed, which makes a
        // failure repeat with the same pixels.
        uint32_t noise = 0x9e3779b9u * static_cast<uint32_t>(key);
        for (uint8_t& b : p.pixels) {
            // The unsigned arithmetic wraps modulo 2^32 by definition. The byte is taken from the
            // top because the low bits of such a generator repeat after a short cycle.
            noise = noise * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(noise >> 24);
        }
        pack.pictures.push_back(std::move(p));
    }
    const std::vector<uint8_t> bytes = archive::WriteWebPack(pack);
    WebPack read;
    std::string error;
    ASSERT_TRUE(archive::ReadWebPack(bytes, read, error)) << error;
    ASSERT_EQ(read.pictures.size(), pack.pictures.size());
    for (size_t i = 0; i < pack.pictures.size(); ++i) {
        const archive::WebPackPicture& a = pack.pictures[i];
        const archive::WebPackPicture& b = read.pictures[i];
        EXPECT_EQ(b.jpegHash, a.jpegHash) << i;
        EXPECT_EQ(b.width, a.width) << i;
        EXPECT_EQ(b.height, a.height) << i;
        EXPECT_EQ(b.rowBytes, a.rowBytes) << i;
        // Comparing inside EXPECT_TRUE keeps a failure to the picture's number, without printing
        // pixel bytes.
        EXPECT_TRUE(b.pixels == a.pixels) << i;
    }
}

// Writing and reading back can't notice a format change made alike in writer and reader. Comparing
// with bytes fixed by hand does, and it pins the order of entries, the offsets and the row
// differences.
TEST(WebPackFormat, WriterGivesExactlyTheHandMadeBytes) {
    EXPECT_EQ(archive::WriteWebPack(FixturePack()), kFixture);
}

// With no glyphs there is no glyph entry either: the count is 0 and the pack is 12 bytes long.
TEST(WebPackFormat, EmptyPackIsTheHeaderAlone) {
    const std::vector<uint8_t> bytes = archive::WriteWebPack(WebPack{});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'M', 'L', 'W', 'P', 'A', 'C', 'K', '2', 0, 0, 0, 0}));
    // The pack starts out full, so the checks below fail if the reader adds to old content instead
    // of replacing it.
    WebPack pack = FixturePack();
    std::string error;
    ASSERT_TRUE(archive::ReadWebPack(bytes, pack, error)) << error;
    EXPECT_TRUE(pack.files.empty());
    EXPECT_TRUE(pack.pictures.empty());
}

// Each case damages a fresh copy of the fixture and must fail for its own reason, so the fields
// around the damage have to stay consistent enough to reach the check meant.
TEST(WebPackFormat, DamagedPacksAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;  // part of the error expected
    };
    // The fixture is 107 bytes long. A picture size of 25 ends at 83 + 25 = 108, one too far. The
    // wrapping size is 2^64 - 11, and 83 plus that comes round to 72, so a plain `offset + size`
    // comparison would let it through. An offset of 84 also ends at 108, yet the error expected is
    // the misplaced blob, so that check must come before the one on the end. Cuts at 40 and 46
    // fall inside the first record (12 to 44) and its name (44 to 49).
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "magic"},
        {"bad magic", [](auto& b) { b[0] = 'X'; }, "magic"},
        {"the version before", [](auto& b) { b[7] = '1'; }, "magic"},
        {"header cut short", [](auto& b) { b.resize(10); }, "magic"},
        {"table cut in a record", [](auto& b) { b.resize(40); }, "truncated"},
        {"table cut in a name", [](auto& b) { b.resize(46); }, "truncated"},
        {"huge entry count", [](auto& b) { PutU32(b, kCountAt, 0xffffffffu); }, "too many entries"},
        {"count beyond the table", [](auto& b) { PutU32(b, kCountAt, 1000); }, "truncated"},
        {"entry past the end", [](auto& b) { PutU64(b, kPictureSizeAt, 25); }, "past the end"},
        {"entry size wrapping around",
         [](auto& b) { PutU64(b, kPictureSizeAt, ~uint64_t{0} - 10); }, "past the end"},
        {"gap between blobs", [](auto& b) { PutU64(b, kPictureOffsetAt, 84); }, "not where"},
        {"bytes after the last blob", [](auto& b) { b.push_back(0); }, "after the last blob"},
        {"unknown kind", [](auto& b) { PutU32(b, kFileKindAt, 7); }, "unknown kind"},
        {"key on a file", [](auto& b) { b[kFileKeyAt] = 1; }, "keys"},
        {"path climbing out", [](auto& b) { std::memcpy(&b[kFileNameAt], "../ab", 5); }, "climbs out"},
        {"absolute path", [](auto& b) { b[kFileNameAt] = '/'; }, "climbs out"},
        {"picture taller than its pixels", [](auto& b) { PutU32(b, kPictureBlobAt + 4, 3); },
         "width x height x 3"},
        {"picture narrower than its pixels", [](auto& b) {
             // Width and row length change together: 1 x 3 = 3 passes the row length check, and
             // what fails is the total, 1 x 2 x 3 = 6 against 12 stored bytes.
             PutU32(b, kPictureBlobAt, 1);
             PutU32(b, kPictureBlobAt + 8, 3);
         }, "width x height x 3"},
        {"picture rows not width x 3", [](auto& b) { PutU32(b, kPictureBlobAt + 8, 8); }, "row length"},
        {"picture of huge sides", [](auto& b) {
             // 0x40000000 x 3 is exactly 0xc0000000, so the row length agrees with the width and
             // only the limit on the sides is left to refuse it.
             PutU32(b, kPictureBlobAt, 0x40000000u);
             PutU32(b, kPictureBlobAt + 8, 0xc0000000u);
         }, "side"},
        {"picture of no width", [](auto& b) { PutU32(b, kPictureBlobAt, 0); }, "side"},
        {"picture shorter than its header", [](auto& b) {
             // Size and pack are cut together, so the blob still ends where the pack does. What
             // remains wrong is its 8 bytes, fewer than the 12 of a picture's header.
             PutU64(b, kPictureSizeAt, 8);
             b.resize(kPictureBlobAt + 8);
         }, "header"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = kFixture;
        c.damage(bytes);
        // Starting from a full pack shows that a refused read leaves no files or pictures behind,
        // neither old ones nor those read before the fault was met.
        WebPack pack = FixturePack();
        std::string error;
        EXPECT_FALSE(archive::ReadWebPack(bytes, pack, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(pack.files.empty() && pack.pictures.empty()) << c.what;
    }
}

TEST(WebPackFormat, TheSamePathOrPictureTwiceIsRefused) {
    struct Case {
        const char* what;
        std::function<void(WebPack&)> change;
        const char* reason;
    };
    // Pushing back an element of the same vector is allowed by the standard, even when the vector
    // has to grow for it.
    const Case cases[] = {
        {"file twice", [](WebPack& p) { p.files.push_back(p.files[0]); }, "twice"},
        {"picture twice", [](WebPack& p) { p.pictures.push_back(p.pictures[0]); }, "twice"},
    };
    for (const Case& c : cases) {
        WebPack pack = FixturePack();
        c.change(pack);
        WebPack read;
        std::string error;
        // The doubled entry passes through the writer as it is; refusing it is the reader's part.
        EXPECT_FALSE(archive::ReadWebPack(archive::WriteWebPack(pack), read, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

// Published FNV-1a 64 test vectors.
TEST(WebPackFormat, PictureHashIsFnv1a64) {
    // `strlen` leaves out the closing zero, so "a" is hashed as one byte. FNV-1a mixes a byte in
    // before multiplying; the other order gives different values for the same text.
    auto hash = [](const char* s) { return archive::PictureHash(reinterpret_cast<const uint8_t*>(s), std::strlen(s)); };
    EXPECT_EQ(hash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(hash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(hash("foobar"), 0x85944171f73967e8ull);
}

// ---------------------------------------------------------------------------
// Glyphs.

OutlineGlyph OddGlyph() {
    // A NaN with extra bits set below the quiet bit. It is unequal even to itself, so a copy can
    // be checked only by its bits, and a reader that made a fresh NaN would lose 0x12345.
    const float nan = std::bit_cast<float>(0x7fc12345u);
    // The smallest float above zero, which becomes 0 wherever subnormals are flushed.
    const float subnormal = std::bit_cast<float>(0x00000001u);
    OutlineGlyph g;
    g.metrics = {0.5f, 0.71f, -0.0f, nan, std::numeric_limits<float>::infinity(), subnormal};
    // Contours are x, y pairs, so their lengths must be even; 6 and 8 floats also make two
    // different counts for the reader to follow.
    g.contours = {{0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f}, {0.1f, 0.1f, 0.2f, 0.1f, 0.15f, 0.2f, -0.0f, nan}};
    g.triangles = {0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f};
    g.sides = {{{0.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f}}, {{0.5f, 1.0f, subnormal, 1.0f}}};
    return g;
}

TEST(WebPackGlyphs, GlyphComesBackBitForBit) {
    const OutlineGlyph glyph = OddGlyph();
    std::vector<uint8_t> bytes = {0xaa};  // a byte before it: reading starts where asked
    archive::WriteOutlineGlyph(glyph, bytes);
    // metrics, 2 contours (6 and 8 floats), 6 triangle floats, 2 bands (8 and 4 floats)
    EXPECT_EQ(bytes.size(), 1u + 24 + 4 + (4 + 24) + (4 + 32) + (4 + 24) + 4 + (4 + 32) + (4 + 16));
    // `pos` goes in as the start and comes out just behind the glyph. The glyph takes 180 bytes,
    // so it moves from 1 to 181, the size of the buffer.
    size_t pos = 1;
    OutlineGlyph read;
    std::string error;
    ASSERT_TRUE(archive::ReadOutlineGlyph(bytes.data(), bytes.size(), pos, read, error)) << error;
    EXPECT_EQ(pos, bytes.size());
    ExpectSameGlyph(glyph, read, "odd glyph");
}

TEST(WebPackGlyphs, GlyphTableKeepsAbsentCodesThroughAPack) {
    WebPack pack;
    // A glyph's index is its code. Codes 1 and 3 stay absent, one between present codes and one at
    // the end, so neither gap may shift the others or shorten the table.
    pack.glyphs.resize(4);
    pack.glyphs[0].present = true;
    pack.glyphs[0].glyph = OddGlyph();
    pack.glyphs[2].present = true;  // present with nothing to draw, as a space is
    // A value in the metrics tells this empty glyph from a default one: dropping it because it
    // draws nothing would be noticed.
    pack.glyphs[2].glyph.metrics.cellIncX = 0.278f;
    WebPack read;
    std::string error;
    ASSERT_TRUE(archive::ReadWebPack(archive::WriteWebPack(pack), read, error)) << error;
    ASSERT_EQ(read.glyphs.size(), 4u);
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(read.glyphs[c].present, pack.glyphs[c].present) << c;
        // Absent codes are compared too, and must come back holding a default glyph.
        ExpectSameGlyph(pack.glyphs[c].glyph, read.glyphs[c].glyph, "code " + std::to_string(c));
    }
}

TEST(WebPackGlyphs, EveryCutOfAGlyphIsRefused) {
    std::vector<uint8_t> bytes;
    archive::WriteOutlineGlyph(OddGlyph(), bytes);
    // Tries each length from 0 to 179. The rest of the glyph still lies behind `size`, so a reader
    // that ran past it would find good data and succeed, which the first check catches.
    for (size_t size = 0; size < bytes.size(); ++size) {
        size_t pos = 0;
        OutlineGlyph read;
        std::string error;
        EXPECT_FALSE(archive::ReadOutlineGlyph(bytes.data(), size, pos, read, error)) << size;
        EXPECT_FALSE(error.empty()) << size;
        // A failed read must leave the position where it was.
        EXPECT_EQ(pos, 0u) << size;
    }
}

TEST(WebPackGlyphs, MalformedGlyphTablesAreRefused) {
    // A one-code table: code count, present, then the odd glyph.
    WebPack pack;
    pack.glyphs.resize(1);
    pack.glyphs[0].present = true;
    pack.glyphs[0].glyph = OddGlyph();
    const std::vector<uint8_t> good = archive::WriteWebPack(pack);
    // The glyph entry has no name, so its blob starts right after the record, at 44.
    const size_t blob = 12 + 32;            // header and one record
    // Past the code count (4), the presence flag (1) and six metrics (24) lies 73, the contour
    // count; the first contour's float count follows at 77.
    const size_t contours = blob + 4 + 1 + 24;  // the contour count
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;
    };
    // A count of 0x40000000 floats is even, so it passes the check for pairs, but it needs 2^32
    // bytes, which is 0 in 32-bit arithmetic. Clearing the flag makes the code absent, and the 180
    // bytes of its glyph are then left over.
    const Case cases[] = {
        {"no codes", [&](auto& b) { PutU32(b, blob, 0); }, "code count"},
        {"more codes than a font has", [&](auto& b) { PutU32(b, blob, 257); }, "code count"},
        {"a second code promised", [&](auto& b) { PutU32(b, blob, 2); }, "cut short"},
        {"bad presence flag", [&](auto& b) { b[blob + 4] = 2; }, "presence"},
        {"huge contour count", [&](auto& b) { PutU32(b, contours, 0xffffffffu); }, "too large"},
        {"contour of an odd float count", [&](auto& b) { PutU32(b, contours + 4, 5); }, "pairs"},
        {"contour floats beyond the blob", [&](auto& b) { PutU32(b, contours + 4, 0x40000000u); }, "contour"},
        {"absent code with its glyph left behind", [&](auto& b) { b[blob + 4] = 0; }, "bytes after"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        WebPack read;
        std::string error;
        EXPECT_FALSE(archive::ReadWebPack(bytes, read, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
