// Little-endian writing into a byte buffer, with nested length-prefixed
// chunks (2-byte id, 4-byte length counting the 6-byte header).
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "math/CVector.h"

class ByteWriter {
public:
    std::vector<uint8_t>& Bytes() { return bytes_; }

    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
    }
    void I32(int32_t v) { U32(std::bit_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // A point in the show's axes, stored in the 3DS file's axes.
    void FilePoint(const CVector& p) {
        F32(p.x);
        F32(-p.z);
        F32(p.y);
    }
    void String(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
    }

    void BeginChunk(uint16_t id) {
        open_.push_back(bytes_.size());
        U16(id);
        U32(0);
    }
    void EndChunk() {
        const size_t start = open_.back();
        open_.pop_back();
        const uint32_t length = static_cast<uint32_t>(bytes_.size() - start);
        for (int k = 0; k < 4; ++k) bytes_[start + 2 + k] = static_cast<uint8_t>(length >> (8 * k));
    }

private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> open_;
};
