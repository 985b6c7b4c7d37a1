// Most-significant-bit-first reader over a packed byte buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next 16 bits without consuming them; bits past the end read as 0.
    uint32_t Peek16() const {
        size_t byte = bitPos_ >> 3;
        uint32_t window = (ByteAt(byte) << 16) | (ByteAt(byte + 1) << 8) | ByteAt(byte + 2);
        return (window >> (8 - (bitPos_ & 7))) & 0xFFFF;
    }
    void Skip(unsigned bits) { bitPos_ += bits; }
    // Reads up to 16 bits.
    uint32_t Read(unsigned bits) {
        if (bits == 0) return 0;
        uint32_t value = Peek16() >> (16 - bits);
        bitPos_ += bits;
        return value;
    }
    // True once more bits were consumed than the buffer holds.
    bool Overrun() const { return bitPos_ > size_ * 8; }
    size_t BitsLeft() const { return Overrun() ? 0 : size_ * 8 - bitPos_; }

private:
    uint32_t ByteAt(size_t index) const { return index < size_ ? data_[index] : 0; }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t bitPos_ = 0;
};

}  // namespace archive
