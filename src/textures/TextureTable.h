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

std::unique_ptr<RgbImage> LoadJpeg(const char* path);
void LoadTexture(TextureTable& table, const char* path, int slot);
void LoadMaskedTexture(TextureTable& table, const char* maskPath, const char* colorPath, int slot);
void CreateEmptyTexture(TextureTable& table, int width, int height, int components, GLenum format,
                        int slot);
void LoadRawFile(const char* path, size_t count, unsigned char* buffer);
