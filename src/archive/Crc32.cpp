/*
 * Checks archive bytes in two ways: a CRC run a byte at a time through a table built on the first
 * call and shared afterwards, and a 16-bit sum with rotation.
 */
#include "archive/Crc32.h"

#include <array>

namespace archive {

namespace {

std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    return table;
}

}  // namespace

const uint32_t* Crc32Table() {
    static const std::array<uint32_t, 256> table = MakeTable();
    return table.data();
}

uint32_t Crc32Update(uint32_t state, const uint8_t* data, size_t size) {
    const uint32_t* table = Crc32Table();
    for (size_t i = 0; i < size; ++i) state = table[(state ^ data[i]) & 0xFF] ^ (state >> 8);
    return state;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t previous) {
    // Inverting previous undoes the final inversion of the earlier call, and the default 0 becomes
    // the start register 0xFFFFFFFF.
    return ~Crc32Update(~previous, data, size);
}

uint16_t Checksum14(const uint8_t* data, size_t size, uint16_t previous) {
    uint32_t sum = previous;
    for (size_t i = 0; i < size; ++i) {
        sum = (sum + data[i]) & 0xFFFF;
        // Rotates left by one within 16 bits: 0x8001 becomes 0x0003.
        sum = ((sum << 1) | (sum >> 15)) & 0xFFFF;
    }
    return static_cast<uint16_t>(sum);
}

}  // namespace archive
