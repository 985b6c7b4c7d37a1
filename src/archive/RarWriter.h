// Writes RAR 2.0 archives of stored (uncompressed) entries, optionally
// encrypted with the RAR 2.0 cipher: the format of the show's data container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive {

class RarWriter {
public:
    // MS-DOS date and time stamped on every entry: 2002-06-21 12:00:00.
    static constexpr uint32_t kDefaultTime = (uint32_t{(2002 - 1980) << 9 | 6 << 5 | 21} << 16) | (12 << 11);

    // An empty password writes plain entries.
    explicit RarWriter(std::string password = {}) : password_(std::move(password)) {}

    void SetFileTime(uint32_t dosTime) { fileTime_ = dosTime; }

    // Paths use '/' or '\'; they are stored with '\'. Parent directories of
    // a file are added as directory entries when they are missing.
    void AddDirectory(const std::string& path);
    void AddFile(const std::string& path, std::vector<uint8_t> data);

    // The archive: marker, archive header, every directory (parents before
    // children), then every file, each group in name order.
    std::vector<uint8_t> Build() const;

private:
    struct File {
        std::string name;
        std::vector<uint8_t> data;
    };

    static std::string StoredName(const std::string& path);
    void AppendEntry(std::vector<uint8_t>& out, const std::string& name, const std::vector<uint8_t>* data) const;

    std::string password_;
    uint32_t fileTime_ = kDefaultTime;
    std::vector<std::string> directories_;
    std::vector<File> files_;
};

// The container's scrambling: every byte offset by a constant, modulo 256.
void ScrambleBytes(std::vector<uint8_t>& bytes, uint8_t constant);
void UnscrambleBytes(std::vector<uint8_t>& bytes, uint8_t constant);

}  // namespace archive
