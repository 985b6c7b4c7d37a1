// JPEG pictures in the browser build: the page has no libjpeg, so a
// picture's pixels come from the web data pack, decoded on the host by the
// desktop's own decoder (textures/JpegReader.cpp) and found by a hash of the
// file's bytes. A file the host did not decode is one the desktop could not
// decode either, or one that is not in the data set: refused alike.
#include <fstream>
#include <iterator>
#include <vector>

#include "archive/WebPack.h"
#include "platform/web/WebData.h"
#include "textures/TextureTable.h"

namespace {

// The decoded picture the pack holds for these JPEG bytes; null when it has
// none (a file the host did not decode is one the desktop could not either,
// or one that is not in the data set).
std::unique_ptr<RgbImage> PictureFor(const uint8_t* data, size_t size) {
    const archive::WebPackPicture* picture =
        archive::FindPicture(platform::WebDataPack(), archive::PictureHash(data, size));
    if (!picture) return nullptr;
    auto image = std::make_unique<RgbImage>();
    image->width = picture->width;
    image->height = picture->height;
    image->rowBytes = picture->rowBytes;
    image->pixels = picture->pixels;
    return image;
}

}  // namespace

std::unique_ptr<RgbImage> DecodeJpegFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return PictureFor(bytes.data(), bytes.size());
}

std::unique_ptr<RgbImage> DecodeJpegBytes(const uint8_t* data, size_t size) {
    if (!data) return nullptr;
    return PictureFor(data, size);
}
