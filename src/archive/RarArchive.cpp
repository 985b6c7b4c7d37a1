/*
 * Lists the entries of a RAR archive, in the layout with 7-byte block headers or the older "RE~^"
 * one, and extracts them with a checksum test. Open or OpenBytes sets the byte source and runs
 * Parse, which fills entries_ and notes in damage_ why a listing stopped early. Extract vets an
 * entry, works out which earlier entries its compressed stream depends on, and calls Unpack for
 * each, which reads, decrypts and decodes. The decoders stay alive between calls, and
 * lastUnpacked_ and lastPassword_ tell whether the next solid entry can continue from them. The
 * free functions at the end wrap this for one-off use.
 */
#include "archive/RarArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "archive/Crc32.h"
#include "archive/Rar15Decoder.h"
#include "archive/Rar20Decoder.h"
#include "archive/RarCipher.h"

namespace archive {

namespace {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kOldMarker[4] = {0x52, 0x45, 0x7E, 0x5E};  // "RE~^"

enum BlockType : uint8_t {
    kMainBlock = 0x73,
    kFileBlock = 0x74,
    kSubBlock = 0x77,
    kEndBlock = 0x7B,
};

enum HeaderFlags : uint16_t {
    kSplitBefore = 0x01,
    kSplitAfter = 0x02,
    kPassword = 0x04,
    kComment = 0x08,
    kSolid = 0x10,
    kDirectoryMask = 0xE0,
    kLarge = 0x100,
    kUnicodeName = 0x200,
    kSalt = 0x400,
    kLongBlock = 0x8000,
};

constexpr uint16_t kMainComment = 0x02;
constexpr uint16_t kMainSolid = 0x08;
// The fields that start each block: CRC (2 bytes), type (1), flags (2) and header size (2). The
// size counts these 7 bytes too.
constexpr size_t kBaseHeader = 7;
constexpr size_t kMainHeader = 13;
constexpr size_t kFileHeader = 32;
constexpr size_t kOldFileHeader = 21;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The bytes are widened before shifting, since a top byte of 0x80 or more shifted by 24 as an int
// would run into the sign bit.
uint32_t Get32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The sum starts at byte 2 because the first two bytes hold the stored CRC, of which just the low
// 16 bits are kept. `end` must be at least 2.
uint16_t HeaderCrc(const uint8_t* header, size_t end) {
    return static_cast<uint16_t>(Crc32(header + 2, end - 2) & 0xFFFF);
}

// Ends the name at the first zero byte, so anything after it in the name field is dropped; without
// a zero the whole field is used.
std::string NameFromBytes(const uint8_t* p, size_t size) {
    size_t length = 0;
    while (length < size && p[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(p), length);
}

enum class Family { None, Rar15, Rar20 };

// Picks the decoder from the version an entry asks for. None makes Extract refuse the entry, even
// a stored one, since that test comes before the method is looked at.
Family DecoderFamily(const RarEntry& e) {
    if (e.oldFormat) return (e.unpackVersion == 10 || e.unpackVersion == 13) ? Family::Rar15 : Family::None;
    if (e.unpackVersion <= 15) return Family::Rar15;
    if (e.unpackVersion == 20 || e.unpackVersion == 26) return Family::Rar20;
    return Family::None;
}

bool IsStored(const RarEntry& e) { return e.method == 0x30; }
bool IsCompressed(const RarEntry& e) { return e.method >= 0x31 && e.method <= 0x35; }

void SetWhy(std::string* why, const char* text) {
    if (why) *why = text;
}

}  // namespace

// Each decoder is created on first use and then kept, because its dictionary and tables are what a
// later solid entry continues from.
struct RarArchive::DecoderState {
    std::unique_ptr<Rar15Decoder> rar15;
    std::unique_ptr<Rar20Decoder> rar20;
};

RarArchive::RarArchive() = default;

RarArchive::~RarArchive() {
    if (fd_ >= 0) close(fd_);
}

// Replaces whatever was open before. Directories, pipes and devices are refused, as the size from
// fstat is the bound for later reads.
bool RarArchive::Open(const std::string& path) {
    if (fd_ >= 0) close(fd_);
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat info {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    fileSize_ = static_cast<uint64_t>(info.st_size);
    bytes_.clear();
    return Parse();
}

// Takes over the buffer; fd_ at -1 is what makes ReadAt use it instead of a file.
bool RarArchive::OpenBytes(std::vector<uint8_t> bytes) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    bytes_ = std::move(bytes);
    fileSize_ = bytes_.size();
    return Parse();
}

// Reads exactly `size` bytes or fails; on failure the buffer may be partly filled.
bool RarArchive::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    // Comparing with the space left avoids computing offset + size, which could wrap around for a
    // huge offset.
    if (offset > fileSize_ || size > fileSize_ - offset) return false;
    if (fd_ < 0) {
        if (size > 0) std::memcpy(buffer, bytes_.data() + offset, size);
        return true;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        // pread may return fewer bytes than asked for, so the loop goes on; 0 means the file has
        // become shorter since it was opened.
        ssize_t got = pread(fd_, out, size, static_cast<off_t>(offset));
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Returns false just when the start is not a RAR marker. A damaged archive still gives true, with
// damage_ set and the entries found so far kept.
bool RarArchive::Parse() {
    entries_.clear();
    damage_.clear();
    decoders_.reset();
    // The index would otherwise point into the previous archive's entries, with no decoder state
    // behind it.
    lastUnpacked_ = -1;
    archiveSolid_ = false;

    uint8_t start[7];
    if (!ReadAt(0, start, sizeof(start))) {
        // Too short for the 7-byte marker, but four bytes are enough to recognise the old one.
        if (ReadAt(0, start, 4) && std::memcmp(start, kOldMarker, 4) == 0) {
            damage_ = "truncated archive header";
            return true;
        }
        return false;
    }
    if (std::memcmp(start, kMarker, sizeof(kMarker)) == 0) return ParseNew();
    if (std::memcmp(start, kOldMarker, sizeof(kOldMarker)) == 0) return ParseOld();
    return false;
}

bool RarArchive::ParseNew() {
    uint64_t pos = sizeof(kMarker);
    // Header sizes are 16-bit, at most 0xFFFF, so any header fits in this buffer.
    uint8_t header[0x10000];

    // Archive header.
    if (!ReadAt(pos, header, kBaseHeader)) {
        damage_ = "truncated archive header";
        return true;
    }
    uint16_t mainSize = Get16(header + 5);
    uint16_t mainFlags = Get16(header + 3);
    if (header[2] != kMainBlock || mainSize < kBaseHeader || !ReadAt(pos, header, mainSize)) {
        damage_ = "damaged archive header";
        return true;
    }
    // With a comment inside, only the fixed part is covered by the CRC.
    size_t crcEnd = ((mainFlags & kMainComment) && mainSize > kMainHeader) ? kMainHeader : mainSize;
    if (HeaderCrc(header, crcEnd) != Get16(header) && HeaderCrc(header, mainSize) != Get16(header)) {
        damage_ = "damaged archive header";
        return true;
    }
    archiveSolid_ = (mainFlags & kMainSolid) != 0;
    pos += mainSize;

    while (pos < fileSize_) {
        if (entries_.size() >= kMaxEntries) {
            damage_ = "too many entries";
            return true;
        }
        if (!ReadAt(pos, header, kBaseHeader)) {
            damage_ = "truncated block header";
            return true;
        }
        uint8_t type = header[2];
        uint16_t flags = Get16(header + 3);
        uint16_t size = Get16(header + 5);
        if (size < kBaseHeader) {
            damage_ = "damaged block header";
            return true;
        }
        if (!ReadAt(pos, header, size)) {
            damage_ = "truncated block header";
            return true;
        }
        // Either type ends the listing normally, without setting damage_.
        if (type == kSubBlock || type == kEndBlock) return true;

        // Other blocks are skipped. With kLongBlock a 4-byte data size follows the base header, so
        // a 20-byte header with 100 bytes of data moves on by 120. Since size is at least 7, pos
        // always advances.
        if (type != kFileBlock) {
            uint64_t next = pos + size;
            if (flags & kLongBlock) {
                if (size < kBaseHeader + 4) {
                    damage_ = "damaged block header";
                    return true;
                }
                next += Get32(header + 7);
            }
            if (next > fileSize_) {
                damage_ = "truncated block";
                return true;
            }
            pos = next;
            continue;
        }

        // File header.
        size_t fixed = kFileHeader + ((flags & kLarge) ? 8 : 0);
        if (size < fixed) {
            damage_ = "damaged file header";
            return true;
        }
        RarEntry e;
        e.flags = flags;
        e.packedSize = Get32(header + 7);
        e.unpackedSize = Get32(header + 11);
        e.hostOs = header[15];
        e.crc = Get32(header + 16);
        e.fileTime = Get32(header + 20);
        e.unpackVersion = header[24];
        e.method = header[25];
        size_t nameSize = Get16(header + 26);
        e.attributes = Get32(header + 28);
        // The upper halves of both sizes follow the 32 fixed bytes: a low half of 0 and a high
        // half of 1 mean 4 GiB.
        if (flags & kLarge) {
            e.packedSize |= uint64_t{Get32(header + 32)} << 32;
            e.unpackedSize |= uint64_t{Get32(header + 36)} << 32;
        }
        // The subtraction can't wrap, as size was checked against `fixed` above.
        if (nameSize > size - fixed) {
            damage_ = "damaged file header";
            return true;
        }
        uint16_t stored = Get16(header);
        bool crcOk = HeaderCrc(header, size) == stored;
        if (!crcOk && (flags & kComment)) {
            // A comment inside the header is outside the CRC.
            size_t end = fixed + nameSize + ((flags & kSalt) ? 8 : 0);
            crcOk = end <= size && HeaderCrc(header, end) == stored;
        }
        if (!crcOk) {
            damage_ = "damaged file header";
            return true;
        }
        e.name = NameFromBytes(header + fixed, nameSize);
        e.encrypted = (flags & kPassword) != 0;
        e.solid = (flags & kSolid) != 0;
        // A directory has all three mask bits set; fewer bits mean something else. Versions before
        // 20 may instead mark it with the DOS directory attribute, 0x10.
        e.directory = (flags & kDirectoryMask) == kDirectoryMask ||
                      (e.unpackVersion < 20 && (e.attributes & 0x10) != 0);
        e.dataOffset = pos + size;
        // An entry whose data runs past the end is left out, so the data of each listed entry lay
        // within the file when it was parsed.
        if (e.dataOffset > fileSize_ || e.packedSize > fileSize_ - e.dataOffset) {
            damage_ = "truncated entry data";
            return true;
        }
        pos = e.dataOffset + e.packedSize;
        entries_.push_back(std::move(e));
    }
    return true;
}

// Reads the old layout: a main header that includes the marker, then 21-byte file headers, each
// followed by its name and data. Header checksums are not tested here, so the size checks alone
// decide what counts as damaged.
bool RarArchive::ParseOld() {
    uint8_t header[kOldFileHeader + 256];
    if (!ReadAt(0, header, 7)) {
        damage_ = "truncated archive header";
        return true;
    }
    uint16_t mainSize = Get16(header + 4);
    if (mainSize < 7 || mainSize > fileSize_) {
        damage_ = "damaged archive header";
        return true;
    }
    archiveSolid_ = (header[6] & kMainSolid) != 0;
    uint64_t pos = mainSize;

    while (pos < fileSize_) {
        if (entries_.size() >= kMaxEntries) {
            damage_ = "too many entries";
            return true;
        }
        if (!ReadAt(pos, header, kOldFileHeader)) {
            damage_ = "truncated file header";
            return true;
        }
        RarEntry e;
        e.oldFormat = true;
        e.packedSize = Get32(header);
        e.unpackedSize = Get32(header + 4);
        e.crc = Get16(header + 8);
        uint16_t size = Get16(header + 10);
        e.fileTime = Get32(header + 12);
        e.attributes = header[16];
        e.flags = header[17];
        // Maps the old version byte to the numbers DecoderFamily expects.
        e.unpackVersion = header[18] == 2 ? 13 : 10;
        size_t nameSize = header[19];
        // Shifts the method into the newer numbering, so IsStored and IsCompressed work for both
        // layouts: 0 becomes 0x30 and 3 becomes 0x33.
        e.method = static_cast<uint8_t>(0x30 + header[20]);
        // The name is read over the fixed fields in the same buffer, so every field must have been
        // taken out before this. A one-byte name length keeps it within the buffer.
        if (size < kOldFileHeader + nameSize || !ReadAt(pos + kOldFileHeader, header, nameSize)) {
            damage_ = "damaged file header";
            return true;
        }
        e.name = NameFromBytes(header, nameSize);
        e.hostOs = static_cast<uint8_t>(RarHost::MsDos);
        e.encrypted = (e.flags & kPassword) != 0;
        // The solid flag belongs to the whole archive here; the first entry has nothing before it
        // to build on.
        e.solid = archiveSolid_ && !entries_.empty();
        e.directory = (e.attributes & 0x10) != 0;
        e.dataOffset = pos + size;
        if (e.dataOffset > fileSize_ || e.packedSize > fileSize_ - e.dataOffset) {
            damage_ = "truncated entry data";
            return true;
        }
        pos = e.dataOffset + e.packedSize;
        entries_.push_back(std::move(e));
    }
    return true;
}

// Ignores the case of ASCII letters and treats both slashes as equal, so "Dir\A.txt" matches
// "dir/a.txt". Other bytes must be identical.
bool RarArchive::NamesMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i] == '\\' ? '/' : a[i]);
        unsigned char y = static_cast<unsigned char>(b[i] == '\\' ? '/' : b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Returns the first match in archive order. The pointer goes into entries_ and is invalid once
// another archive is opened.
const RarEntry* RarArchive::Find(std::string_view name) const {
    for (const RarEntry& e : entries_)
        if (NamesMatch(e.name, name)) return &e;
    return nullptr;
}

// Decodes one entry, with `solid` telling the decoder to keep its state. It relies on Extract
// having checked version, method and size limit, and it does not verify the checksum.
bool RarArchive::Unpack(size_t index, std::string_view password, bool solid,
                        std::vector<uint8_t>& out, std::string* why) {
    const RarEntry& e = entries_[index];
    std::vector<uint8_t> packed(static_cast<size_t>(e.packedSize));
    if (!ReadAt(e.dataOffset, packed.data(), packed.size())) {
        SetWhy(why, "cannot read the packed data");
        return false;
    }
    if (e.encrypted) {
        if (e.oldFormat || e.unpackVersion == 13) {
            Rar13Cipher(password).Decrypt(packed.data(), packed.size());
        } else if (e.unpackVersion == 15) {
            Rar15Cipher(password).Apply(packed.data(), packed.size());
        } else if (e.unpackVersion == 20 || e.unpackVersion == 26) {
            Rar20Cipher(password).Decrypt(packed.data(), packed.size());
        } else {
            SetWhy(why, "unsupported encryption");
            return false;
        }
    }
    out.clear();
    if (IsStored(e)) {
        // Packed data may be longer than the entry, and the surplus is cut off; shorter data can't
        // be made whole.
        if (packed.size() < e.unpackedSize) {
            SetWhy(why, "stored data is shorter than the entry");
            return false;
        }
        packed.resize(static_cast<size_t>(e.unpackedSize));
        out = std::move(packed);
        return true;
    }
    // Room for typical ratios only; a hostile size claim grows the buffer
    // no further than the data actually decodes.
    out.reserve(static_cast<size_t>(std::min<uint64_t>(e.unpackedSize, packed.size() * 8 + 4096)));
    if (!decoders_) decoders_ = std::make_unique<DecoderState>();
    bool ok;
    if (DecoderFamily(e) == Family::Rar15) {
        if (!decoders_->rar15) decoders_->rar15 = std::make_unique<Rar15Decoder>();
        ok = decoders_->rar15->Unpack(packed.data(), packed.size(), e.unpackedSize, solid, out);
    } else {
        if (!decoders_->rar20) decoders_->rar20 = std::make_unique<Rar20Decoder>();
        ok = decoders_->rar20->Unpack(packed.data(), packed.size(), e.unpackedSize, solid, out);
    }
    if (!ok) SetWhy(why, "damaged compressed data");
    return ok;
}

// Returns the entry's bytes, or nullopt with a reason in `why`. For a solid entry this can mean
// decoding the entries before it first, so extracting in archive order is the cheapest way.
std::optional<std::vector<uint8_t>> RarArchive::Extract(const RarEntry& entry,
                                                        std::string_view password,
                                                        std::string* why) {
    // The index comes from the entry's address, so it has to be an element of entries_; a copy is
    // refused even if its fields are equal.
    if (entries_.empty() || &entry < entries_.data() || &entry >= entries_.data() + entries_.size()) {
        SetWhy(why, "entry is not from this archive");
        return std::nullopt;
    }
    const size_t index = static_cast<size_t>(&entry - entries_.data());
    if (entry.directory) {
        SetWhy(why, "entry is a directory");
        return std::nullopt;
    }
    if (entry.flags & (kSplitBefore | kSplitAfter)) {
        SetWhy(why, "entry continues in another volume");
        return std::nullopt;
    }
    Family family = DecoderFamily(entry);
    if (family == Family::None) {
        SetWhy(why, "unsupported unpack version");
        return std::nullopt;
    }
    if (!IsStored(entry) && !IsCompressed(entry)) {
        SetWhy(why, "unsupported method");
        return std::nullopt;
    }
    if (entry.unpackedSize > kMaxEntrySize) {
        SetWhy(why, "entry too large");
        return std::nullopt;
    }

    std::vector<uint8_t> data;
    if (IsStored(entry)) {
        // Stored entries bypass the decoders and leave lastUnpacked_ alone, so reading one does
        // not interrupt a solid run.
        if (!Unpack(index, password, false, data, why)) return std::nullopt;
    } else {
        // Entries of one compressed stream: this one and, for a solid entry,
        // those before it back to the one that starts the stream.
        auto joins = [&](const RarEntry& e) {
            // Directories, stored entries and those for the other decoder are passed over, as they
            // add nothing to this stream.
            return !e.directory && IsCompressed(e) && DecoderFamily(e) == family &&
                   e.unpackedSize <= kMaxEntrySize;
        };
        size_t first = index;
        if (entry.solid) {
            // Walks back to the nearest joining entry that is not solid. If entry 0 is not solid
            // and 1 to 3 are, asking for 3 gives first = 0.
            for (size_t i = index; i-- > 0;) {
                if (!joins(entries_[i])) continue;
                first = i;
                if (!entries_[i].solid) break;
            }
        }
        // Continue from the last entry unpacked when it lies in this run.
        size_t from = first;
        bool continuing = false;
        // In that example, with entry 1 unpacked last, decoding resumes at 2. The password has to
        // match, because another one would have left different bytes in the dictionary.
        if (entry.solid && password == lastPassword_ && lastUnpacked_ >= static_cast<long>(first) &&
            lastUnpacked_ < static_cast<long>(index)) {
            from = static_cast<size_t>(lastUnpacked_) + 1;
            continuing = true;
        }
        // Cleared before decoding, so that after a failure midway no later call continues from a
        // half-finished state.
        lastUnpacked_ = -1;
        std::vector<uint8_t> skipped;
        for (size_t i = from; i < index; ++i) {
            if (!joins(entries_[i])) continue;
            // The output is thrown away; what counts is the dictionary and tables it leaves. The
            // first entry of a fresh run passes false and so resets the decoder.
            if (!Unpack(i, password, continuing, skipped, why)) return std::nullopt;
            continuing = true;
        }
        if (!Unpack(index, password, continuing || (entry.solid && first != index), data, why))
            return std::nullopt;
        // Set before the size and checksum tests, since the decoder has moved past this entry
        // whatever they say.
        lastUnpacked_ = static_cast<long>(index);
        lastPassword_ = password;
    }

    if (data.size() != entry.unpackedSize) {
        SetWhy(why, "data is shorter than the entry");
        return std::nullopt;
    }
    // The old layout stores a 16-bit checksum, the newer one a full CRC-32.
    bool crcOk = entry.oldFormat ? Checksum14(data.data(), data.size()) == (entry.crc & 0xFFFF)
                                 : Crc32(data.data(), data.size()) == entry.crc;
    if (!crcOk) {
        SetWhy(why, "CRC mismatch (wrong password or damaged data)");
        return std::nullopt;
    }
    return data;
}

// Returns 0 both when the archive can't be opened and when it has no entries. From a damaged
// archive, the entries before the damage are still listed.
size_t ListArchive(const std::string& archivePath, std::vector<RarEntry>& entries) {
    entries.clear();
    RarArchive archive;
    if (!archive.Open(archivePath)) return 0;
    entries = archive.Entries();
    return entries.size();
}

// On failure `data` is left empty, with no reason given. The archive object lives for one call, so
// fetching several solid entries this way decodes their shared run anew each time; keeping a
// RarArchive avoids that.
bool GetArchiveEntry(const std::string& entryName, const std::string& archivePath,
                     const std::string& password, std::vector<uint8_t>& data) {
    data.clear();
    RarArchive archive;
    if (!archive.Open(archivePath)) return false;
    const RarEntry* entry = archive.Find(entryName);
    if (!entry) return false;
    auto result = archive.Extract(*entry, password);
    if (!result) return false;
    data = std::move(*result);
    return true;
}

const char* RarHostName(uint8_t hostOs) {
    switch (hostOs) {
        case 0: return "MS-DOS";
        case 1: return "OS/2";
        case 2: return "Win32";
        case 3: return "Unix";
        case 4: return "MacOS";
        case 5: return "BeOS";
        default: return "unknown";
    }
}

// Names the same method codes that IsStored and IsCompressed accept; the strings are literals and
// must not be freed.
const char* RarMethodName(uint8_t method) {
    switch (method) {
        case 0x30: return "store";
        case 0x31: return "fastest";
        case 0x32: return "fast";
        case 0x33: return "normal";
        case 0x34: return "good";
        case 0x35: return "best";
        default: return "unknown";
    }
}

}  // namespace archive
