// The show's two fonts: an extruded, lit 3D outline font (Arial's metric
// twin, one em = 1 unit, 0.5 units deep) and a bitmap font cut from a
// 16 x 16 character sheet. Both are built once at start and deleted at the
// end; the light 0 defaults the letters are lit with live here too.
#pragma once

#include "platform/GL.h"
#include "text/OutlineGlyphs.h"
#include "textures/TextureTable.h"

// The face the outline font is made from.
constexpr const char* kOutlineFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
constexpr double kOutlineFontDeviation = 0.1;  // em
constexpr float kOutlineFontDepth = 0.5f;      // along -z
constexpr float kBitmapFontAdvance = 0.27f;
constexpr float kBitmapFontSize = 0.5f;

// List base + c draws character code c (list base + 255 is empty) and moves
// the pen on by the glyph's advance.
extern GLuint OutlineFontBase;
// Per character code; the text drawings place glyphs by cellIncX.
extern GlyphMetricsFloat GlyphMetrics[256];
// 256 quads over the cells of the letter sheets, each followed by the fixed
// advance; callers use base - 32 so that code c draws cell c - 32.
extern GLuint BitmapFontBase;
// 0: "base/font.jpg", 1: "base/police.jpg", 2: "base/policei.jpg",
// 3: "base/texs/chose.jpg".
extern TextureTable FontTextures;

// Light 0 colours and position: set by BuildFonts, moved and recoloured by
// the text drawings.
extern GLfloat Light0Ambient[4];
extern GLfloat Light0Diffuse[4];
extern GLfloat Light0Position[4];
extern const GLfloat kLight0AmbientDefault[4];
extern const GLfloat kLight0DiffuseDefault[4];

void BuildFonts();
void DeleteFonts();

// The pieces of BuildFonts. BuildOutlineFont fills `base` (256 lists it
// reserves) and GlyphMetrics from the given font file; false when the file
// cannot be read (the lists then stay empty, the metrics zero).
bool BuildOutlineFont(const char* fontFile, GLuint& base);
GLuint BuildBitmapFont();
// The GL commands of one outline glyph (what its list holds before the pen
// advance): front face at z = 0 facing +z, back face at z = -depth facing
// -z, the side bands in between.
void DrawOutlineGlyph(const OutlineGlyph& glyph, float depth);
