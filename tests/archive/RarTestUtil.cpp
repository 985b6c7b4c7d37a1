/*
 * Turns bit strings, hex, text and uuencoded fixtures into byte vectors, and writes archive blocks
 * around such data for the reader tests. ArchiveBuilder appends to one buffer, so call order is
 * archive order. A block starts with two zero bytes, then its header fields, and Seal fills the
 * two bytes in before the packed data is appended, which keeps the data out of the header
 * checksum. OldArchive writes the older layout in a single pass and seals nothing.
 */
#include "archive/RarTestUtil.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/Crc32.h"

namespace rartest {

namespace {

// Low byte first, so 0x1234 becomes 34 12. Bits above the sixteenth are dropped silently.
void Put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Needs a two-byte placeholder at start and nothing but the finished header after it. The checksum
// is the low half of a CRC-32 over the rest, 11 bytes for a 13-byte header.
void Seal(Bytes& out, size_t start) {
    uint32_t crc = archive::Crc32(out.data() + start + 2, out.size() - start - 2);
    out[start] = static_cast<uint8_t>(crc);
    out[start + 1] = static_cast<uint8_t>(crc >> 8);
}

// The mask makes space (0x20) and backtick (0x60) both zero, as uuencoders use either one.
int UuValue(char c) { return (c - 0x20) & 0x3F; }

}  // namespace

Bytes Bits(std::string_view bits) {
    Bytes out;
    int count = 0;
    uint8_t current = 0;
    for (char c : bits) {
        if (c != '0' && c != '1') continue;
        current = static_cast<uint8_t>((current << 1) | (c == '1'));
        if (++count == 8) {
            out.push_back(current);
            count = 0;
            current = 0;
        }
    }
    // Moves leftover bits to the top: 11 bits ending in 100 give a second byte of 0x80.
    if (count > 0) out.push_back(static_cast<uint8_t>(current << (8 - count)));
    return out;
}

Bytes FromString(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes FromHex(std::string_view hex) {
    Bytes out;
    // An odd last digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// A file that cannot be opened gives an empty result, not an error, so callers notice only when
// they use the bytes.
Bytes ReadUuFile(const std::string& name) {
    std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "data" / name;
    std::ifstream in(path);
    Bytes out;
    std::string line;
    bool inBody = false;
    while (std::getline(in, line)) {
        if (!inBody) {
            inBody = line.rfind("begin ", 0) == 0;
            continue;
        }
        if (line == "end") break;
        if (line.empty()) continue;
        // The first character is the line's decoded length; M stands for 45 bytes, held in 60
        // characters.
        int length = UuValue(line[0]);
        Bytes decoded;
        for (size_t i = 1; i + 3 < line.size() + 3 && static_cast<int>(decoded.size()) < length; i += 4) {
            int v[4];
            // Characters past the end count as zero, which covers lines whose trailing spaces were
            // stripped.
            for (int k = 0; k < 4; ++k) v[k] = i + k < line.size() ? UuValue(line[i + k]) : 0;
            decoded.push_back(static_cast<uint8_t>((v[0] << 2) | (v[1] >> 4)));
            decoded.push_back(static_cast<uint8_t>((v[1] << 4) | (v[2] >> 2)));
            decoded.push_back(static_cast<uint8_t>((v[2] << 6) | v[3]));
        }
        // Groups decode to three bytes each, so a length of 4 produces six and the last two are
        // cut here.
        decoded.resize(static_cast<size_t>(length));
        out.insert(out.end(), decoded.begin(), decoded.end());
    }
    return out;
}

ArchiveBuilder& ArchiveBuilder::Marker() {
    const uint8_t marker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    bytes_.insert(bytes_.end(), marker, marker + 7);
    return *this;
}

ArchiveBuilder& ArchiveBuilder::Main(uint16_t flags) {
    size_t start = bytes_.size();
    Put16(bytes_, 0);
    bytes_.push_back(0x73);
    Put16(bytes_, flags);
    // 13 is the whole header: 7 common bytes plus the 6 zero bytes below.
    Put16(bytes_, 13);
    Put16(bytes_, 0);
    Put32(bytes_, 0);
    Seal(bytes_, start);
    return *this;
}

ArchiveBuilder& ArchiveBuilder::File(const FileSpec& s) {
    // For a compressed entry, plain supplies both the CRC and the unpacked size, while packed
    // supplies the stored size. An empty plain means the entry is stored.
    const Bytes& forCrc = s.plain.empty() ? s.packed : s.plain;
    // Any value but 0xFFFFFFFF overrides the real size, so a test can make the header disagree
    // with the data.
    uint32_t packSize = s.packSize == 0xFFFFFFFF ? static_cast<uint32_t>(s.packed.size()) : s.packSize;
    uint32_t unpSize = s.unpSize == 0xFFFFFFFF ? static_cast<uint32_t>(forCrc.size()) : s.unpSize;
    size_t start = bytes_.size();
    Put16(bytes_, 0);
    bytes_.push_back(0x74);
    Put16(bytes_, s.flags);
    // 32 is the total of the fixed fields, from the checksum to the attributes.
    Put16(bytes_, static_cast<uint32_t>(32 + s.name.size() + s.extra.size()));
    Put32(bytes_, packSize);
    Put32(bytes_, unpSize);
    bytes_.push_back(s.host);
    Put32(bytes_, s.autoCrc ? archive::Crc32(forCrc.data(), forCrc.size()) : s.crc);
    Put32(bytes_, s.time);
    bytes_.push_back(s.version);
    bytes_.push_back(s.method);
    Put16(bytes_, static_cast<uint32_t>(s.name.size()));
    Put32(bytes_, s.attributes);
    bytes_.insert(bytes_.end(), s.name.begin(), s.name.end());
    bytes_.insert(bytes_.end(), s.extra.begin(), s.extra.end());
    Seal(bytes_, start);
    // Has to follow Seal, which would overwrite the damage.
    if (s.breakHeaderCrc) bytes_[start] ^= 0x5A;
    bytes_.insert(bytes_.end(), s.packed.begin(), s.packed.end());
    return *this;
}

ArchiveBuilder& ArchiveBuilder::Block(uint8_t type, uint16_t flags, const Bytes& body, const Bytes& data) {
    size_t start = bytes_.size();
    bool longBlock = !data.empty();
    Put16(bytes_, 0);
    bytes_.push_back(type);
    Put16(bytes_, longBlock ? (flags | 0x8000) : flags);
    // With data, a 3-byte body gives 7 + 4 + 3 = 14; the data itself is not counted.
    Put16(bytes_, static_cast<uint32_t>(7 + (longBlock ? 4 : 0) + body.size()));
    if (longBlock) Put32(bytes_, static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    Seal(bytes_, start);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

ArchiveBuilder NewArchive(uint16_t mainFlags) {
    ArchiveBuilder b;
    b.Marker().Main(mainFlags);
    return b;
}

Bytes OldArchive(const std::vector<OldFileSpec>& files, uint8_t mainFlags) {
    Bytes out = {0x52, 0x45, 0x7E, 0x5E};
    Put16(out, 7);
    out.push_back(mainFlags);
    for (const OldFileSpec& f : files) {
        const Bytes& forSum = f.plain.empty() ? f.packed : f.plain;
        Put32(out, static_cast<uint32_t>(f.packed.size()));
        Put32(out, f.unpSize == 0xFFFFFFFF ? static_cast<uint32_t>(forSum.size()) : f.unpSize);
        Put16(out, archive::Checksum14(forSum.data(), forSum.size()));
        // The fixed fields take 21 bytes. The name length is stored in one byte below, so names
        // must stay under 256 characters.
        Put16(out, static_cast<uint32_t>(21 + f.name.size()));
        Put32(out, 0x2CD56000);
        out.push_back(f.attributes);
        out.push_back(f.flags);
        out.push_back(f.version);
        out.push_back(static_cast<uint8_t>(f.name.size()));
        out.push_back(f.method);
        out.insert(out.end(), f.name.begin(), f.name.end());
        out.insert(out.end(), f.packed.begin(), f.packed.end());
    }
    return out;
}

}  // namespace rartest
