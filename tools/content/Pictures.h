// The pictures of the show, painted from code. Each returns the finished
// picture; the pack encodes it as JPEG at its path under base/.
#pragma once

#include "content/Canvas.h"
#include "content/Lettering.h"

namespace content {

// Film look and text surfaces.
Image PaintVignette(const Fonts& fonts);        // picts/screen.jpg
Image PaintConsole(const Fonts& fonts);         // picts/console.jpg
Image PaintFontSurface(const Fonts& fonts);     // font.jpg
Image PaintGlyphGlow(const Fonts& fonts);       // texs/chose.jpg

// Effect textures.
Image PaintSpiritSkin(const Fonts& fonts);      // texs/gus.jpg
Image PaintMetaball(const Fonts& fonts);        // texs/metaball.jpg
Image PaintMetaballGrey(const Fonts& fonts);    // texs/metaballnb.jpg
Image PaintHeavenLight(const Fonts& fonts);     // texs/god.jpg
Image PaintTunnelSky(const Fonts& fonts);       // texs/tunnel1.jpg
Image PaintTunnelGlow(const Fonts& fonts);      // texs/tunnel2.jpg
Image PaintRoom(const Fonts& fonts);            // texs/room.jpg

// Artwork.
Image PaintGirl(const Fonts& fonts);            // picts/girl.jpg
Image PaintGirlMask(const Fonts& fonts);        // picts/calk.jpg
Image PaintAngel(const Fonts& fonts);           // picts/angel.jpg
Image PaintSkyFigure(const Fonts& fonts);       // picts/tarnik.jpg
Image PaintEndWindow(const Fonts& fonts);       // picts/end.jpg
Image PaintCastle(const Fonts& fonts);          // picts/dracula.jpg
Image PaintLogo(const Fonts& fonts);            // picts/quorvan.jpg
Image PaintTitle(const Fonts& fonts);           // picts/mirel.jpg

// The bitmap font sheets: white letters on black, and the matching mask
// (black letters on white), 16 x 16 cells from character code 32, stored
// upside down (first character row at the bottom, every glyph mirrored
// vertically) so that the font's texture coordinates draw them upright.
constexpr int kSheetSize = 512;
constexpr int kSheetCell = kSheetSize / 16;
constexpr int kSheetPixelSize = 26;          // em of the letters, pixels
constexpr float kSheetWidthScale = 0.88f;    // slightly condensed: 0.27 units apart
constexpr float kSheetPenX = 8.64f;          // advance centre: 0.27 units of 0.5 = 17.3 px
constexpr int kSheetBaseline = 23;           // from the cell's top, upright
Image PaintLetterSheet(const Fonts& fonts);     // police.jpg
Image PaintLetterMask(const Fonts& fonts);      // policei.jpg
// The upright sheet before it is turned over: coverage of every letter in
// its cell (row 0 = codes 32..47 at the top). Shared by the two sheets.
Grey UprightLetterCoverage(const Fonts& fonts, int dilate);

}  // namespace content
