// Texture tables and picture loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GL.h"

// A fixed array of GL texture names by slot. The loaders write the new name
// into the slot; an earlier name there is neither checked nor freed.
class TextureTable {
public:
    explicit TextureTable(int slots) : names_(static_cast<size_t>(slots), 0) {}
    GLuint& operator[](int slot) { return names_[static_cast<size_t>(slot)]; }
    GLuint operator[](int slot) const { return names_[static_cast<size_t>(slot)]; }
    int Size() const { return static_cast<int>(names_.size()); }

private:
    std::vector<GLuint> names_;
};

// A decoded picture: rows top first, 3 bytes a pixel (R, G, B).
struct RgbImage {
    int rowBytes = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The show's 20-slot table (slot contents are listed by the load manifest).
extern TextureTable MainTextures;

// Decodes a JPEG file (colour or grey) into RGB rows, top row first. Null when
// the file cannot be opened or is not a whole, sound JPEG picture (corrupt,
// truncated, unsupported colour space): the caller reports all of these alike.
// Logs "... <path>" while the loading console exists.
std::unique_ptr<RgbImage> LoadJpeg(const char* path);
// LoadJpeg without the console line (for a picture read a second time).
std::unique_ptr<RgbImage> DecodeJpegFile(const char* path);
// The same decoder on a JPEG file's bytes in memory: the same picture, or
// null in the same cases.
std::unique_ptr<RgbImage> DecodeJpegBytes(const uint8_t* data, size_t size);
// The console line of a picture read: "... <path>" while the console exists.
void LogPictureRead(const char* path);

// A mipmapped texture of tightly packed pixels (`components` bytes a pixel),
// minified linear-mipmap-nearest and magnified linear; left bound.
GLuint BuildMipmappedTexture(int components, int width, int height, GLenum format,
                             const uint8_t* pixels);

// Mipmapped RGB texture from a JPEG file; texture environment set to modulate.
// A file loaded before gets the texture made then (see SharedPictures.h).
// A picture that cannot be loaded is reported in a "-=(Status)=-" box with its
// path and the slot gets a 1x1 white texture instead (see FailedPicture).
// A null path does nothing.
void LoadTexture(TextureTable& table, const char* path, int slot);
// Mipmapped RGBA texture: colour from one picture, opacity from a mask picture
// of the same size (dark mask pixels opaque, bright ones transparent). A null
// mask path does nothing.
void LoadMaskedTexture(TextureTable& table, const char* maskPath, const char* colorPath, int slot);
// A black render target of width x height without mipmaps.
void CreateEmptyTexture(TextureTable& table, int width, int height, int components, GLenum format,
                        int slot);
// Reads up to count bytes of a file into buffer; a shorter file fills only
// its own length. Failures are reported and leave the buffer as it was.
void LoadRawFile(const char* path, size_t count, unsigned char* buffer);

// What stands in for a picture that failed to load: one white pixel. Under
// the modulating texture environment it draws exactly like untextured
// geometry in the current colour, so a multiplying layer (the vignette)
// leaves the frame alone and a textured mesh still shows its lit shape.
RgbImage FailedPicture();

// The RGBA pixels of a masked texture, mask.width x mask.height: colour pixel
// i with alpha 255 where the mask's red + green + blue is below 512, else 0.
// Pixels past the end of a smaller colour picture are white.
std::vector<uint8_t> BuildMaskedPixels(const RgbImage& mask, const RgbImage& colour);
