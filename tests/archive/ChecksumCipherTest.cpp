#include <gtest/gtest.h>

#include "archive/Crc32.h"
#include "archive/RarCipher.h"
#include "archive/RarTestUtil.h"

using rartest::Bytes;
using rartest::FromHex;
using rartest::FromString;

namespace {

TEST(Checksums, Crc32MatchesTheStandardCheckValue) {
    Bytes text = FromString("123456789");
    EXPECT_EQ(archive::Crc32(text.data(), text.size()), 0xCBF43926u);
    EXPECT_EQ(archive::Crc32(nullptr, 0), 0u);
    // Continuing a CRC over a split buffer gives the same result.
    uint32_t first = archive::Crc32(text.data(), 4);
    EXPECT_EQ(archive::Crc32(text.data() + 4, 5, first), 0xCBF43926u);
}

TEST(Checksums, Rar14SumRotatesAfterEveryByte) {
    const uint8_t two[] = {1, 2};  // (1 rol 1) = 2; (2 + 2) rol 1 = 8
    EXPECT_EQ(archive::Checksum14(two, 2), 8);
    Bytes ones(9, 0xFF);  // carries wrap through bit 15
    EXPECT_EQ(archive::Checksum14(ones.data(), ones.size()), 0xFA05);
}

// The RAR 1.3 key stream worked out by hand for the password "ab":
// keys after setup (195, 3, 72); each byte adds key1 += key2, key0 += key1.
TEST(Rar13Cipher, KeyStreamFromThePassword) {
    Bytes data(4, 0);
    archive::Rar13Cipher("ab").Encrypt(data.data(), data.size());
    EXPECT_EQ(data, (Bytes{14, 161, 124, 159}));
    archive::Rar13Cipher("ab").Decrypt(data.data(), data.size());
    EXPECT_EQ(data, Bytes(4, 0));
}

// Vectors derived from the published description of the schemes with an
// independent script.
TEST(Rar15Cipher, KnownKeyStreams) {
    struct Case {
        const char* password;
        Bytes plain;
        Bytes cipher;
    } cases[] = {
        {"mirelune", Bytes(16, 0), FromHex("2aad68608ba2f5eebfc914862d9bd360")},
        {"ab", FromString("Hello, RAR 1.5!"), FromHex("c7d59c4d6cde7e4700f02f3307bd8f")},
    };
    for (const Case& c : cases) {
        Bytes data = c.plain;
        archive::Rar15Cipher(c.password).Apply(data.data(), data.size());
        EXPECT_EQ(data, c.cipher) << c.password;
        archive::Rar15Cipher(c.password).Apply(data.data(), data.size());
        EXPECT_EQ(data, c.plain) << c.password;
    }
}

TEST(Rar20Cipher, KnownBlocks) {
    struct Case {
        const char* password;
        Bytes plain;
        Bytes cipher;
    } cases[] = {
        // Two blocks: the second depends on the key update from the first.
        {"mirelune", [] { Bytes b(32); for (int i = 0; i < 32; ++i) b[i] = static_cast<uint8_t>(i); return b; }(),
         FromHex("c881ef5c0102150c499faff3fc1142f6c8ba62d0363f36115065e6726e0a4147")},
        // An odd-length password reads its zero padding.
        {"abc", FromString("sixteen byte blk"), FromHex("f55a64a7455da9e3d47f6aa7a218c649")},
    };
    for (const Case& c : cases) {
        Bytes data = c.plain;
        archive::Rar20Cipher(c.password).Encrypt(data.data(), data.size());
        EXPECT_EQ(data, c.cipher) << c.password;
        archive::Rar20Cipher(c.password).Decrypt(data.data(), data.size());
        EXPECT_EQ(data, c.plain) << c.password;
    }
}

// An empty password may come as a view of nothing at all (no data pointer):
// the same key as an empty string, and nothing read through the pointer
// (the sanitizer build checks the latter).
TEST(Rar20Cipher, AnEmptyViewIsTheEmptyPassword) {
    Bytes a(32, 0x5A), b(32, 0x5A);
    archive::Rar20Cipher(std::string_view()).Encrypt(a.data(), a.size());
    archive::Rar20Cipher("").Encrypt(b.data(), b.size());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Bytes(32, 0x5A));
}

TEST(Rar20Cipher, LeavesATrailingPartialBlockAlone) {
    Bytes data(20, 0x11);
    archive::Rar20Cipher("pw").Encrypt(data.data(), data.size());
    EXPECT_NE(Bytes(data.begin(), data.begin() + 16), Bytes(16, 0x11));
    EXPECT_EQ(Bytes(data.begin() + 16, data.end()), Bytes(4, 0x11));
}

TEST(Rar20Cipher, LongPasswordsAreCut) {
    std::string longPassword(200, 'x');
    Bytes a(16, 0), b(16, 0);
    archive::Rar20Cipher(longPassword).Encrypt(a.data(), a.size());
    archive::Rar20Cipher(longPassword.substr(0, 127)).Encrypt(b.data(), b.size());
    EXPECT_EQ(a, b);
}

}  // namespace
