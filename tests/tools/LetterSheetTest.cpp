#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "content/Lettering.h"
#include "content/Pack.h"
#include "content/Pictures.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"
#include "text/Fonts.h"
#include "textures/TextureTable.h"

namespace fs = std::filesystem;

namespace {

struct Sheets {
    std::unique_ptr<RgbImage> letters, mask;
};

Sheets LoadSheets() {
    content::PackOptions options;
    options.only = {"police"};
    std::vector<content::PackFile> files = content::BuildPack(options);
    fs::path dir = fs::temp_directory_path() / ("mirelune-sheets-" + std::to_string(getpid()));
    std::string error;
    EXPECT_TRUE(content::WritePack(dir.string(), files, error)) << error;
    Sheets s;
    s.letters = LoadJpeg((dir / "base/police.jpg").string().c_str());
    s.mask = LoadJpeg((dir / "base/policei.jpg").string().c_str());
    fs::remove_all(dir);
    return s;
}

// A glyph drawn straight from the face, as grey levels, rows top first.
struct Bitmap {
    int w = 0, h = 0;
    std::vector<float> v;
};

Bitmap Glyph(char c) {
    Bitmap b;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0) return b;
    std::string path = content::DefaultFontDirectory() + "/" + content::kSansBold;
    if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
        FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(content::kSheetPixelSize * 64 * content::kSheetWidthScale)),
                         content::kSheetPixelSize * 64, 72, 72);
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            b.w = static_cast<int>(bm.width);
            b.h = static_cast<int>(bm.rows);
            for (unsigned y = 0; y < bm.rows; ++y)
                for (unsigned x = 0; x < bm.width; ++x) b.v.push_back(bm.buffer[y * bm.pitch + x] / 255.0f);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return b;
}

// The 32 x 32 cell of character code c as the font's texture coordinates
// read it: cell row r = (c - 32) / 16 is the r-th sixteenth of the picture
// counted from its last row, and the glyph's top is the cell's last file row.
// `upright` turns the cell's rows back accordingly; otherwise they are
// returned in file order.
Bitmap Cell(const RgbImage& sheet, char c, bool upright) {
    int i = static_cast<unsigned char>(c) - 32;
    int cell = sheet.width / 16;
    int top = (15 - i / 16) * cell, left = (i % 16) * cell;
    Bitmap b;
    b.w = b.h = cell;
    for (int y = 0; y < cell; ++y) {
        int row = upright ? top + cell - 1 - y : top + y;
        for (int x = 0; x < cell; ++x) b.v.push_back(sheet.pixels[(row * sheet.width + left + x) * 3] / 255.0f);
    }
    return b;
}

// Best normalised correlation of the glyph with the cell over all placements.
double BestMatch(const Bitmap& cell, const Bitmap& glyph) {
    double best = -1;
    for (int oy = 0; oy + glyph.h <= cell.h; ++oy)
        for (int ox = 0; ox + glyph.w <= cell.w; ++ox) {
            double sab = 0, saa = 0, sbb = 0;
            for (int y = 0; y < glyph.h; ++y)
                for (int x = 0; x < glyph.w; ++x) {
                    double a = cell.v[(oy + y) * cell.w + ox + x], g = glyph.v[y * glyph.w + x];
                    sab += a * g;
                    saa += a * a;
                    sbb += g * g;
                }
            // Ink outside the placed glyph counts against the match.
            double outside = 0;
            for (float a : cell.v) outside += a * a;
            outside -= saa;
            if (saa > 0 && sbb > 0) best = std::max(best, sab / std::sqrt((saa + outside) * sbb));
        }
    return best;
}

TEST(LetterSheets, EveryGlyphSitsUprightInItsCell) {
    Sheets s = LoadSheets();
    ASSERT_NE(s.letters, nullptr);
    ASSERT_EQ(s.letters->width, 512);
    ASSERT_EQ(s.letters->height, 512);
    // Letters that look different upside down, from several cell rows.
    for (char c : {'!', '7', '?', 'A', 'F', 'R', 'g', 'j', 'y', '~'}) {
        SCOPED_TRACE(std::string(1, c));
        Bitmap glyph = Glyph(c);
        ASSERT_GT(glyph.w, 0);
        double upright = BestMatch(Cell(*s.letters, c, true), glyph);
        double fileOrder = BestMatch(Cell(*s.letters, c, false), glyph);
        EXPECT_GT(upright, 0.95);
        EXPECT_LT(fileOrder, upright - 0.1);
        // Not a neighbour's glyph either.
        EXPECT_LT(BestMatch(Cell(*s.letters, static_cast<char>(c + 1), true), glyph), upright - 0.1);
    }
}

// The real thing: the sheet loaded as a texture and drawn through the
// bitmap font's lists shows the letter the right way up.
TEST(LetterSheets, DrawUprightThroughTheBitmapFontLists) {
    ASSERT_TRUE(EnsureGLTestContext());
    content::PackOptions options;
    options.only = {"base/police.jpg"};
    fs::path dir = fs::temp_directory_path() / ("mirelune-sheet-gl-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(content::WritePack(dir.string(), content::BuildPack(options), error)) << error;
    TextureTable table(1);
    LoadTexture(table, (dir / "base/police.jpg").string().c_str(), 0);
    fs::remove_all(dir);
    GLuint base = BuildBitmapFont();

    // One glyph quad (0.5 x 0.5 units) onto 256 x 256 pixels.
    const int kSide = 256;
    glViewport(0, 0, kSide, kSide);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 0.5, 0, 0.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, table[0]);
    glColor3f(1, 1, 1);
    for (char c : {'F', 'g', '7', 'R'}) {
        SCOPED_TRACE(std::string(1, c));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glListBase(base - 32);
        unsigned char code = static_cast<unsigned char>(c);
        glCallLists(1, GL_UNSIGNED_BYTE, &code);
        std::vector<uint8_t> rgba(kSide * kSide * 4);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Back to a 32 x 32 cell, top row first.
        Bitmap drawn;
        drawn.w = drawn.h = 32;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                double sum = 0;
                for (int j = 0; j < 8; ++j)
                    for (int i = 0; i < 8; ++i) {
                        int row = kSide - 1 - (y * 8 + j);
                        sum += rgba[(row * kSide + x * 8 + i) * 4];
                    }
                drawn.v.push_back(static_cast<float>(sum / 64 / 255));
            }
        Bitmap glyph = Glyph(c), flipped = glyph;
        for (int y = 0; y < glyph.h; ++y)
            for (int x = 0; x < glyph.w; ++x) flipped.v[y * glyph.w + x] = glyph.v[(glyph.h - 1 - y) * glyph.w + x];
        double upright = BestMatch(drawn, glyph);
        EXPECT_GT(upright, 0.9);
        EXPECT_LT(BestMatch(drawn, flipped), upright - 0.1);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glDeleteLists(base, 256);
}

TEST(LetterSheets, MaskCoversEveryLetterAndTheSpaceIsEmpty) {
    Sheets s = LoadSheets();
    ASSERT_NE(s.letters, nullptr);
    ASSERT_NE(s.mask, nullptr);
    ASSERT_EQ(s.mask->width, s.letters->width);
    // Wherever a letter is lit the mask is dark; cells' borders stay white in
    // the mask and black in the letters, so filtering never mixes neighbours.
    int lit = 0;
    for (size_t i = 0; i < s.letters->pixels.size(); i += 3) {
        if (s.letters->pixels[i] > 200) {
            ++lit;
            EXPECT_LT(s.mask->pixels[i], 60);
        }
    }
    EXPECT_GT(lit, 5000);
    const int w = s.letters->width, cell = w / 16;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) {
            if (x % cell != 0 && y % cell != 0) continue;
            ASSERT_LT(s.letters->pixels[(y * w + x) * 3], 48) << x << "," << y;
            EXPECT_GT(s.mask->pixels[(y * w + x) * 3], 200) << x << "," << y;
        }
    Bitmap space = Cell(*s.letters, ' ', true), spaceMask = Cell(*s.mask, ' ', true);
    for (size_t i = 0; i < space.v.size(); ++i) {
        EXPECT_LT(space.v[i], 0.1f);
        EXPECT_GT(spaceMask.v[i], 0.9f);
    }
}

}  // namespace
