// Reader for RAR archives of the 1.x and 2.x generations: lists the entries
// and unpacks one entry into memory, with the password ciphers and the CRC
// check of those versions. Works on untrusted files: every size read from the
// archive is checked against the file, and damaged data fails cleanly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

enum class RarHost : uint8_t { MsDos = 0, Os2 = 1, Win32 = 2, Unix = 3 };

// One entry as the archive lists it.
struct RarEntry {
    std::string name;             // path as stored (usually with '\' separators)
    uint64_t packedSize = 0;
    uint64_t unpackedSize = 0;
    uint8_t hostOs = 0;           // see RarHost
    uint32_t crc = 0;             // CRC-32 of the data (16-bit sum in RAR 1.4 archives)
    uint32_t fileTime = 0;        // MS-DOS date and time
    uint8_t unpackVersion = 0;    // 13, 15, 20, ...
    uint8_t method = 0;           // 0x30 stored ... 0x35 best compression
    uint32_t attributes = 0;      // host file attributes
    uint16_t flags = 0;           // header flags
    bool encrypted = false;
    bool solid = false;           // continues the compressed stream of the entries before
    bool directory = false;

    // Where the packed data lies in the archive file.
    uint64_t dataOffset = 0;
    bool oldFormat = false;       // from a RAR 1.4 archive
};

class RarArchive {
public:
    // Limits for untrusted archives.
    static constexpr uint64_t kMaxEntrySize = uint64_t{1} << 30;
    static constexpr size_t kMaxEntries = 1u << 20;

    RarArchive();
    ~RarArchive();
    RarArchive(const RarArchive&) = delete;
    RarArchive& operator=(const RarArchive&) = delete;

    // Reads the entry list of an archive file. Returns false when the file
    // cannot be opened or is not a RAR archive. A damaged or truncated list
    // keeps the entries read before the damage and sets Damage().
    bool Open(const std::string& path);
    // The same from bytes in memory.
    bool OpenBytes(std::vector<uint8_t> bytes);

    const std::vector<RarEntry>& Entries() const { return entries_; }
    // Empty when the whole list was read; otherwise what stopped it.
    const std::string& Damage() const { return damage_; }

    // First entry whose name matches, ignoring letter case and treating '\'
    // and '/' alike.
    const RarEntry* Find(std::string_view name) const;

    // Unpacks an entry; nullopt on failure (reason in *why): directory,
    // unsupported version or method, damaged data or CRC mismatch (which is
    // also what a wrong password gives).
    std::optional<std::vector<uint8_t>> Extract(const RarEntry& entry, std::string_view password,
                                                std::string* why = nullptr);

    static bool NamesMatch(std::string_view a, std::string_view b);

private:
    struct DecoderState;

    bool ReadAt(uint64_t offset, void* buffer, size_t size) const;
    bool Parse();
    bool ParseOld();
    bool ParseNew();
    bool Unpack(size_t index, std::string_view password, bool solid, std::vector<uint8_t>& out,
                std::string* why);

    int fd_ = -1;
    std::vector<uint8_t> bytes_;
    uint64_t fileSize_ = 0;
    bool archiveSolid_ = false;
    std::vector<RarEntry> entries_;
    std::string damage_;

    // Decoders kept between calls so that the entries of a solid archive,
    // extracted in order, are unpacked once each.
    std::unique_ptr<DecoderState> decoders_;
    long lastUnpacked_ = -1;
    std::string lastPassword_;
};

// Plain operations over an archive file.
// Lists the entries in archive order; returns their number (0 on failure).
size_t ListArchive(const std::string& archivePath, std::vector<RarEntry>& entries);
// Unpacks the named entry; false (and `data` empty) on any failure.
bool GetArchiveEntry(const std::string& entryName, const std::string& archivePath,
                     const std::string& password, std::vector<uint8_t>& data);

// Text for listings.
const char* RarHostName(uint8_t hostOs);
const char* RarMethodName(uint8_t method);

}  // namespace archive
