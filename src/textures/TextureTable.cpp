/*
 * Turns picture files into GL textures and stores their names in table slots. A picture goes from
 * its path to decoded RGB rows, then to a mipmapped texture under a fresh name. LoadTexture first
 * looks for a texture already made from the same file, while LoadMaskedTexture decodes its
 * pictures on each call. A picture that fails is reported and replaced by one white pixel, so the
 * slot still gets a usable texture. The functions that make textures need a current GL context and
 * leave the new texture bound.
 */
#include "textures/TextureTable.h"

#include <cstdio>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "textures/SharedPictures.h"

TextureTable MainTextures(20);

namespace {

void ReportMissingPicture(const char* path) { ShowMessageBox("-=(Status)=-", path); }

// Builds every mipmap level of the bound texture. Rows are tightly packed
// (a picture's row need not be a multiple of 4 bytes long).
void BuildMipmaps(int components, int width, int height, GLenum format, const uint8_t* pixels) {
    // With GL's default alignment of 4, a row of 5 RGB pixels (15 bytes) would be read as 16 and
    // each following row would slip. The caller's setting is put back afterwards.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

}  // namespace

RgbImage FailedPicture() {
    RgbImage white;
    white.rowBytes = 3;
    white.width = 1;
    white.height = 1;
    white.pixels.assign(3, 255);
    return white;
}

void LogPictureRead(const char* path) {
    if (g_consoleExists) ConsoleLog("... %s", path);
}

std::unique_ptr<RgbImage> LoadJpeg(const char* path) {
    LogPictureRead(path);
    return DecodeJpegFile(path);
}

void LoadTexture(TextureTable& table, const char* path, int slot) {
    if (!path) return;
    SharedPicture shared;
    if (FindSharedPicture(PictureUpload::Mipmapped, path, shared)) {
        LogPictureRead(path);
        table[slot] = shared.texture;
        // Binding and setting the environment here leaves the same GL state as the path that
        // builds a new texture, so callers need not know which one was taken.
        glBindTexture(GL_TEXTURE_2D, table[slot]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        return;
    }
    std::unique_ptr<RgbImage> image = LoadJpeg(path);
    const bool loaded = image != nullptr;
    if (!loaded) {
        ReportMissingPicture(path);
        image = std::make_unique<RgbImage>(FailedPicture());
    }
    table[slot] = BuildMipmappedTexture(3, image->width, image->height, GL_RGB, image->pixels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (loaded)
        KeepSharedPicture(PictureUpload::Mipmapped, path, {table[slot], image->width, image->height});
}

GLuint BuildMipmappedTexture(int components, int width, int height, GLenum format,
                             const uint8_t* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    BuildMipmaps(components, width, height, format, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

// Takes colour pixel i for mask pixel i by running number, not by column and row, so the two
// pictures line up only when their widths agree.
std::vector<uint8_t> BuildMaskedPixels(const RgbImage& mask, const RgbImage& colour) {
    const size_t count = static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height);
    const size_t colourCount = colour.pixels.size() / 3;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* out = &rgba[i * 4];
        if (i < colourCount) {
            out[0] = colour.pixels[i * 3];
            out[1] = colour.pixels[i * 3 + 1];
            out[2] = colour.pixels[i * 3 + 2];
        } else {
            out[0] = out[1] = out[2] = 255;
        }
        const int sum = mask.pixels[i * 3] + mask.pixels[i * 3 + 1] + mask.pixels[i * 3 + 2];
        // The sum runs from 0 to 765. Mask values 170, 170, 171 add up to 511 and give an opaque
        // pixel; 171, 171, 170 add up to 512 and give a transparent one.
        out[3] = sum < 512 ? 255 : 0;
    }
    return rgba;
}

void LoadMaskedTexture(TextureTable& table, const char* maskPath, const char* colorPath,
                       int slot) {
    if (!maskPath) return;
    std::unique_ptr<RgbImage> mask = LoadJpeg(maskPath);
    if (!mask) {
        ReportMissingPicture(maskPath);
        // A white mask pixel sums to 765, so a missing mask makes the texture a single, fully
        // transparent pixel.
        mask = std::make_unique<RgbImage>(FailedPicture());
    }
    std::unique_ptr<RgbImage> colour = colorPath ? LoadJpeg(colorPath) : nullptr;
    if (!colour) {
        if (colorPath) ReportMissingPicture(colorPath);
        // The one white pixel covers mask pixel 0 and BuildMaskedPixels fills the rest with white,
        // so the mask's shape survives without its colours.
        colour = std::make_unique<RgbImage>(FailedPicture());
    }
    const std::vector<uint8_t> rgba = BuildMaskedPixels(*mask, *colour);
    table[slot] = BuildMipmappedTexture(4, mask->width, mask->height, GL_RGBA, rgba.data());
}

void CreateEmptyTexture(TextureTable& table, int width, int height, int components, GLenum format,
                        int slot) {
    // Unsigned 32-bit components: four zero bytes per component.
    const std::vector<uint8_t> zeros(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                     static_cast<size_t>(components) * 4);
    glGenTextures(1, &table[slot]);
    glBindTexture(GL_TEXTURE_2D, table[slot]);
    glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, format, GL_UNSIGNED_INT,
                 zeros.data());
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and not usable for drawing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void LoadRawFile(const char* path, size_t count, unsigned char* buffer) {
    if (g_consoleExists) ConsoleLog("... %s", path);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        ReportError("LoadRawFile", "raw file unfound !");
        return;
    }
    std::fread(buffer, 1, count, file);
    // A short count alone is no failure here: ferror tells a read error from a file that simply
    // ended early.
    if (std::ferror(file)) ReportError("LoadRawFile", "incorrect raw file's data !");
    std::fclose(file);
}
