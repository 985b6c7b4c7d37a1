// Text rendered with FreeType for the content generator: whole lines as
// coverage pictures, and single glyphs for the bitmap font sheets.
#pragma once

#include <memory>
#include <string>

#include "content/Canvas.h"

namespace content {

// Where the TrueType faces are found (set once by the generator's caller).
struct Fonts {
    std::string directory;
    std::string Path(const std::string& file) const { return directory + "/" + file; }
};
// The faces the pack uses.
constexpr const char* kSansBold = "LiberationSans-Bold.ttf";
constexpr const char* kSerifBoldItalic = "LiberationSerif-BoldItalic.ttf";
constexpr const char* kSerifItalic = "LiberationSerif-Italic.ttf";

// One face at one pixel size. Not shared between threads: each picture opens
// its own.
class Face {
public:
    // widthScale < 1 draws narrower letters (for pictures shown stretched).
    Face(const std::string& path, int pixelSize, float widthScale = 1.0f);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool Ok() const;

    // Anti-aliased coverage of one line of text with `pad` pixels of margin;
    // baseline and pen start are returned in picture pixels. `tracking` adds
    // pixels between letters.
    Grey RenderLine(const std::string& text, int pad, float* baselineY = nullptr,
                    float tracking = 0) const;

    // One glyph's coverage with its placement relative to the pen on the
    // baseline: the bitmap's top-left is at (left, -top) (y down).
    struct Glyph {
        Grey coverage;
        int left = 0;
        int top = 0;
        float advance = 0;
    };
    Glyph RenderGlyph(unsigned long code) const;

    float Ascender() const;
    float Descender() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Draws `text` (a RenderLine result) into `dst` with its centre at (cx, cy)
// and scaled by (sx, sy) destination pixels per text pixel; combined with max().
void Stamp(Grey& dst, const Grey& text, float cx, float cy, float sx, float sy);

}  // namespace content
