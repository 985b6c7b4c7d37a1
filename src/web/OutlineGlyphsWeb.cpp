// The outline font in the browser build: there is no FreeType or GLU
// tessellator in the page, so the glyphs come ready-made from the web data
// pack, which the host made from the same face with the desktop code
// (text/OutlineGlyphs.cpp): the same contours, triangles and side bands.
#include "text/OutlineGlyphs.h"

#include "platform/web/WebData.h"

// The pack's glyph table stands for the face; the path is the desktop's
// font file and means nothing in the page.
OutlineFace::OutlineFace(const char*) {
    const archive::WebPack& pack = platform::WebDataPack();
    if (!pack.glyphs.empty()) face_ = const_cast<archive::WebPack*>(&pack);
}

OutlineFace::~OutlineFace() = default;

// The table is by character code: the code whose character is `codePoint`
// (Windows-1252 maps one to one). The pack's glyphs were made at the
// engine's own deviation, the only one it asks for.
bool OutlineFace::Glyph(uint32_t codePoint, double, OutlineGlyph& out) const {
    out = OutlineGlyph{};
    if (!face_) return false;
    const auto& glyphs = static_cast<const archive::WebPack*>(face_)->glyphs;
    for (size_t code = 0; code < glyphs.size() && code < 256; ++code) {
        if (WindowsAnsiToUnicode(static_cast<unsigned char>(code)) != codePoint) continue;
        if (!glyphs[code].present) return false;
        out = glyphs[code].glyph;
        return true;
    }
    return false;
}
