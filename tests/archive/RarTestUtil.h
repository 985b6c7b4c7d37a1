// Helpers that build RAR archive bytes by hand for the reader tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/TestFiles.h"

namespace rartest {

using Bytes = std::vector<uint8_t>;

// Packs a string of '0'/'1' (other characters ignored) most significant bit
// first, padding the last byte with zeros.
Bytes Bits(std::string_view bits);
Bytes FromString(std::string_view text);
Bytes FromHex(std::string_view hex);

// A uuencoded file from tests/archive/data.
Bytes ReadUuFile(const std::string& name);

// One file header of a RAR 1.5+ archive. Defaults make a stored RAR 2.0
// entry; `packed` is written as the entry's data.
struct FileSpec {
    std::string name{};
    uint16_t flags = 0x8000;
    uint32_t packSize = 0xFFFFFFFF;  // default: packed.size()
    uint32_t unpSize = 0xFFFFFFFF;   // default: packed.size()
    uint8_t host = 2;
    uint32_t crc = 0;
    bool autoCrc = true;             // crc = CRC-32 of `plain` (or of `packed`)
    uint32_t time = 0x2CD56000;
    uint8_t version = 20;
    uint8_t method = 0x30;
    uint32_t attributes = 0x20;
    Bytes plain{};                     // for the CRC when it differs from `packed`
    Bytes packed{};
    Bytes extra{};                     // appended to the header after the name
    bool breakHeaderCrc = false;
};

class ArchiveBuilder {
public:
    ArchiveBuilder& Marker();
    ArchiveBuilder& Main(uint16_t flags = 0);
    ArchiveBuilder& File(const FileSpec& spec);
    // Any other block; with `data` the long-block flag and size are set.
    ArchiveBuilder& Block(uint8_t type, uint16_t flags, const Bytes& body, const Bytes& data = {});
    Bytes Build() const { return bytes_; }

private:
    Bytes bytes_;
};

// A plain archive with the usual marker and archive header.
ArchiveBuilder NewArchive(uint16_t mainFlags = 0);

// RAR 1.4 ("RE~^") archives.
struct OldFileSpec {
    std::string name{};
    uint8_t attributes = 0x20;
    uint8_t flags = 0;
    uint8_t version = 2;  // 2 = unpack version 1.3
    uint8_t method = 0;   // 0 = stored
    uint32_t unpSize = 0xFFFFFFFF;
    Bytes plain{};          // for the checksum
    Bytes packed{};
};
Bytes OldArchive(const std::vector<OldFileSpec>& files, uint8_t mainFlags = 0);

using testsupport::TempDir;

}  // namespace rartest
