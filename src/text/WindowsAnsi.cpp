// The character set the captions are written in, Windows-1252, as Unicode
// code points: what the outline font is asked for. Apart from the glyph
// builder so that the browser build, which takes the glyphs ready-made,
// names the same characters.
#include "text/OutlineGlyphs.h"

namespace {

// Windows-1252 codes 0x80..0x9F; the five codes it leaves undefined keep
// their Latin-1 (control) values.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

uint32_t WindowsAnsiToUnicode(unsigned char code) {
    if (code >= 0x80 && code <= 0x9F) return kCp1252High[code - 0x80];
    return code;
}
