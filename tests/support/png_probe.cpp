// Reads screenshots for the end-to-end scripts.
//   png_probe bars FILE        prints "W H LEFT RIGHT TOP BOTTOM": the size and
//                              the widths of the all-black bands on each side
//   png_probe diff A B X Y     prints "MEAN MAX": B against the part of A whose
//                              top-left corner is (X, Y), per channel
//   png_probe dark FILE        prints "TOP RIGHT": inside the picture (the
//                              black bands left out), how many rows from its
//                              top and columns from its right are dark, with
//                              a mean level under 8 (a few grain dots on
//                              black); a band missing from a picture shows
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Picture {
    SDL_Surface* s = nullptr;
    ~Picture() { SDL_FreeSurface(s); }
    const uint8_t* At(int x, int y) const {
        return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    }
};

bool Load(const char* path, Picture& p) {
    SDL_Surface* raw = IMG_Load(path);
    if (!raw) return false;
    p.s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return p.s != nullptr;
}

bool Black(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

bool ColumnBlack(const Picture& p, int x) {
    for (int y = 0; y < p.s->h; ++y)
        if (!Black(p.At(x, y))) return false;
    return true;
}

bool RowBlack(const Picture& p, int y) {
    for (int x = 0; x < p.s->w; ++x)
        if (!Black(p.At(x, y))) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "bars") == 0) {
        Picture p;
        if (!Load(argv[2], p)) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 1;
        const int w = p.s->w, h = p.s->h;
        int left = 0, right = 0, top = 0, bottom = 0;
        while (left < w && ColumnBlack(p, left)) ++left;
        while (right < w - left && ColumnBlack(p, w - 1 - right)) ++right;
        while (top < h && RowBlack(p, top)) ++top;
        while (bottom < h - top && RowBlack(p, h - 1 - bottom)) ++bottom;
        std::printf("%d %d %d %d %d %d\n", w, h, left, right, top, bottom);
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], "diff") == 0) {
        Picture a, b;
        if (!Load(argv[2], a) || !Load(argv[3], b)) return std::fprintf(stderr, "cannot read\n"), 1;
        const int x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]);
        if (x0 < 0 || y0 < 0 || x0 + b.s->w > a.s->w || y0 + b.s->h > a.s->h)
            return std::fprintf(stderr, "%s does not fit in %s there\n", argv[3], argv[2]), 1;
        double sum = 0;
        int most = 0;
        for (int y = 0; y < b.s->h; ++y)
            for (int x = 0; x < b.s->w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(a.At(x0 + x, y0 + y)[c] - b.At(x, y)[c]);
                    sum += d;
                    most = std::max(most, d);
                }
        std::printf("%.3f %d\n", sum / (3.0 * b.s->w * b.s->h), most);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "dark") == 0) {
        Picture p;
        if (!Load(argv[2], p)) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 1;
        const int w = p.s->w, h = p.s->h;
        int x0 = 0, x1 = w, y0 = 0, y1 = h;  // the picture, inside the bands
        while (x0 < w && ColumnBlack(p, x0)) ++x0;
        while (x1 > x0 && ColumnBlack(p, x1 - 1)) --x1;
        while (y0 < h && RowBlack(p, y0)) ++y0;
        while (y1 > y0 && RowBlack(p, y1 - 1)) --y1;
        auto mean = [&](int ax, int ay, int bx, int by) {
            double sum = 0;
            for (int y = ay; y < by; ++y)
                for (int x = ax; x < bx; ++x)
                    for (int c = 0; c < 3; ++c) sum += p.At(x, y)[c];
            return sum / (3.0 * std::max(1, (bx - ax) * (by - ay)));
        };
        int top = 0, right = 0;
        while (y0 + top < y1 && mean(x0, y0 + top, x1, y0 + top + 1) < 8.0) ++top;
        while (x1 - right > x0 && mean(x1 - right - 1, y0, x1 - right, y1) < 8.0) ++right;
        std::printf("%d %d\n", top, right);
        return 0;
    }
    std::fprintf(stderr, "usage: png_probe bars FILE | png_probe diff A B X Y | png_probe dark FILE\n");
    return 2;
}
