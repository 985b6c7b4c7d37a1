// The bitmap font's letter sheet and mask sheet.
#include <algorithm>
#include <cmath>

#include "content/Pictures.h"

namespace content {

Grey UprightLetterCoverage(const Fonts& fonts, int dilate) {
    Grey sheet(kSheetSize, kSheetSize);
    Face face(fonts.Path(kSansBold), kSheetPixelSize, kSheetWidthScale);
    for (int cell = 0; cell < 256; ++cell) {
        unsigned long code = static_cast<unsigned long>(cell + 32);
        // Only character codes 0..255 are ever drawn; the control codes
        // 127..159 have no picture.
        if (code > 255 || (code >= 127 && code < 160) || code == 32) continue;
        Face::Glyph g = face.RenderGlyph(code);
        int gw = g.coverage.Width(), gh = g.coverage.Height();
        if (gw == 0 || gh == 0) continue;
        // Centre the letter on the middle of its advance, keeping a margin
        // from the cell's edges (room for the mask's outline) so filtering
        // never reaches the neighbours. Both sheets place letters alike.
        const int margin = 3;
        int left = static_cast<int>(std::lround(kSheetPenX - static_cast<float>(gw) * 0.5f));
        left = std::clamp(left, margin, std::max(margin, kSheetCell - margin - gw));
        int top = kSheetBaseline - g.top;
        int cx = (cell % 16) * kSheetCell, cy = (cell / 16) * kSheetCell;
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                int px = left + x, py = top + y;
                if (px < margin || py < margin || px >= kSheetCell - margin || py >= kSheetCell - margin) continue;
                sheet.At(cx + px, cy + py) = g.coverage.At(x, y);
            }
    }
    if (dilate > 0) {
        // A dark outline around every letter for the mask, `dilate` pixels wide.
        Grey grown = sheet;
        Dilate(grown, dilate);
        for (size_t i = 0; i < sheet.Values().size(); ++i)
            sheet.Values()[i] = std::max(sheet.Values()[i], Clamp01(grown.Values()[i] * 1.5f));
    }
    return sheet;
}

namespace {

// The file holds the sheet upside down: its first row is the upright
// sheet's last.
Image TurnOver(const Grey& upright, bool inverted) {
    Image img(kSheetSize, kSheetSize);
    for (int y = 0; y < kSheetSize; ++y)
        for (int x = 0; x < kSheetSize; ++x) {
            float v = upright.At(x, kSheetSize - 1 - y);
            if (inverted) v = 1 - v;
            img.At(x, y) = {v, v, v};
        }
    return img;
}

}  // namespace

Image PaintLetterSheet(const Fonts& fonts) { return TurnOver(UprightLetterCoverage(fonts, 0), false); }

Image PaintLetterMask(const Fonts& fonts) { return TurnOver(UprightLetterCoverage(fonts, 1), true); }

}  // namespace content
