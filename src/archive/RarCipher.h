// The three password ciphers of RAR 1.3 to 2.x archives. Each is keyed from
// the password afresh for every entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace archive {

// RAR 1.3: a byte-wise additive key stream.
class Rar13Cipher {
public:
    explicit Rar13Cipher(std::string_view password);
    void Decrypt(uint8_t* data, size_t size);
    void Encrypt(uint8_t* data, size_t size);

private:
    void Step();
    uint8_t key_[3] = {};
};

// RAR 1.5: a byte-wise XOR key stream mixed through the CRC table.
class Rar15Cipher {
public:
    explicit Rar15Cipher(std::string_view password);
    // XOR stream: the same operation encrypts and decrypts.
    void Apply(uint8_t* data, size_t size);

private:
    uint16_t key_[4] = {};
};

// RAR 2.0: a 32-round block cipher on 16-byte blocks with a password-shuffled
// substitution table; the keys are updated from each ciphertext block.
class Rar20Cipher {
public:
    static constexpr size_t kBlockSize = 16;

    explicit Rar20Cipher(std::string_view password);
    // Whole blocks only; a trailing partial block is left as it is.
    void Decrypt(uint8_t* data, size_t size);
    void Encrypt(uint8_t* data, size_t size);

private:
    uint32_t Substitute(uint32_t value) const;
    void Rounds(uint8_t* block, bool forward);
    void UpdateKeys(const uint8_t* cipherBlock);
    void EncryptBlock(uint8_t* block);
    void DecryptBlock(uint8_t* block);

    uint32_t key_[4] = {};
    uint8_t table_[256] = {};
};

}  // namespace archive
