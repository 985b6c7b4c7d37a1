/*
 * Opens a TrueType face with FreeType and turns text into coverage pictures with values from 0 to
 * 1. RenderLine walks a pen along the text, gathers glyphs from RenderGlyph, sizes the picture
 * from their boxes and then adds them in. Stamp resamples such a picture into another one. After a
 * failed open the face handle stays null, and the queries answer with zero or an empty or
 * one-pixel picture.
 */
#include "content/Lettering.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace content {

struct Face::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Face::Face(const std::string& path, int pixelSize, float widthScale) : impl_(std::make_unique<Impl>()) {
    // A failing step leaves its handle null, which Ok and the destructor test.
    if (FT_Init_FreeType(&impl_->library) != 0) {
        impl_->library = nullptr;
        return;
    }
    if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) != 0) {
        impl_->face = nullptr;
        return;
    }
    if (widthScale == 1.0f) {
        FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize));
    } else {
        // Sizes are in 1/64 units, and at 72 dpi a point is one pixel. With pixelSize 40 and
        // widthScale 0.5 the width is 1280, or 20 pixels, and the height 2560, or 40 pixels.
        FT_Set_Char_Size(impl_->face, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64 * widthScale)),
                         static_cast<FT_F26Dot6>(pixelSize * 64), 72, 72);
    }
}

Face::~Face() {
    // The face goes first, because closing the library would release its faces too.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

bool Face::Ok() const { return impl_->face != nullptr; }

float Face::Ascender() const {
    return impl_->face ? static_cast<float>(impl_->face->size->metrics.ascender) / 64.0f : 0;
}

float Face::Descender() const {
    // FreeType gives a negative value for a descender below the baseline, so RenderLine negates
    // it.
    return impl_->face ? static_cast<float>(impl_->face->size->metrics.descender) / 64.0f : 0;
}

Face::Glyph Face::RenderGlyph(unsigned long code) const {
    Glyph g;
    if (!impl_->face) return g;
    FT_Face face = impl_->face;
    // The next load overwrites the face's glyph slot, so the bitmap is copied out below. A failed
    // load gives an empty glyph with no advance.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.coverage = Grey(static_cast<int>(bm.width), static_cast<int>(bm.rows));
    for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x)
            g.coverage.At(static_cast<int>(x), static_cast<int>(y)) =
                static_cast<float>(bm.buffer[y * bm.pitch + x]) / 255.0f;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    return g;
}

Grey Face::RenderLine(const std::string& text, int pad, float* baselineY, float tracking) const {
    if (!impl_->face) return Grey(1, 1);
    FT_Face face = impl_->face;
    // First pass: glyph boxes along the pen.
    struct Placed {
        Glyph glyph;
        float x;
    };
    std::vector<Placed> placed;
    float pen = 0;
    FT_UInt previous = 0;
    // Each byte is taken as one character code, so the text can reach codes 0 to 255.
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        // Index 0 means the face lacks the character, so such a neighbour gets no kerning.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += static_cast<float>(k.x) / 64.0f;
        }
        Glyph g = RenderGlyph(ch);
        float advance = g.advance;
        placed.push_back({std::move(g), pen});
        pen += advance + tracking;
        previous = index;
    }
    // Starting from ascender and descender gives lines of one face the same height unless a glyph
    // sticks out; starting from the pen keeps trailing spaces.
    float minX = 0, maxX = pen, minY = -Ascender(), maxY = -Descender();
    for (const Placed& p : placed) {
        minX = std::min(minX, p.x + static_cast<float>(p.glyph.left));
        maxX = std::max(maxX, p.x + static_cast<float>(p.glyph.left + p.glyph.coverage.Width()));
        minY = std::min(minY, static_cast<float>(-p.glyph.top));
        maxY = std::max(maxY, static_cast<float>(-p.glyph.top + p.glyph.coverage.Height()));
    }
    // With pad 4 and minX -1.5, ox is 6, so the leftmost ink starts at 4.5, inside the margin.
    int ox = pad - static_cast<int>(std::floor(minX));
    int oy = pad - static_cast<int>(std::floor(minY));
    int w = static_cast<int>(std::ceil(maxX)) + ox + pad;
    int h = static_cast<int>(std::ceil(maxY)) + oy + pad;
    Grey out(w, h);
    for (const Placed& p : placed) {
        int gx = ox + static_cast<int>(std::lround(p.x)) + p.glyph.left;
        int gy = oy - p.glyph.top;
        for (int y = 0; y < p.glyph.coverage.Height(); ++y)
            for (int x = 0; x < p.glyph.coverage.Width(); ++x) {
                int tx = gx + x, ty = gy + y;
                // Rounding the pen can push a glyph just past the measured box, so stray pixels
                // are dropped.
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                out.At(tx, ty) = std::min(1.0f, out.At(tx, ty) + p.glyph.coverage.At(x, y));
            }
    }
    if (baselineY) *baselineY = static_cast<float>(oy);
    return out;
}

void Stamp(Grey& dst, const Grey& text, float cx, float cy, float sx, float sy) {
    float hw = static_cast<float>(text.Width()) * sx * 0.5f;
    float hh = static_cast<float>(text.Height()) * sy * 0.5f;
    // Clipping to dst leaves an empty loop when the text lies wholly outside.
    int x0 = std::max(0, static_cast<int>(std::floor(cx - hw)));
    int x1 = std::min(dst.Width() - 1, static_cast<int>(std::ceil(cx + hw)));
    int y0 = std::max(0, static_cast<int>(std::floor(cy - hh)));
    int y1 = std::min(dst.Height() - 1, static_cast<int>(std::ceil(cy + hh)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Maps the pixel's centre back into the text. With a left edge at 100 and sx 2, pixel
            // 100 reads text position 0.25. Neither scale may be zero.
            float tx = (static_cast<float>(x) + 0.5f - (cx - hw)) / sx;
            float ty = (static_cast<float>(y) + 0.5f - (cy - hh)) / sy;
            float v = text.SampleOr(tx, ty, 0.0f);
            dst.At(x, y) = std::max(dst.At(x, y), v);
        }
}

}  // namespace content
