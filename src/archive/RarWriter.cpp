/*
 * Collects names and file contents, then lays out a whole archive as one byte vector. AddDirectory
 * and AddFile bring names into stored form through StoredName and keep them; Build sorts copies,
 * leaving the object unchanged, and has AppendEntry write a header and its data for each. A header
 * starts with a zero checksum, which SealHeader fills in before the data follows.
 */
#include "archive/RarWriter.h"

#include <algorithm>

#include "archive/Crc32.h"
#include "archive/RarCipher.h"

namespace archive {

namespace {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kHostWin32 = 2;
constexpr uint8_t kUnpackVersion = 20;
constexpr uint8_t kMethodStore = 0x30;
constexpr uint16_t kFlagPassword = 0x04;
constexpr uint16_t kFlagDirectory = 0xE0;
constexpr uint16_t kFlagLongBlock = 0x8000;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Fills in the 16-bit CRC of the header starting at `start`.
void SealHeader(std::vector<uint8_t>& out, size_t start) {
    // Covers everything after the two checksum bytes up to the current end of out, so the header
    // must be complete and its data not yet appended. The low 16 bits are kept.
    uint32_t crc = Crc32(out.data() + start + 2, out.size() - start - 2);
    out[start] = static_cast<uint8_t>(crc);
    out[start + 1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace

std::string RarWriter::StoredName(const std::string& path) {
    std::string name;
    // "/a/b/" becomes "a\b" and "/" becomes empty; doubled separators inside a path stay.
    for (char c : path) name += c == '/' ? '\\' : c;
    while (!name.empty() && name.back() == '\\') name.pop_back();
    while (!name.empty() && name.front() == '\\') name.erase(name.begin());
    return name;
}

void RarWriter::AddDirectory(const std::string& path) {
    std::string name = StoredName(path);
    if (name.empty()) return;
    // For "a\b\c" this adds "a", then "a\b", before the name itself.
    for (size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1))
        AddDirectory(name.substr(0, cut));
    if (std::find(directories_.begin(), directories_.end(), name) == directories_.end())
        directories_.push_back(name);
}

void RarWriter::AddFile(const std::string& path, std::vector<uint8_t> data) {
    std::string name = StoredName(path);
    size_t cut = name.rfind('\\');
    if (cut != std::string::npos) AddDirectory(name.substr(0, cut));
    files_.push_back({name, std::move(data)});
}

void RarWriter::AppendEntry(std::vector<uint8_t>& out, const std::string& name,
                            const std::vector<uint8_t>* data) const {
    // A null pointer means a directory; an empty file comes as a pointer to an empty vector.
    const bool directory = data == nullptr;
    const bool encrypt = !directory && !password_.empty();
    std::vector<uint8_t> packed;
    if (data) {
        packed = *data;
        if (encrypt) {
            // Rounds up to whole blocks, as the cipher skips a partial one: 20 bytes become 32.
            // The unpacked size written below stays 20, which tells data from padding.
            size_t blocks = (packed.size() + Rar20Cipher::kBlockSize - 1) / Rar20Cipher::kBlockSize;
            packed.resize(blocks * Rar20Cipher::kBlockSize, 0);
            Rar20Cipher(password_).Encrypt(packed.data(), packed.size());
        }
    }
    uint16_t flags = kFlagLongBlock;
    if (directory) flags |= kFlagDirectory;
    if (encrypt) flags |= kFlagPassword;

    size_t start = out.size();
    Put16(out, 0);  // header CRC, filled in below
    out.push_back(0x74);
    Put16(out, flags);
    // The fixed fields from the checksum to the attributes take 32 bytes; the name "a\b" makes it
    // 35.
    Put16(out, static_cast<uint32_t>(32 + name.size()));
    Put32(out, static_cast<uint32_t>(packed.size()));
    Put32(out, data ? static_cast<uint32_t>(data->size()) : 0);
    out.push_back(kHostWin32);
    // Taken over the plain data, before padding and encryption.
    Put32(out, data ? Crc32(data->data(), data->size()) : 0);
    Put32(out, fileTime_);
    out.push_back(kUnpackVersion);
    out.push_back(kMethodStore);
    Put16(out, static_cast<uint32_t>(name.size()));
    Put32(out, directory ? kAttrDirectory : kAttrArchive);
    out.insert(out.end(), name.begin(), name.end());
    SealHeader(out, start);
    out.insert(out.end(), packed.begin(), packed.end());
}

std::vector<uint8_t> RarWriter::Build() const {
    std::vector<uint8_t> out(kMarker, kMarker + sizeof(kMarker));
    size_t start = out.size();
    Put16(out, 0);
    out.push_back(0x73);
    Put16(out, 0);   // flags
    Put16(out, 13);  // header size
    Put16(out, 0);   // reserved
    Put32(out, 0);   // reserved
    SealHeader(out, start);

    std::vector<std::string> directories = directories_;
    // A string sorts before longer ones that begin with it, so "a" comes before "a\b".
    std::sort(directories.begin(), directories.end());
    for (const std::string& d : directories) AppendEntry(out, d, nullptr);

    std::vector<const File*> files;
    for (const File& f : files_) files.push_back(&f);
    // Sorting pointers avoids copying the contents; files of equal name keep the order they were
    // added in.
    std::stable_sort(files.begin(), files.end(),
                     [](const File* a, const File* b) { return a->name < b->name; });
    for (const File* f : files) AppendEntry(out, f->name, &f->data);
    return out;
}

void ScrambleBytes(std::vector<uint8_t>& bytes, uint8_t constant) {
    // The cast wraps: 250 + 10 is stored as 4, and UnscrambleBytes turns 4 - 10 back into 250.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(b + constant);
}

void UnscrambleBytes(std::vector<uint8_t>& bytes, uint8_t constant) {
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(b - constant);
}

}  // namespace archive
