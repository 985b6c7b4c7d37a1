/*
 * Tests the RAR reader from header parsing through lookup to extraction, mostly on archives
 * assembled in memory and partly on real ones stored as uuencoded files. A FileSpec describes an
 * entry, the builder turns specs and raw blocks into bytes, and RarArchive opens those bytes,
 * lists the entries and unpacks them. Opening and listing are checked apart from extracting,
 * because an archive may open with a damaged tail or with entries that cannot be unpacked. The
 * last group feeds cut, altered and garbage data through the same calls and shares the helpers
 * Exercise and SmallArchives.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "archive/Crc32.h"
#include "archive/RarArchive.h"
#include "archive/RarCipher.h"
#include "archive/RarTestUtil.h"

using archive::RarArchive;
using archive::RarEntry;
using rartest::ArchiveBuilder;
using rartest::Bytes;
using rartest::FileSpec;
using rartest::FromString;
using rartest::NewArchive;

namespace {

// Looks the entry up and unpacks it. A name that is not found also gives nullopt but leaves `why`
// untouched, so a test that reads the reason must use a name that exists.
std::optional<Bytes> ExtractNamed(RarArchive& rar, const std::string& name, const std::string& password = "",
                                  std::string* why = nullptr) {
    const RarEntry* e = rar.Find(name);
    if (!e) return std::nullopt;
    return rar.Extract(*e, password, why);
}

// ---- Headers ----

TEST(RarHeaders, FileHeaderFieldsAreListedInOrder) {
    FileSpec a;
    a.name = "base\\picts\\screen.jpg";
    a.packed = FromString("JPEGDATA");
    a.host = 0;
    a.time = 0x2CD5635A;
    a.version = 15;
    a.attributes = 0x21;
    FileSpec dir;
    dir.name = "base";
    // The three bits of 0xE0 all set mark a directory in a RAR file header; 0x8000 is the flag for
    // a block with a data size.
    dir.flags = 0x80E0;
    dir.attributes = 0x10;
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(NewArchive().File(dir).File(a).Build()));
    ASSERT_EQ(rar.Entries().size(), 2u);
    EXPECT_TRUE(rar.Damage().empty());

    const RarEntry& d = rar.Entries()[0];
    EXPECT_EQ(d.name, "base");
    EXPECT_TRUE(d.directory);
    EXPECT_EQ(d.attributes, 0x10u);

    const RarEntry& f = rar.Entries()[1];
    EXPECT_EQ(f.name, "base\\picts\\screen.jpg");
    EXPECT_EQ(f.packedSize, 8u);
    EXPECT_EQ(f.unpackedSize, 8u);
    EXPECT_EQ(f.hostOs, 0);
    // The entry is stored, not compressed, so the CRC of the unpacked data is also the CRC of the
    // packed bytes.
    EXPECT_EQ(f.crc, archive::Crc32(a.packed.data(), a.packed.size()));
    EXPECT_EQ(f.fileTime, 0x2CD5635Au);
    EXPECT_EQ(f.unpackVersion, 15);
    EXPECT_EQ(f.method, 0x30);
    EXPECT_EQ(f.attributes, 0x21u);
    EXPECT_FALSE(f.directory);
    EXPECT_FALSE(f.encrypted);
    EXPECT_EQ(*rar.Extract(f, ""), a.packed);
}

TEST(RarHeaders, OtherBlocksAreSkippedAndASubBlockEndsTheList) {
    FileSpec one{.name = "one", .packed = FromString("1")};
    FileSpec two{.name = "two", .packed = FromString("22")};
    FileSpec three{.name = "three", .packed = FromString("333")};
    // The recovery block carries 100 bytes of data after its header, and the reader has to step
    // over them as well to find the next header. The sub-block is different: the list ends there,
    // so "three" must not appear.
    Bytes bytes = NewArchive()
                      .Block(0x75, 0, FromString("comment"))           // archive comment
                      .File(one)
                      .Block(0x78, 0, Bytes(8, 1), Bytes(100, 0xEE))   // recovery data
                      .Block(0x76, 0, Bytes(4, 2))                     // authenticity info
                      .File(two)
                      .Block(0x77, 0, Bytes(3, 0), Bytes(5, 7))        // sub-block: the list stops
                      .File(three)
                      .Build();
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(bytes));
    ASSERT_EQ(rar.Entries().size(), 2u);
    EXPECT_EQ(rar.Entries()[1].name, "two");
    // Stopping at a sub-block counts as a normal end, not as damage.
    EXPECT_TRUE(rar.Damage().empty());
    // Unpacking the entry behind the skipped blocks shows that its data offset is right too.
    EXPECT_EQ(*ExtractNamed(rar, "two"), FromString("22"));
}

TEST(RarHeaders, LargeSizesSaltUnicodeNameAndEndBlock) {
    // A header with the large-size fields (between the fixed part and the
    // name) and a name carrying its Unicode form after a zero byte.
    FileSpec f{.name = std::string("name.txt\0\x01\x02", 11), .packed = FromString("data")};
    // 0x100 announces the large-size fields and 0x200 the Unicode form of the name.
    f.flags = 0x8000 | 0x100 | 0x200;
    // The start of the archive comes from the builder; the file header below is put together by
    // hand and appended to it.
    Bytes bytes = NewArchive().Build();
    {
        Bytes header;
        // Numbers are stored low byte first, so put32 writes the lower half before the upper one.
        auto put16 = [&](uint32_t v) { header.push_back(uint8_t(v)); header.push_back(uint8_t(v >> 8)); };
        auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
        // Room for the header CRC, which can be filled in only when the rest of the header is
        // complete.
        put16(0);
        header.push_back(0x74);
        put16(f.flags);
        // 32 fixed bytes, 8 bytes of large-size fields and the 11 bytes of the name give a header
        // size of 51.
        put16(static_cast<uint32_t>(40 + f.name.size()));
        put32(4);
        put32(4);
        header.push_back(2);
        put32(archive::Crc32(f.packed.data(), 4));
        put32(0);
        header.push_back(20);
        header.push_back(0x30);
        put16(static_cast<uint32_t>(f.name.size()));
        put32(0x20);
        // The upper halves of the packed and unpacked sizes; being zero, they leave both at 4
        // bytes.
        put32(0);
        put32(0);
        header.insert(header.end(), f.name.begin(), f.name.end());
        // The CRC covers the header from its type byte on, without the CRC field itself, and only
        // its low 16 bits are stored.
        uint32_t crc = archive::Crc32(header.data() + 2, header.size() - 2);
        header[0] = uint8_t(crc);
        header[1] = uint8_t(crc >> 8);
        bytes.insert(bytes.end(), header.begin(), header.end());
        bytes.insert(bytes.end(), f.packed.begin(), f.packed.end());
    }
    ArchiveBuilder tail;
    tail.Block(0x7B, 0, {});
    Bytes end = tail.Build();
    bytes.insert(bytes.end(), end.begin(), end.end());
    bytes.push_back(0xAB);  // junk after the end block is not read

    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(bytes));
    ASSERT_EQ(rar.Entries().size(), 1u);
    // The name ends at the zero byte; the two bytes after it belong to the Unicode form.
    EXPECT_EQ(rar.Entries()[0].name, "name.txt");
    EXPECT_TRUE(rar.Damage().empty());
    EXPECT_EQ(*ExtractNamed(rar, "NAME.TXT"), FromString("data"));
}

TEST(RarHeaders, OldFormatArchives) {
    Bytes plain = FromString("old format data");
    Bytes cipher = plain;
    // The cipher works byte by byte, so the 15 bytes need no padding and the packed size equals
    // the plain one.
    archive::Rar13Cipher("pw").Encrypt(cipher.data(), cipher.size());
    Bytes bytes = rartest::OldArchive({
        {.name = "DIR", .attributes = 0x10},
        {.name = "DIR\\FILE.TXT", .packed = plain},
        {.name = "SECRET.TXT", .flags = 0x04, .plain = plain, .packed = cipher},
    });
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(bytes));
    ASSERT_EQ(rar.Entries().size(), 3u);
    EXPECT_TRUE(rar.Damage().empty());
    EXPECT_TRUE(rar.Entries()[0].directory);
    const RarEntry& f = rar.Entries()[1];
    EXPECT_TRUE(f.oldFormat);
    EXPECT_EQ(f.unpackVersion, 13);
    EXPECT_EQ(f.method, 0x30);
    // Old archives carry the 16-bit rotating sum in place of a CRC-32, and the entry's crc field
    // holds that sum.
    EXPECT_EQ(f.crc, archive::Checksum14(plain.data(), plain.size()));
    EXPECT_EQ(*rar.Extract(f, ""), plain);
    EXPECT_EQ(*ExtractNamed(rar, "secret.txt", "pw"), plain);
    std::string why;
    // A wrong password is not recognised as such; it shows only because the decrypted bytes miss
    // the checksum.
    EXPECT_FALSE(ExtractNamed(rar, "secret.txt", "wrong", &why));
    EXPECT_NE(why.find("CRC"), std::string::npos);
}

TEST(RarHeaders, NotAnArchive) {
    RarArchive rar;
    // No bytes at all must be refused like a wrong signature, without a read past the end.
    EXPECT_FALSE(rar.OpenBytes({}));
    EXPECT_FALSE(rar.OpenBytes(FromString("PK\x03\x04 not rar")));
    EXPECT_FALSE(rar.OpenBytes(FromString("Rar!\x1a\x07\x01\x00")));  // RAR 5
    EXPECT_TRUE(rar.Entries().empty());
    EXPECT_FALSE(rar.Open("/nonexistent/archive.rar"));
}

TEST(RarHeaders, DamageStopsTheListAndIsReported) {
    FileSpec good{.name = "good", .packed = FromString("ok")};
    FileSpec bad{.name = "bad", .packed = FromString("no"), .breakHeaderCrc = true};
    RarArchive rar;
    // Opening succeeds although the second header is broken. The intact entry behind it is not
    // listed either, because the list stops at the damage.
    ASSERT_TRUE(rar.OpenBytes(NewArchive().File(good).File(bad).File(good).Build()));
    EXPECT_EQ(rar.Entries().size(), 1u);
    EXPECT_EQ(rar.Damage(), "damaged file header");

    // Packed data running past the end of the file.
    FileSpec longer{.name = "long", .packSize = 1000, .packed = FromString("short")};
    // The same object is opened again: a count of 1 rather than 2 shows that the entries of the
    // first archive are gone, and the damage text is replaced as well.
    ASSERT_TRUE(rar.OpenBytes(NewArchive().File(good).File(longer).Build()));
    EXPECT_EQ(rar.Entries().size(), 1u);
    EXPECT_EQ(rar.Damage(), "truncated entry data");
}

// ---- Lookup ----

TEST(RarLookup, IgnoresCaseAndSlashDirection) {
    FileSpec f{.name = "Base\\Picts\\Screen.JPG", .packed = FromString("x")};
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(NewArchive().File(f).Build()));
    for (const char* name : {"Base\\Picts\\Screen.JPG", "base/picts/screen.jpg", "BASE\\PICTS/SCREEN.jpg"})
        EXPECT_NE(rar.Find(name), nullptr) << name;
    // A name has to match as a whole: one character short, a mere folder prefix, an extra leading
    // character and the empty name all find nothing.
    for (const char* name : {"base/picts/screen.jp", "base/picts", "xbase/picts/screen.jpg", ""})
        EXPECT_EQ(rar.Find(name), nullptr) << name;
}

TEST(RarLookup, PlainOperationsOnAFile) {
    rartest::TempDir dir;
    FileSpec f{.name = "base\\texs\\god.jpg", .packed = FromString("god")};
    std::string path = dir.Write("a.rar", NewArchive().File(f).Build());
    std::vector<RarEntry> entries;
    EXPECT_EQ(archive::ListArchive(path, entries), 1u);
    std::vector<uint8_t> data;
    EXPECT_TRUE(archive::GetArchiveEntry("BASE/TEXS/GOD.JPG", path, "", data));
    EXPECT_EQ(data, FromString("god"));
    EXPECT_FALSE(archive::GetArchiveEntry("base/texs/none.jpg", path, "", data));
    // The buffer still held "god" from the call before, so this shows that a failed lookup empties
    // it.
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(archive::ListArchive(dir.Path() + "/missing.rar", entries), 0u);
}

// ---- Stored entries under each cipher ----

struct CipherCase {
    uint8_t version;
    const char* name;
};

class StoredEncrypted : public ::testing::TestWithParam<CipherCase> {};

TEST_P(StoredEncrypted, RightPasswordUnpacksWrongOneFailsTheCrc) {
    const CipherCase& c = GetParam();
    Bytes plain = FromString("the container holds the base tree of the show");
    Bytes cipher = plain;
    if (c.version == 13) {
        archive::Rar13Cipher("Secret12").Encrypt(cipher.data(), cipher.size());
    } else if (c.version == 15) {
        archive::Rar15Cipher("Secret12").Apply(cipher.data(), cipher.size());
    } else {
        // This cipher works on blocks of 16 bytes and leaves a partial one unencrypted, so the 45
        // bytes are padded with zeros to (45 + 15) / 16 * 16 = 48. The plain size stays 45, and
        // extraction has to drop the padding.
        cipher.resize((cipher.size() + 15) / 16 * 16, 0);
        archive::Rar20Cipher("Secret12").Encrypt(cipher.data(), cipher.size());
    }
    // 0x0004 marks the entry as encrypted. Both forms are given because the packed bytes are the
    // cipher while the result is compared with the plain text.
    FileSpec f{.name = "file", .flags = 0x8004, .version = c.version, .plain = plain, .packed = cipher};
    RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(NewArchive().File(f).Build()));
    ASSERT_TRUE(rar.Entries()[0].encrypted);
    EXPECT_EQ(*ExtractNamed(rar, "file", "Secret12"), plain);
    std::string why;
    // Differs in case, is empty, or has one character too many: each must fail on the CRC, so
    // nothing of the password may be folded or cut off here.
    for (const char* wrong : {"secret12", "", "Secret123"}) {
        EXPECT_FALSE(ExtractNamed(rar, "file", wrong, &why)) << wrong;
        EXPECT_NE(why.find("CRC"), std::string::npos);
    }
}

// The last argument names each instance after its cipher, so a failure reads rar13 instead of a
// bare index.
INSTANTIATE_TEST_SUITE_P(Ciphers, StoredEncrypted,
                         ::testing::Values(CipherCase{13, "rar13"}, CipherCase{15, "rar15"},
                                           CipherCase{20, "rar20"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Real archives made by RAR (node-rar's test suite): a stored entry written
// by RAR 2.0 on Windows, and a Unix archive that mixes RAR 2.0 entries with
// a RAR 2.9-compressed one, which is refused while the rest unpacks.
TEST(RarExtract, PublicTestArchivesWithStoredEntries) {
    RarArchive stored;
    ASSERT_TRUE(stored.OpenBytes(rartest::ReadUuFile("rar20_stored.rar.uu")));
    ASSERT_EQ(stored.Entries().size(), 1u);
    const RarEntry& text = stored.Entries()[0];
    EXPECT_EQ(text.name, "tese.txt");
    EXPECT_EQ(text.method, 0x30);
    EXPECT_EQ(text.unpackVersion, 20);
    EXPECT_EQ(text.crc, 0x23b93a7au);
    std::string why;
    auto data = stored.Extract(text, "", &why);  // checked against RAR's own CRC
    ASSERT_TRUE(data) << why;
    ASSERT_EQ(data->size(), 787u);
    const std::string start(data->begin(), data->begin() + 19);
    EXPECT_EQ(start, "At each generation,");

    RarArchive mixed;
    ASSERT_TRUE(mixed.OpenBytes(rartest::ReadUuFile("rar20_29_mixed.rar.uu")));
    EXPECT_EQ(mixed.Entries().size(), 7u);
    EXPECT_TRUE(mixed.Damage().empty()) << mixed.Damage();
    // The archive holds a link in the folder and another at the top, so the path must decide which
    // one is found; the second lookup also ignores case.
    auto link = ExtractNamed(mixed, "emptydir/link", "", &why);
    ASSERT_TRUE(link) << why;
    EXPECT_EQ(link->size(), 4u);
    ASSERT_TRUE(ExtractNamed(mixed, "LINK", "", &why)) << why;
    const RarEntry* newer = mixed.Find("file");
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->unpackVersion, 29);
    // The entry is listed with its version, and only unpacking refuses it, so one unsupported
    // entry does not close the archive to the others.
    EXPECT_FALSE(mixed.Extract(*newer, "", &why));
    EXPECT_EQ(why, "unsupported unpack version");
    for (const char* dir : {"emptydir", "nopermdir", "setuiddir", "stickydir"}) {
        const RarEntry* d = mixed.Find(dir);
        ASSERT_NE(d, nullptr) << dir;
        EXPECT_TRUE(d->directory) << dir;
    }
}

TEST(RarExtract, RefusesWhatItCannotUnpack) {
    // Each spec gives an archive that opens and lists its entry, and has one property that stops
    // extraction: for example method 0x36 lies one past the highest method, 0x8002 marks data that
    // continues in another volume, and "short" declares 10 bytes but stores 1. With autoCrc off,
    // the given CRC of 1234 stays in the header.
    struct Case {
        FileSpec spec;
        const char* reason;
    } cases[] = {
        {{.name = "d", .flags = 0x80E0, .attributes = 0x10}, "directory"},
        {{.name = "v", .version = 29, .method = 0x33, .packed = FromString("x")}, "version"},
        {{.name = "m", .method = 0x36, .packed = FromString("x")}, "method"},
        {{.name = "s", .flags = 0x8002, .packed = FromString("x")}, "volume"},
        {{.name = "big", .unpSize = 0xFFFFFFF0, .method = 0x33, .packed = FromString("x")}, "too large"},
        {{.name = "short", .unpSize = 10, .packed = FromString("x")}, "shorter"},
        {{.name = "crc", .crc = 1234, .autoCrc = false, .packed = FromString("x")}, "CRC"},
    };
    for (const Case& c : cases) {
        RarArchive rar;
        ASSERT_TRUE(rar.OpenBytes(NewArchive().File(c.spec).Build()));
        std::string why;
        EXPECT_FALSE(rar.Extract(rar.Entries()[0], "", &why)) << c.spec.name;
        // The reason is searched for a key word only, which leaves the rest of the wording free.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.spec.name << ": " << why;
    }
    // Both archives have the same contents, so the origin of the entry is the only ground for
    // refusing it.
    RarArchive a, b;
    ASSERT_TRUE(a.OpenBytes(NewArchive().File({.name = "x", .packed = FromString("x")}).Build()));
    ASSERT_TRUE(b.OpenBytes(NewArchive().File({.name = "x", .packed = FromString("x")}).Build()));
    EXPECT_FALSE(a.Extract(b.Entries()[0], ""));  // an entry of another archive
}

// ---- Hostile input ----

// Lists and unpacks everything; must neither crash nor read out of bounds,
// and whatever comes out whole has the declared size and CRC. Returns the
// number of entries unpacked.
int Exercise(const Bytes& bytes) {
    RarArchive rar;
    if (!rar.OpenBytes(bytes)) return 0;
    int unpacked = 0;
    for (const RarEntry& e : rar.Entries()) {
        // The password is the one SmallArchives encrypts with, so its encrypted entry is unpacked
        // too.
        auto data = rar.Extract(e, "pw");
        if (!data) continue;
        ++unpacked;
        EXPECT_EQ(data->size(), e.unpackedSize);
        // Old entries hold the 16-bit sum in crc, which a CRC-32 would not match.
        if (!e.oldFormat) {
            EXPECT_EQ(archive::Crc32(data->data(), data->size()), e.crc);
        }
    }
    return unpacked;
}

std::vector<Bytes> SmallArchives() {
    // Exactly one cipher block of 16 bytes, so no padding is needed.
    Bytes cipher = FromString("0123456789abcdef");
    archive::Rar20Cipher("pw").Encrypt(cipher.data(), cipher.size());
    return {
        rartest::ReadUuFile("rar20_lz.rar.uu"),
        rartest::ReadUuFile("rar20_multi.rar.uu"),
        NewArchive()
            .File({.name = "d", .flags = 0x80E0, .attributes = 0x10})
            .File({.name = "d\\e", .flags = 0x8004, .plain = FromString("0123456789abcdef"), .packed = cipher})
            .Build(),
        rartest::OldArchive({{.name = "A", .packed = FromString("abc")}}),
    };
}

TEST(RarHostile, EveryTruncationFailsCleanly) {
    for (const Bytes& full : SmallArchives()) {
        ASSERT_GT(full.size(), 20u);
        // Where a cut leaves a shorter but sound archive: after the archive
        // header or after an entry's data.
        RarArchive whole;
        ASSERT_TRUE(whole.OpenBytes(full));
        // With no entry left, an archive is sound right after its main header: 7 bytes in the old
        // format, whose marker starts with RE, and 7 bytes of marker plus 13 of archive header in
        // the newer one.
        std::set<uint64_t> boundaries = {full[0] == 'R' && full[1] == 'E' ? 7u : 20u};
        for (const RarEntry& e : whole.Entries()) boundaries.insert(e.dataOffset + e.packedSize);
        // Stops before the full size, so each pass has at least one byte missing.
        for (size_t n = 0; n < full.size(); ++n) {
            Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
            RarArchive rar;
            // A cut inside the opening headers may be refused outright, and then there is no list
            // to check.
            if (!rar.OpenBytes(cut)) continue;
            // A cut archive never yields an entry whose data is not all there.
            for (const RarEntry& e : rar.Entries()) {
                EXPECT_LE(e.dataOffset + e.packedSize, n);
                (void)rar.Extract(e, "pw");
            }
            // Away from a boundary the cut falls inside a header or its data, and a reader that
            // opened the archive has to report that.
            if (!boundaries.count(n)) {
                EXPECT_FALSE(rar.Damage().empty()) << "cut at " << n;
            }
        }
    }
}

TEST(RarHostile, RandomByteFlipsNeverCrash) {
    // The fixed seed repeats the same changes on each run, so a failure can be reproduced.
    std::mt19937 random(20240601);
    // Also an archive from RAR 2.9 with the extra blocks it writes for Unix
    // owners and modes (a cut after one of those is a sound shorter archive,
    // so it stays out of the truncation test above).
    std::vector<Bytes> archives = SmallArchives();
    archives.push_back(rartest::ReadUuFile("rar20_29_mixed.rar.uu"));
    for (const Bytes& original : archives) {
        // The unchanged archive must yield something, or the rounds below would exercise nothing
        // but refusals.
        EXPECT_GT(Exercise(original), 0);
        for (int round = 0; round < 400; ++round) {
            Bytes bytes = original;
            int flips = 1 + static_cast<int>(random() % 4);
            // The XOR value runs from 1 to 255 and never 0, so each step really changes the byte
            // it hits.
            for (int i = 0; i < flips; ++i)
                bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            // The count is ignored because altered bytes may leave any number of entries intact;
            // the checks inside Exercise still apply to what comes out.
            Exercise(bytes);
        }
    }
}

TEST(RarHostile, HugeDeclaredSizesWithGarbageFailWithoutOutput) {
    Bytes garbage(64);
    std::mt19937 random(7);
    for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
    for (uint8_t version : {15, 20}) {
        // The header promises 200 MiB (209715200 bytes) from 64 bytes of packed data.
        FileSpec f{.name = "g", .unpSize = 200u << 20, .version = version, .method = 0x35, .packed = garbage};
        RarArchive rar;
        ASSERT_TRUE(rar.OpenBytes(NewArchive().File(f).Build()));
        std::string why;
        EXPECT_FALSE(rar.Extract(rar.Entries()[0], "", &why));
        // Garbage can fail at different points, so the test asks for a reason but not for a
        // particular one.
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
