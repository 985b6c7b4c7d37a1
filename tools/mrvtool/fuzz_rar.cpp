// libFuzzer entry point: lists an archive from arbitrary bytes and unpacks
// every entry with a fixed password. Must never crash, hang or read out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/RarArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    archive::RarArchive rar;
    if (!rar.OpenBytes(std::vector<uint8_t>(data, data + size))) return 0;
    for (const archive::RarEntry& entry : rar.Entries()) (void)rar.Extract(entry, "password");
    return 0;
}
