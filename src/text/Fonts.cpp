/*
 * Compiles both fonts into display lists, loads the letter sheets and sets light 0 to its starting
 * values. BuildFonts drives the work and needs a current GL context; outline glyphs pass from
 * OutlineFace through DrawOutlineGlyph into their lists, while bitmap cells are plain textured
 * quads. The list bases, metrics and light arrays are globals that the caption code reads, and it
 * also changes the light arrays.
 */
#include "text/Fonts.h"

#include <cmath>
#include <cstring>

#include "display/Messages.h"

GLuint OutlineFontBase = 0;
GlyphMetricsFloat GlyphMetrics[256];
GLuint BitmapFontBase = 0;
TextureTable FontTextures(4);

const GLfloat kLight0AmbientDefault[4] = {0.6f, 0.2f, 0.15f, 1.0f};
const GLfloat kLight0DiffuseDefault[4] = {1.0f, 0.7f, 0.2f, 1.0f};
// Working copies of the light state sent to GL. CaptionRising3D overwrites the colours with white
// and then copies the defaults back.
GLfloat Light0Ambient[4] = {0.6f, 0.2f, 0.15f, 1.0f};
GLfloat Light0Diffuse[4] = {1.0f, 0.7f, 0.2f, 1.0f};
GLfloat Light0Position[4] = {0.0f, 0.0f, 2.0f, 1.0f};

void DrawOutlineGlyph(const OutlineGlyph& glyph, float depth) {
    // One batch of triangles: drawn as a single primitive, however many
    // pieces the glyph has.
    const std::vector<float>& tri = glyph.triangles;
    glBegin(GL_TRIANGLES);
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (size_t i = 0; i + 1 < tri.size(); i += 2) glVertex3f(tri[i], tri[i + 1], 0.0f);
    // The back face is the same area seen from behind: reversed order.
    glNormal3f(0.0f, 0.0f, -1.0f);
    // Walks the points from last to first. With 12 floats the x indices are 10, 8, 6 and then 4,
    // 2, 0, which flips the winding so the face is counter-clockwise seen from -z.
    for (size_t t = tri.size(); t >= 6; t -= 6) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t i = t - 2 - 2 * k;
            glVertex3f(tri[i], tri[i + 1], -depth);
        }
    }
    // The sides, band by band: each outline step a quad from the back to
    // the front outline, facing outwards.
    for (const SideBand& band : glyph.sides) {
        // A quad needs two neighbouring points, eight floats, so a band of n points gives n - 1
        // quads. The normal is current state in GL and is set again whenever the corner switches
        // between p and q.
        for (size_t i = 0; i + 7 < band.points.size(); i += 4) {
            const float* p = &band.points[i];
            const float* q = p + 4;
            glNormal3f(p[2], p[3], 0.0f);
            glVertex3f(p[0], p[1], -depth);
            glVertex3f(p[0], p[1], 0.0f);
            glNormal3f(q[2], q[3], 0.0f);
            glVertex3f(q[0], q[1], 0.0f);
            glNormal3f(p[2], p[3], 0.0f);
            glVertex3f(p[0], p[1], -depth);
            glNormal3f(q[2], q[3], 0.0f);
            glVertex3f(q[0], q[1], 0.0f);
            glVertex3f(q[0], q[1], -depth);
        }
    }
    glEnd();
}

bool BuildOutlineFont(const char* fontFile, GLuint& base) {
    base = glGenLists(256);
    // Clearing the metrics before anything can fail gives widths of zero, not stale ones, after an
    // early return. A glyph skipped in the loop below likewise keeps zero metrics and an empty
    // list.
    for (GlyphMetricsFloat& m : GlyphMetrics) m = GlyphMetricsFloat{};
    if (base == 0) return false;
    for (int c = 0; c < 256; ++c) {
        glNewList(base + c, GL_COMPILE);
        glEndList();
    }
    OutlineFace face(fontFile);
    if (!face.IsOpen()) return false;
    OutlineGlyph glyph;
    for (int c = 0; c < 255; ++c) {
        if (!face.Glyph(WindowsAnsiToUnicode(static_cast<unsigned char>(c)), kOutlineFontDeviation,
                        glyph))
            continue;
        GlyphMetrics[c] = glyph.metrics;
        glNewList(base + c, GL_COMPILE);
        DrawOutlineGlyph(glyph, kOutlineFontDepth);
        glTranslatef(glyph.metrics.cellIncX, glyph.metrics.cellIncY, 0.0f);
        glEndList();
    }
    return true;
}

GLuint BuildBitmapFont() {
    GLuint base = glGenLists(256);
    constexpr float kCell = 1.0f / 16.0f;
    for (int i = 0; i < 256; ++i) {
        float cx = static_cast<float>(i % 16) / 16.0f;
        float cy = static_cast<float>(i / 16) / 16.0f;
        glNewList(base + i, GL_COMPILE);
        glBegin(GL_QUADS);
        // Texture v grows upwards while the cells count rows from the top, hence the 1 - cy. Cell
        // 33 is column 1, row 2: u runs from 0.0625 to 0.125 and v from 0.8125 to 0.875.
        glTexCoord2f(cx, 1.0f - cy - kCell);
        glVertex2f(0.0f, 0.0f);
        glTexCoord2f(cx + kCell, 1.0f - cy - kCell);
        glVertex2f(kBitmapFontSize, 0.0f);
        glTexCoord2f(cx + kCell, 1.0f - cy);
        glVertex2f(kBitmapFontSize, kBitmapFontSize);
        glTexCoord2f(cx, 1.0f - cy);
        glVertex2f(0.0f, kBitmapFontSize);
        glEnd();
        // The advance of 0.27 is less than the quad's 0.5, so neighbouring quads overlap in a line
        // of text.
        glTranslatef(kBitmapFontAdvance, 0.0f, 0.0f);
        glEndList();
    }
    return base;
}

void BuildFonts() {
    std::memcpy(Light0Ambient, kLight0AmbientDefault, sizeof Light0Ambient);
    std::memcpy(Light0Diffuse, kLight0DiffuseDefault, sizeof Light0Diffuse);
    const GLfloat position[4] = {0.0f, 0.0f, 2.0f, 1.0f};
    std::memcpy(Light0Position, position, sizeof Light0Position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, Light0Ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, Light0Diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, Light0Position);

    // A missing outline font is reported but does not stop the build; the textures and bitmap font
    // still follow.
    if (!BuildOutlineFont(kOutlineFontFile, OutlineFontBase))
        ReportError("BuildFonts", "outline font unfound !");

    // Generated coordinates follow the glyph's own x and y (GL's default
    // planes); they are switched on only while an outline glyph is drawn.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);

    LoadTexture(FontTextures, "base/font.jpg", 0);
    LoadTexture(FontTextures, "base/police.jpg", 1);
    LoadTexture(FontTextures, "base/policei.jpg", 2);
    LoadTexture(FontTextures, "base/texs/chose.jpg", 3);

    BitmapFontBase = BuildBitmapFont();
}

void DeleteFonts() {
    if (OutlineFontBase) glDeleteLists(OutlineFontBase, 256);
    if (BitmapFontBase) glDeleteLists(BitmapFontBase, 256);
    // Zeroed bases make a repeated call delete nothing.
    OutlineFontBase = 0;
    BitmapFontBase = 0;
}
