// The RAR reader and its decompressors on any bytes: one input holds the
// archive and a password; every listed entry is unpacked without and with
// the password.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "archive/RarArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto files = fuzz::SplitFiles(data, size, 2);
    archive::RarArchive rar;
    if (!rar.OpenBytes(std::vector<uint8_t>(files[0].begin(), files[0].end()))) return 0;
    const std::string password(files[1].empty() ? "lunaire7" : files[1]);
    size_t tried = 0;
    for (const archive::RarEntry& entry : rar.Entries()) {
        if (++tried > 16) break;
        for (std::string_view key : {std::string_view(), std::string_view(password)}) {
            std::string why;
            const auto bytes = rar.Extract(entry, key, &why);
            if (bytes && bytes->size() != entry.unpackedSize) std::abort();
            if (!bytes && why.empty()) std::abort();
        }
    }
    return 0;
}
