/*
 * Turns a password into key state and runs data through one of three ciphers in place. The
 * constructors build the state and the processed bytes advance it, so an object serves one stream
 * from its start, in order; the block cipher's data may be split between calls at multiples of 16
 * bytes. Encrypting and then decrypting the same data takes two objects built from the same
 * password.
 */
#include "archive/RarCipher.h"

#include <cstring>
#include <utility>

#include "archive/Crc32.h"

namespace archive {

namespace {

// In these rotations n must lie between 1 and the width minus 1; in RotateLeft32 an n of 0 would
// shift by 32, which is undefined.
uint8_t RotateLeft8(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }
uint16_t RotateRight16(uint16_t v, int n) { return static_cast<uint16_t>((v >> n) | (v << (16 - n))); }
uint32_t RotateLeft32(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

uint32_t Load32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void Store32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The published starting permutation of the RAR 2.0 cipher.
constexpr uint8_t kInitialTable[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,
    232, 1,   177, 233, 14,  88,  219, 25,  223, 195, 244, 90,  87,  239, 153, 137,
    255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,  217, 230, 86,  6,
    71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235,
    107, 250, 75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,
    158, 124, 247, 187, 89,  214, 141, 47,  121, 228, 61,  130, 213, 194, 174, 251,
    97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245, 63,  11,
    164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,
    207, 120, 189, 210, 8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,
    122, 38,  155, 170, 69,  172, 252, 238, 39,  134, 59,  128, 236, 27,  240, 80,
    131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,
    118, 26,  102, 12,  50,  132, 22,  191, 136, 111, 162, 179, 45,  4,   148, 108,
    161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241, 181, 190, 77,  225,
    0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,
    116, 184, 160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84};

// Passwords longer than this are cut, as the original key setup does.
constexpr size_t kMaxPassword = 127;

}  // namespace

// ---- RAR 1.3 ----

Rar13Cipher::Rar13Cipher(std::string_view password) {
    // Password "A" (65) gives the keys 65, 65 and 130, the last being 65 rotated left by one bit.
    for (unsigned char c : password) {
        key_[0] = static_cast<uint8_t>(key_[0] + c);
        key_[1] ^= c;
        key_[2] = RotateLeft8(static_cast<uint8_t>(key_[2] + c), 1);
    }
}

// The order counts, as key_[0] takes in the new key_[1]. After password "A" the first step makes
// key_[1] 65 + 130 = 195 and key_[0] 65 + 195 = 260, which wraps to 4.
void Rar13Cipher::Step() {
    key_[1] = static_cast<uint8_t>(key_[1] + key_[2]);
    key_[0] = static_cast<uint8_t>(key_[0] + key_[1]);
}

void Rar13Cipher::Decrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        Step();
        data[i] = static_cast<uint8_t>(data[i] - key_[0]);
    }
}

void Rar13Cipher::Encrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        Step();
        data[i] = static_cast<uint8_t>(data[i] + key_[0]);
    }
}

// ---- RAR 1.5 ----

Rar15Cipher::Rar15Cipher(std::string_view password) {
    const uint32_t* crc = Crc32Table();
    uint32_t sum = Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(password.data()),
                               password.size());
    key_[0] = static_cast<uint16_t>(sum);
    key_[1] = static_cast<uint16_t>(sum >> 16);
    for (unsigned char c : password) {
        key_[2] = static_cast<uint16_t>(key_[2] ^ c ^ crc[c]);
        key_[3] = static_cast<uint16_t>(key_[3] + c + (crc[c] >> 16));
    }
}

void Rar15Cipher::Apply(uint8_t* data, size_t size) {
    const uint32_t* crc = Crc32Table();
    for (size_t i = 0; i < size; ++i) {
        // The steps feed one another, so their order is fixed. The data never enters the keys,
        // which is why one routine serves both directions.
        key_[0] = static_cast<uint16_t>(key_[0] + 0x1234);
        uint32_t mix = crc[(key_[0] >> 1) & 0xFF];
        key_[1] = static_cast<uint16_t>(key_[1] ^ mix);
        key_[2] = static_cast<uint16_t>(key_[2] - (mix >> 16));
        key_[0] = static_cast<uint16_t>(key_[0] ^ key_[2]);
        key_[3] = static_cast<uint16_t>(RotateRight16(key_[3], 1) ^ key_[1]);
        key_[3] = RotateRight16(key_[3], 1);
        key_[0] = static_cast<uint16_t>(key_[0] ^ key_[3]);
        data[i] ^= static_cast<uint8_t>(key_[0] >> 8);
    }
}

// ---- RAR 2.0 ----

Rar20Cipher::Rar20Cipher(std::string_view password) {
    const uint32_t* crc = Crc32Table();
    key_[0] = 0xD3A3B879u;
    key_[1] = 0x3F6D12F7u;
    key_[2] = 0x7515A235u;
    key_[3] = 0xA4E7F123u;

    // The password zero-padded to whole blocks (plus one byte, read below
    // when its length is odd).
    uint8_t padded[kMaxPassword + 1 + kBlockSize] = {};
    size_t length = password.size() < kMaxPassword ? password.size() : kMaxPassword;
    if (length != 0) std::memcpy(padded, password.data(), length);  // data() may be null

    std::memcpy(table_, kInitialTable, sizeof(table_));
    // Each pair of password bytes, in 256 passes, picks two positions and swaps entries on the way
    // from one to the other, wrapping after 255. With i = 0, from = 254 and to = 1, the swaps are
    // 254 with 255, 255 with 1 and 0 with 3. The table stays a permutation.
    for (unsigned j = 0; j < 256; ++j) {
        for (size_t i = 0; i < length; i += 2) {
            unsigned from = crc[(padded[i] - j) & 0xFF] & 0xFF;
            unsigned to = crc[(padded[i + 1] + j) & 0xFF] & 0xFF;
            for (unsigned k = 1; from != to; from = (from + 1) & 0xFF, ++k)
                std::swap(table_[from], table_[(from + i + k) & 0xFF]);
        }
    }
    // Run for its effect on key_: the encrypted password is dropped, but UpdateKeys mixes each
    // block into the keys. It must follow the shuffle, since the rounds look up table_.
    for (size_t i = 0; i < length; i += kBlockSize) EncryptBlock(padded + i);
}

uint32_t Rar20Cipher::Substitute(uint32_t v) const {
    return uint32_t{table_[v & 0xFF]} | (uint32_t{table_[(v >> 8) & 0xFF]} << 8) |
           (uint32_t{table_[(v >> 16) & 0xFF]} << 16) | (uint32_t{table_[v >> 24]} << 24);
}

// Each round changes one half of the block using the other, so the rounds are undone by repeating
// them with the keys in reverse order. Storing c and d first swaps the halves, which lets the same
// code run both ways. key_ must hold the same values for both.
void Rar20Cipher::Rounds(uint8_t* block, bool forward) {
    uint32_t a = Load32(block) ^ key_[0];
    uint32_t b = Load32(block + 4) ^ key_[1];
    uint32_t c = Load32(block + 8) ^ key_[2];
    uint32_t d = Load32(block + 12) ^ key_[3];
    for (int step = 0; step < 32; ++step) {
        int round = forward ? step : 31 - step;
        uint32_t k = key_[round & 3];
        uint32_t newC = a ^ Substitute((c + RotateLeft32(d, 11)) ^ k);
        uint32_t newD = b ^ Substitute((d ^ RotateLeft32(c, 17)) + k);
        a = c;
        b = d;
        c = newC;
        d = newD;
    }
    Store32(block, c ^ key_[0]);
    Store32(block + 4, d ^ key_[1]);
    Store32(block + 8, a ^ key_[2]);
    Store32(block + 12, b ^ key_[3]);
}

// key_[k] takes in the table entries for bytes k, k + 4, k + 8 and k + 12. The change lasts, so
// blocks must be handled in order.
void Rar20Cipher::UpdateKeys(const uint8_t* cipherBlock) {
    const uint32_t* crc = Crc32Table();
    for (size_t i = 0; i < kBlockSize; i += 4)
        for (int k = 0; k < 4; ++k) key_[k] ^= crc[cipherBlock[i + k]];
}

void Rar20Cipher::EncryptBlock(uint8_t* block) {
    Rounds(block, true);
    UpdateKeys(block);
}

void Rar20Cipher::DecryptBlock(uint8_t* block) {
    // Rounds overwrites the block, yet the keys must be updated from the ciphertext, as
    // EncryptBlock does with its output.
    uint8_t cipherText[kBlockSize];
    std::memcpy(cipherText, block, kBlockSize);
    Rounds(block, false);
    UpdateKeys(cipherText);
}

void Rar20Cipher::Decrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i + kBlockSize <= size; i += kBlockSize) DecryptBlock(data + i);
}

void Rar20Cipher::Encrypt(uint8_t* data, size_t size) {
    for (size_t i = 0; i + kBlockSize <= size; i += kBlockSize) EncryptBlock(data + i);
}

}  // namespace archive
