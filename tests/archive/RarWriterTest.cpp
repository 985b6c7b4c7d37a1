/*
 * Checks the writer's output in two ways: by reading header fields at fixed offsets in the raw
 * bytes, and by opening the result with RarArchive and extracting the entries. The first way pins
 * the exact layout, the second shows that reader and writer agree on order, padding and
 * encryption. Further tests cover byte scrambling and repeatable output.
 */
#include <gtest/gtest.h>

#include "archive/Crc32.h"
#include "archive/RarArchive.h"
#include "archive/RarTestUtil.h"
#include "archive/RarWriter.h"

using archive::RarArchive;
using archive::RarWriter;
using rartest::Bytes;
using rartest::FromString;

namespace {

// No bounds check: at + 1 must lie inside b.
uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// The high half is widened before the shift, since a promoted int would overflow from 0x8000
// upwards.
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | (uint32_t{Get16(b, at + 2)} << 16); }

TEST(RarWriter, ArchiveHeaderIsTheOneRarWrites) {
    // Marker and archive header as found at the start of a real RAR 2.0 archive.
    Bytes real = rartest::ReadUuFile("rar20_lz.rar.uu");
    // With no entries added, only the 7-byte marker and the 13-byte archive header remain, hence
    // 20.
    Bytes ours = RarWriter().Build();
    ASSERT_EQ(ours.size(), 20u);
    EXPECT_EQ(ours, Bytes(real.begin(), real.begin() + 20));
}

TEST(RarWriter, EntryHeaderLayout) {
    RarWriter writer;
    // Fixed so that the time field of the file entry can be compared below.
    writer.SetFileTime(0x2CD56000);
    writer.AddFile("base/a.txt", FromString("hello"));
    Bytes b = writer.Build();

    // First entry: the directory "base", added for the file.
    size_t at = 20;
    EXPECT_EQ(b[at + 2], 0x74);
    EXPECT_EQ(Get16(b, at + 3), 0x80E0);            // long block, directory
    EXPECT_EQ(Get16(b, at + 5), 32 + 4);            // header size
    EXPECT_EQ(Get32(b, at + 7), 0u);                // packed
    EXPECT_EQ(Get32(b, at + 11), 0u);               // unpacked
    EXPECT_EQ(b[at + 15], 2);                       // Win32
    EXPECT_EQ(b[at + 24], 20);                      // unpack version 2.0
    EXPECT_EQ(b[at + 25], 0x30);                    // stored
    EXPECT_EQ(Get16(b, at + 26), 4);                // name size
    EXPECT_EQ(Get32(b, at + 28), 0x10u);            // directory attribute
    EXPECT_EQ(std::string(b.begin() + at + 32, b.begin() + at + 36), "base");
    // Covers 34 bytes: the 36-byte header without its own checksum field.
    EXPECT_EQ(Get16(b, at), archive::Crc32(b.data() + at + 2, 34) & 0xFFFF);

    // The directory carries no data, so the next header follows directly.
    at += 36;
    EXPECT_EQ(Get16(b, at + 3), 0x8000);
    EXPECT_EQ(Get32(b, at + 7), 5u);
    EXPECT_EQ(Get32(b, at + 11), 5u);
    EXPECT_EQ(Get32(b, at + 16), archive::Crc32(reinterpret_cast<const uint8_t*>("hello"), 5));
    EXPECT_EQ(Get32(b, at + 20), 0x2CD56000u);
    EXPECT_EQ(Get32(b, at + 28), 0x20u);
    // The slash passed to AddFile is stored as a backslash. The name has 10 characters, so the
    // data begins at 32 + 10 = 42.
    EXPECT_EQ(std::string(b.begin() + at + 32, b.begin() + at + 42), "base\\a.txt");
    EXPECT_EQ(std::string(b.begin() + at + 42, b.end()), "hello");
}

// Entries are added out of order and most parents are never named. The writer has to create each
// missing parent once, sort directories ahead of files, and accept either slash as well as a
// trailing one.
TEST(RarWriter, DirectoriesComeFirstParentsBeforeChildren) {
    RarWriter writer;
    writer.AddFile("base/z.bin", FromString("z"));
    writer.AddFile("base/meshes/deep/er/m.3ds", FromString("mesh"));
    writer.AddDirectory("base\\empty\\");
    writer.AddFile("base/a.txt", {});
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(writer.Build()));
    std::vector<std::string> names;
    for (const auto& e : rar.Entries()) names.push_back((e.directory ? "D " : "F ") + e.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "D base", "D base\\empty", "D base\\meshes", "D base\\meshes\\deep",
                         "D base\\meshes\\deep\\er", "F base\\a.txt", "F base\\meshes\\deep\\er\\m.3ds",
                         "F base\\z.bin"}));
    // Includes the empty a.txt, where extraction must succeed with no bytes.
    for (const auto& e : rar.Entries()) {
        if (!e.directory) {
            EXPECT_TRUE(rar.Extract(e, "")) << e.name;
        }
    }
}

TEST(RarWriter, EncryptedEntriesArePaddedAndReadBack) {
    // Sizes around the 16-byte cipher block: 0, 1, 16, 17 and 1000 are packed to 0, 16, 16, 32 and
    // 1008.
    Bytes sizes[] = {{}, Bytes(1, 7), Bytes(16, 8), Bytes(17, 9), Bytes(1000, 10)};
    RarWriter writer("Secret12");
    // Names without a folder add no directory entries, and single digits sort in the order added,
    // so entry i matches sizes[i].
    for (size_t i = 0; i < std::size(sizes); ++i) writer.AddFile("f" + std::to_string(i), sizes[i]);
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(writer.Build()));
    ASSERT_EQ(rar.Entries().size(), std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const auto& e = rar.Entries()[i];
        EXPECT_TRUE(e.encrypted);
        EXPECT_EQ(e.unpackVersion, 20);
        EXPECT_EQ(e.packedSize, (sizes[i].size() + 15) / 16 * 16);
        EXPECT_EQ(*rar.Extract(e, "Secret12"), sizes[i]);
        // An empty entry has nothing to decrypt, so a wrong password cannot show up as bad data.
        if (!sizes[i].empty()) {
            EXPECT_FALSE(rar.Extract(e, "secret12"));
        }
    }
}

// 0x52 + 0xB0 is 0x102, kept as 0x02; subtracting 0xB0 wraps back to 0x52.
TEST(RarWriter, ScramblingWrapsModulo256) {
    Bytes bytes = {0x00, 0x52, 0xFF, 0x80};
    archive::ScrambleBytes(bytes, 0xB0);
    EXPECT_EQ(bytes, (Bytes{0xB0, 0x02, 0xAF, 0x30}));
    archive::UnscrambleBytes(bytes, 0xB0);
    EXPECT_EQ(bytes, (Bytes{0x00, 0x52, 0xFF, 0x80}));
}

// Two separate writers must agree byte for byte, even with a password and no file time set, so no
// clock or random value may reach the output.
TEST(RarWriter, SameInputSameBytes) {
    auto make = [] {
        RarWriter w("pw");
        w.AddFile("b/x", FromString("x"));
        w.AddFile("a/y", FromString("y"));
        return w.Build();
    };
    EXPECT_EQ(make(), make());
}

}  // namespace
