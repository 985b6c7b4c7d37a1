// The JPEG loader on any bytes: a picture comes back whole or not at all,
// and a cut-out mask built from it reads only its pixels.
#include <cstdlib>

#include "FuzzSupport.h"
#include "textures/TextureTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("p.jpg", {reinterpret_cast<const char*>(data), size});
    const std::unique_ptr<RgbImage> image = LoadJpeg("p.jpg");
    if (!image) return 0;
    if (image->width <= 0 || image->height <= 0 ||
        image->pixels.size() != static_cast<size_t>(image->width) * image->height * 3) {
        std::abort();
    }
    const std::vector<uint8_t> rgba = BuildMaskedPixels(*image, FailedPicture());
    if (rgba.size() != image->pixels.size() / 3 * 4) std::abort();
    return 0;
}
