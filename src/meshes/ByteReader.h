// Bounds-checked little-endian reading of a byte buffer, and whole-file
// reading for the binary mesh formats.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reads from data[pos] up to (never past) data[end].
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t pos, size_t end) : data_(data), pos_(pos), end_(end) {}

    size_t Position() const { return pos_; }
    size_t End() const { return end_; }
    size_t Remaining() const { return pos_ < end_ ? end_ - pos_ : 0; }
    bool Has(size_t bytes) const { return Remaining() >= bytes; }

    bool Skip(size_t bytes) {
        if (!Has(bytes)) return false;
        pos_ += bytes;
        return true;
    }
    bool U8(uint8_t& v) {
        if (!Has(1)) return false;
        v = data_[pos_++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (!Has(2)) return false;
        v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (!Has(4)) return false;
        v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
            (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
            (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u = 0;
        if (!U32(u)) return false;
        v = std::bit_cast<int32_t>(u);
        return true;
    }
    bool F32(float& v) {
        uint32_t u = 0;
        if (!U32(u)) return false;
        v = std::bit_cast<float>(u);
        return true;
    }
    // A NUL-terminated string of which at most keep - 1 characters are kept
    // (the rest up to the NUL is passed over). False, with the position
    // unchanged, when no NUL comes before the end.
    bool String(char* out, size_t keep) {
        if (Remaining() == 0) return false;
        const void* nul = std::memchr(data_ + pos_, 0, Remaining());
        if (!nul) return false;
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data_ + pos_));
        const size_t kept = length < keep - 1 ? length : keep - 1;
        std::memcpy(out, data_ + pos_, kept);
        out[kept] = '\0';
        pos_ += length + 1;
        return true;
    }

private:
    const uint8_t* data_;
    size_t pos_;
    size_t end_;
};

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes);
