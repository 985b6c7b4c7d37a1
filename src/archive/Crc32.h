// CRC-32 (the zip/PNG polynomial) and the older 16-bit archive checksum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

// The 256 entries of the reflected 0xEDB88320 table; the RAR ciphers use it
// as a mixing table too.
const uint32_t* Crc32Table();

// Raw register update without the initial and final inversion.
uint32_t Crc32Update(uint32_t state, const uint8_t* data, size_t size);

// Standard CRC-32 of a buffer; `previous` continues an earlier result.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t previous = 0);

// The rotating 16-bit sum that RAR 1.4 archives store instead of a CRC.
uint16_t Checksum14(const uint8_t* data, size_t size, uint16_t previous = 0);

}  // namespace archive
