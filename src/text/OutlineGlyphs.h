// Flat glyph geometry from a TrueType face: outlines flattened to polygons
// and their filled area cut into triangles, in em units (one em = 1.0).
#pragma once

#include <cstdint>
#include <vector>

// The metrics record of one glyph, in em units: the black box (the smallest
// rectangle holding the outline), its upper-left corner relative to the pen,
// and the pen advance.
struct GlyphMetricsFloat {
    float blackBoxX = 0.0f;
    float blackBoxY = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float cellIncX = 0.0f;
    float cellIncY = 0.0f;
};

// A band of the glyph's side: points along the outline, each with the normal
// of the side there (x, y, nx, ny). Within a band the outline turns gently
// and the normals are shared between neighbouring edges; at sharp corners a
// band ends and the next begins, so corners keep distinct normals.
struct SideBand {
    std::vector<float> points;
};

struct OutlineGlyph {
    // Closed polygons as x, y pairs (the closing point is not repeated), each
    // running with the filled area on its right.
    std::vector<std::vector<float>> contours;
    // Filled area as x, y pairs, three points a triangle, counter-clockwise
    // seen from +z.
    std::vector<float> triangles;
    std::vector<SideBand> sides;
    GlyphMetricsFloat metrics;
};

// Outline turns sharper than this (degrees) end a side band.
constexpr double kSideCreaseDegrees = 60.0;

// Splits the closed contours into side bands with outward normals.
std::vector<SideBand> BuildSideBands(const std::vector<std::vector<float>>& contours,
                                     double creaseDegrees);

// The Unicode code point of a Windows-1252 character code (Latin-1 for the
// codes Windows-1252 leaves undefined).
uint32_t WindowsAnsiToUnicode(unsigned char code);

// A TrueType font file opened with FreeType.
class OutlineFace {
public:
    explicit OutlineFace(const char* path);
    ~OutlineFace();
    OutlineFace(const OutlineFace&) = delete;
    OutlineFace& operator=(const OutlineFace&) = delete;

    bool IsOpen() const { return face_ != nullptr; }
    // The glyph of a code point (the face's missing-glyph shape when it has
    // none). Curves are cut into straight pieces that stray at most
    // `deviation` em from them. False when the face cannot give the glyph.
    bool Glyph(uint32_t codePoint, double deviation, OutlineGlyph& out) const;

private:
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
};
