// Compressed entries: RAR 1.5 and RAR 2.0 streams, hand-built from the
// format's description (bit strings annotated below) and a real RAR 2.0
// archive from a public test suite.
#include <gtest/gtest.h>

#include "archive/Crc32.h"
#include "archive/RarArchive.h"
#include "archive/RarCipher.h"
#include "archive/RarTestUtil.h"

using archive::RarArchive;
using archive::RarEntry;
using rartest::Bits;
using rartest::Bytes;
using rartest::FileSpec;
using rartest::FromHex;
using rartest::FromString;
using rartest::NewArchive;

namespace {

// RAR 1.5, traced by hand from the initial adaptive tables:
//   0010011    flag byte: position 8 of the flag table = 11111000
//   11100101.. five literals A..E: positions 65..69 under the second
//              literal code (8-bit codes 224 + position - 60)
//   101        short match, selector 1 = length 3
//   000110     distance position 4 -> distance 5
const char* kRar15Short = "0010011 11100101 11100110 11100111 11101000 11101001 101 000110";
//   001000     flag byte: position 6 = 11111010 (5 literals, then 0 1)
//   ...        the same five literals
//   1          long match, raw length 0 (-> 3, +8 for a near distance)
//   0000 0000101  distance position 0, low seven bits 5
const char* kRar15Long = "001000 11100101 11100110 11100111 11101000 11101001 1 0000 0000101";
// A solid follow-up of kRar15Short: the flag table has moved 00000000 to
// position 8, and selector 9 (1100) repeats the last match (length 3,
// distance 5) over the previous entry's window.
const char* kRar15SolidNext = "0010011 1100";

FileSpec Compressed(const std::string& name, uint8_t version, const Bytes& plain, const Bytes& packed,
                    uint16_t flags = 0x8000) {
    return {.name = name, .flags = flags, .version = version, .method = 0x33, .plain = plain, .packed = packed};
}

Bytes Unpack(const Bytes& archiveBytes, const std::string& name, const std::string& password = "") {
    RarArchive rar;
    EXPECT_TRUE(rar.OpenBytes(archiveBytes));
    const RarEntry* e = rar.Find(name);
    if (!e) return {};
    std::string why;
    auto data = rar.Extract(*e, password, &why);
    EXPECT_TRUE(data) << name << ": " << why;
    return data ? *data : Bytes{};
}

TEST(Rar15Decoder, LiteralsAndMatches) {
    struct Case {
        const char* bits;
        const char* expected;
    } cases[] = {
        {kRar15Short, "ABCDEABC"},
        {kRar15Long, "ABCDEABCDEABCDEA"},
    };
    for (const Case& c : cases) {
        Bytes plain = FromString(c.expected);
        EXPECT_EQ(Unpack(NewArchive().File(Compressed("f", 15, plain, Bits(c.bits))).Build(), "f"), plain);
        // Unpack version 1.3 entries go through the same decoder.
        EXPECT_EQ(Unpack(NewArchive().File(Compressed("f", 13, plain, Bits(c.bits))).Build(), "f"), plain);
    }
}

TEST(Rar15Decoder, OldFormatArchiveWithTheRar13Cipher) {
    Bytes plain = FromString("ABCDEABC");
    Bytes packed = Bits(kRar15Short);
    Bytes cipher = packed;
    archive::Rar13Cipher("key").Encrypt(cipher.data(), cipher.size());
    Bytes bytes = rartest::OldArchive({
        {.name = "PLAIN", .method = 3, .plain = plain, .packed = packed},
        {.name = "LOCKED", .flags = 0x04, .method = 3, .plain = plain, .packed = cipher},
    });
    EXPECT_EQ(Unpack(bytes, "plain"), plain);
    EXPECT_EQ(Unpack(bytes, "locked", "key"), plain);
}

TEST(Rar15Decoder, EncryptedStreamIsDecryptedBeforeDecoding) {
    Bytes plain = FromString("ABCDEABCDEABCDEA");
    Bytes cipher = Bits(kRar15Long);
    archive::Rar15Cipher("Secret12").Apply(cipher.data(), cipher.size());
    Bytes bytes = NewArchive().File(Compressed("f", 15, plain, cipher, 0x8004)).Build();
    EXPECT_EQ(Unpack(bytes, "f", "Secret12"), plain);
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(bytes));
    EXPECT_FALSE(rar.Extract(rar.Entries()[0], "secret12"));
}

TEST(Rar15Decoder, SolidEntriesContinueTheStream) {
    Bytes first = FromString("ABCDEABC");
    Bytes second = FromString("DEA");
    Bytes bytes = NewArchive(0x08)
                      .File(Compressed("first", 15, first, Bits(kRar15Short)))
                      .File({.name = "dir", .flags = 0x80E0, .attributes = 0x10})
                      .File(Compressed("second", 15, second, Bits(kRar15SolidNext), 0x8010))
                      .Build();
    // Asked for directly, the entry before is unpacked first.
    EXPECT_EQ(Unpack(bytes, "second"), second);
    // In archive order the stream just continues.
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(bytes));
    EXPECT_EQ(*rar.Extract(rar.Entries()[0], ""), first);
    EXPECT_EQ(*rar.Extract(rar.Entries()[2], ""), second);
    EXPECT_EQ(*rar.Extract(rar.Entries()[2], ""), second);  // again, from the start
    // Without the solid flag the same bits do not decode to that data.
    RarArchive lone;
    ASSERT_TRUE(lone.OpenBytes(NewArchive().File(Compressed("second", 15, second, Bits(kRar15SolidNext))).Build()));
    EXPECT_FALSE(lone.Extract(lone.Entries()[0], ""));
}

// RAR 2.0 LZ block with hand-made tables:
//   0 0                          LZ block, fresh tables
//   19 x 4 bits                  level code: symbols 1, 2, 17, 18 of length 2
//   main table (298 lengths)     65, 66, 261, 270 -> length 2; zero runs
//   distance table (48)          symbol 3 -> length 1
//   repeat-length table (28)     all zero
// then: A B A B, match 270 (length 3) at distance slot 3 (distance 4),
// short match 261 with 2 extra bits 01 (distance 2, length 2).
const char* kRar20Tables =
    "0 0  0000 0010 0010 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0010 0010"
    // main: 65 zeros, 2, 2, 194 zeros, 2, 8 zeros, 2, 27 zeros
    " 11 0110110  01 01  11 1111111  11 0101101  01  10 101  01  11 0010000"
    // distance: 3 zeros, 1, 44 zeros
    " 10 000  00  11 0100001"
    // repeat lengths: 28 zeros
    " 11 0010001";
const char* kRar20Data = " 00 01 00 01  11 0  10 01";
const char* kRar20SolidNext = "11 0";

TEST(Rar20Decoder, HandMadeLzBlock) {
    Bytes plain = FromString("ABABABABA");
    std::string bits = std::string(kRar20Tables) + kRar20Data;
    EXPECT_EQ(Unpack(NewArchive().File(Compressed("f", 20, plain, Bits(bits))).Build(), "f"), plain);
}

TEST(Rar20Decoder, SolidEntryKeepsTablesAndWindow) {
    Bytes first = FromString("ABABABABA");
    Bytes second = FromString("BAB");
    Bytes bytes = NewArchive(0x08)
                      .File(Compressed("a", 20, first, Bits(std::string(kRar20Tables) + kRar20Data)))
                      .File(Compressed("b", 20, second, Bits(kRar20SolidNext), 0x8010))
                      .Build();
    EXPECT_EQ(Unpack(bytes, "b"), second);
}

TEST(Rar20Decoder, EncryptedCompressedEntry) {
    Bytes plain = FromString("ABABABABA");
    Bytes cipher = Bits(std::string(kRar20Tables) + kRar20Data);
    cipher.resize((cipher.size() + 15) / 16 * 16, 0);
    archive::Rar20Cipher("Secret12").Encrypt(cipher.data(), cipher.size());
    Bytes bytes = NewArchive().File(Compressed("f", 20, plain, cipher, 0x8004)).Build();
    EXPECT_EQ(Unpack(bytes, "f", "Secret12"), plain);
}

// Multimedia blocks: one or two channels, deltas coded with the symbols
// 0, 1, 255 (and 256) at length 2. The expected bytes come from a model of
// the predictor written from the format's description; 42 bytes on one
// channel pass the first weight adaptation (every 32 bytes).
TEST(Rar20Decoder, AudioBlocks) {
    struct Case {
        const char* packed;
        const char* expected;
    } cases[] = {
        {"800100000000000000013ffa058429152064a140952106",
         "fffefffffefefeff00fffffefdfcfcfdfdfdfcfdfcfcfdfefefdfcfcfcfcfdfcfbfafafbfbfafafaf9fa"},
        {"900100000000000000013ffa03ffa058429152064a1409521060",
         "ffff00ffffffff0000ff00fefffdfffefffefefffdfffe00fefffdfffdfffefefdfdfdfefdfdfdfdfcfe"},
    };
    for (const Case& c : cases) {
        Bytes plain = FromHex(c.expected);
        EXPECT_EQ(Unpack(NewArchive().File(Compressed("wav", 20, plain, FromHex(c.packed))).Build(), "wav"), plain);
    }
}

// Real archives made by RAR 2.0 (libarchive's test suite).
TEST(Rar20Decoder, PublicTestArchives) {
    struct Case {
        const char* file;
        const char* entry;
        uint64_t size;
    } cases[] = {
        {"rar20_lz.rar.uu", "clam.exe", 544},
        {"rar20_multi.rar.uu", "a.txt", 33},
        {"rar20_multi.rar.uu", "b.txt", 35},
    };
    for (const Case& c : cases) {
        RarArchive rar;
        ASSERT_TRUE(rar.OpenBytes(rartest::ReadUuFile(c.file))) << c.file;
        const RarEntry* e = rar.Find(c.entry);
        ASSERT_NE(e, nullptr) << c.entry;
        EXPECT_EQ(e->unpackVersion, 20);
        EXPECT_NE(e->method, 0x30);
        std::string why;
        auto data = rar.Extract(*e, "", &why);
        ASSERT_TRUE(data) << c.entry << ": " << why;  // includes the CRC check
        EXPECT_EQ(data->size(), c.size);
    }
}

TEST(Rar20Decoder, CorruptedStreamFailsTheCrc) {
    Bytes bytes = rartest::ReadUuFile("rar20_lz.rar.uu");
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(bytes));
    const RarEntry& e = rar.Entries()[0];
    bytes[e.dataOffset + e.packedSize / 2] ^= 0x10;
    ASSERT_TRUE(rar.OpenBytes(bytes));
    EXPECT_FALSE(rar.Extract(rar.Entries()[0], ""));
}

}  // namespace
