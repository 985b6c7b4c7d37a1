// The launcher's window-system side in the browser. The page is the
// launcher there (its Play button; the program always runs with
// --skip-launcher), so no shaped window can be made; the pictures are real
// all the same, since the program loads the launcher's bitmaps before it
// decides to skip it: plain RGB pixels in memory and a reader for the
// uncompressed Windows bitmaps the data set has (8-bit palette, 24 and 32
// bits a pixel).
#include "platform/LauncherWindow.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace platform {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top first, 3 bytes a pixel
};

struct Font {};
struct ShapedWindow {};

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

}  // namespace

Picture* LoadBitmapFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return nullptr;
    const uint32_t dataAt = U32(b, 10), headerSize = U32(b, 14);
    const int32_t width = static_cast<int32_t>(U32(b, 18));
    const int32_t signedHeight = static_cast<int32_t>(U32(b, 22));
    const int bits = U16(b, 28);
    const uint32_t compression = U32(b, 30);
    if (width <= 0 || width > 16384 || signedHeight == 0 || signedHeight < -16384 || signedHeight > 16384)
        return nullptr;
    if (compression != 0 || (bits != 8 && bits != 24 && bits != 32)) return nullptr;
    const bool bottomUp = signedHeight > 0;
    const int height = bottomUp ? signedHeight : -signedHeight;
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if (dataAt > b.size() || stride * height > b.size() - dataAt) return nullptr;
    uint32_t colours = bits == 8 ? U32(b, 46) : 0;
    if (bits == 8 && colours == 0) colours = 256;
    const size_t paletteAt = 14 + headerSize;
    if (bits == 8 && (colours > 256 || paletteAt + colours * 4 > dataAt)) return nullptr;

    auto* picture = new Picture;
    picture->width = width;
    picture->height = height;
    picture->rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = b.data() + dataAt + stride * (bottomUp ? height - 1 - y : y);
        uint8_t* out = picture->rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, out += 3) {
            const uint8_t* bgr;
            if (bits == 8) {
                const uint8_t index = row[x];
                if (index >= colours) continue;  // black, as outside the palette
                bgr = b.data() + paletteAt + index * 4;
            } else {
                bgr = row + x * (bits / 8);
            }
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
        }
    }
    return picture;
}

Picture* CreatePicture(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* picture = new Picture;
    picture->width = width;
    picture->height = height;
    picture->rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    return picture;
}

void FreePicture(Picture* picture) { delete picture; }

int PictureWidth(const Picture* picture) { return picture ? picture->width : 0; }

int PictureHeight(const Picture* picture) { return picture ? picture->height : 0; }

void CopyPicture(Picture* target, int x, int y, const Picture* source) {
    if (!target || !source) return;
    for (int sy = 0; sy < source->height; ++sy) {
        const int ty = y + sy;
        if (ty < 0 || ty >= target->height) continue;
        for (int sx = 0; sx < source->width; ++sx) {
            const int tx = x + sx;
            if (tx < 0 || tx >= target->width) continue;
            const uint8_t* from = &source->rgb[(static_cast<size_t>(sy) * source->width + sx) * 3];
            uint8_t* to = &target->rgb[(static_cast<size_t>(ty) * target->width + tx) * 3];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

void PixelAt(const Picture* picture, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = g = b = 0;
    if (!picture || x < 0 || y < 0 || x >= picture->width || y >= picture->height) return;
    const uint8_t* p = &picture->rgb[(static_cast<size_t>(y) * picture->width + x) * 3];
    r = p[0];
    g = p[1];
    b = p[2];
}

// No system fonts in a page; the launcher's labels are the page's own.
std::string FindLabelFontFile() { return ""; }
Font* OpenFont(const std::string&, int) { return nullptr; }
void CloseFont(Font*) {}
void DrawText(Picture*, Font*, const char*, int, int, uint8_t, uint8_t, uint8_t) {}
int TextWidth(Font*, const char*) { return 0; }

bool GetScreenSize(int&, int&) { return false; }
ShapedWindow* CreateShapedWindow(const char*, int, int, int, int) { return nullptr; }
void DestroyShapedWindow(ShapedWindow*) {}
bool SetShape(ShapedWindow*, const std::vector<uint8_t>&) { return false; }
void SetIcon(ShapedWindow*, const Picture*) {}
void ShowShapedWindow(ShapedWindow*) {}
void PresentFace(ShapedWindow*, const Picture*) {}
void GetWindowPosition(const ShapedWindow*, int& x, int& y) { x = y = 0; }
void MoveWindow(ShapedWindow*, int, int) {}
// Without a launcher window there is nothing to wait for: it is asked to close.
void WaitLauncherEvent(ShapedWindow*, LauncherEvent& out) {
    out = LauncherEvent{};
    out.kind = LauncherEventKind::Close;
}
void DropWaitingInput() {}

}  // namespace platform
