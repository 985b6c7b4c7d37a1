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

struct OutlineGlyph {
    // Closed polygons as x, y pairs (the closing point is not repeated), each
    // running with the filled area on its right.
    std::vector<std::vector<float>> contours;
    // Filled area as x, y pairs, three points a triangle, counter-clockwise
    // seen from +z.
    std::vector<float> triangles;
    GlyphMetricsFloat metrics;
};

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
