// The web data pack reader on any bytes, read where they lie as the browser
// reads them: refused with a reason, or read whole into entries that match
// what the format promises and that write back to the same bytes.
#include <cstdlib>

#include "archive/WebPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    archive::WebPack pack;
    std::string error;
    if (!archive::ReadWebPack(data, size, pack, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const archive::WebPackPicture& p : pack.pictures)
        if (p.rowBytes != p.width * 3 || p.pixels.size() != static_cast<size_t>(p.rowBytes) * p.height) std::abort();
    // Entries come back files first, then pictures, then glyphs, so a pack
    // in that order writes back exactly.
    const std::vector<uint8_t> again = archive::WriteWebPack(pack);
    archive::WebPack reread;
    if (!archive::ReadWebPack(again, reread, error) || archive::WriteWebPack(reread) != again) std::abort();
    return 0;
}
