/*
 * Builds the launcher's art in memory and checks that the separate pieces fit together: the window
 * mask against the painted skin, and the toggle pictures against the places they cover.
 * LauncherFiles makes the bytes, SDL decodes the bitmaps, and pixels are compared by palette index
 * or by colour. Surfaces are freed by hand at the end of their use.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <string>

#include "content/Pack.h"

namespace {

struct Files {
    std::map<std::string, std::vector<uint8_t>> byPath;
    // A path that is absent inserts an empty vector instead of failing here; the size and null
    // checks in the tests then catch it.
    const std::vector<uint8_t>& operator[](const std::string& p) { return byPath[p]; }
};

Files LauncherFiles() {
    content::PackOptions options;
    options.only = {"res/"};
    Files files;
    for (content::PackFile& f : content::BuildPack(options)) files.byPath[f.path] = std::move(f.bytes);
    return files;
}

SDL_Surface* LoadBmp(const std::vector<uint8_t>& bytes) {
    // The final 1 lets SDL close the stream itself. The caller owns the returned surface, which is
    // null when decoding fails.
    return SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
}

// Valid for 8-bit surfaces only, where a pixel is one byte. Rows are stepped by pitch because they
// may be padded beyond the width.
uint8_t IndexAt(SDL_Surface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->pixels)[y * s->pitch + x];
}

// The toggle and label boxes of the nine launcher items (skin pixels).
struct Box {
    int x, y, w, h;
};
// Each toggle shares its top left corner with one of the first seven label boxes and is smaller,
// so testing the label areas covers the toggles as well.
const Box kToggles[] = {{260, 110, 16, 16}, {260, 130, 16, 16}, {260, 150, 16, 16}, {260, 225, 16, 16},
                        {260, 245, 16, 16}, {260, 315, 16, 16}, {260, 335, 16, 16}};
const Box kLabels[] = {{260, 110, 101, 22}, {260, 130, 101, 22}, {260, 150, 101, 22},
                       {260, 225, 101, 22}, {260, 245, 101, 22}, {260, 315, 101, 22},
                       {260, 335, 101, 22}, {50, 430, 101, 22},  {290, 430, 101, 22}};

TEST(LauncherArt, ShapeMaskMatchesThePaintedSkin) {
    Files files = LauncherFiles();
    const std::vector<uint8_t>& mask = files["res/skin.zub"];
    // 256 rows of 256 bytes; the loops below index the mask without further checks.
    ASSERT_EQ(mask.size(), 65536u);

    SDL_Surface* skin = LoadBmp(files["res/skin.bmp"]);
    ASSERT_NE(skin, nullptr) << SDL_GetError();
    ASSERT_EQ(skin->w, 512);
    ASSERT_EQ(skin->h, 512);
    ASSERT_EQ(skin->format->BitsPerPixel, 8);
    ASSERT_NE(skin->format->palette, nullptr);

    // The window shape: every non-zero byte (row i, column j) adds the
    // rectangle x 2j..2j+3, y 2i..2i+1.
    std::vector<uint8_t> region(512 * 512, 0);
    int inside = 0;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            if (!mask[i * 256 + j]) continue;
            ++inside;
            // Byte (10, 20) fills x 40 to 43 and y 20 to 21, so horizontal neighbours overlap by
            // two pixels. Column 255 would reach x = 513, hence the cut at 512.
            for (int y = 2 * i; y < 2 * i + 2; ++y)
                for (int x = 2 * j; x < std::min(512, 2 * j + 4); ++x) region[y * 512 + x] = 1;
        }
    EXPECT_GT(inside, 20000);   // a real shape, not a sliver...
    EXPECT_LT(inside, 65536);   // ...and not the plain square

    // Painted pixels are exactly the window's pixels: palette entry 0 (black)
    // outside the shape, never inside.
    int mismatches = 0;
    // Counting mismatches gives one number on failure instead of up to 262144 messages.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if ((IndexAt(skin, x, y) != 0) != (region[y * 512 + x] != 0)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    const SDL_Color outside = skin->format->palette->colors[0];
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);

    // Every toggle and label box lies on the face.
    for (const Box& b : kLabels)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) ASSERT_TRUE(region[y * 512 + x]) << x << "," << y;
    SDL_FreeSurface(skin);
}

TEST(LauncherArt, TogglePicturesSitSeamlesslyOnTheSkin) {
    Files files = LauncherFiles();
    SDL_Surface* skinRaw = LoadBmp(files["res/skin.bmp"]);
    ASSERT_NE(skinRaw, nullptr);
    // Both sides are converted to RGB24 because separate palettes may give the same colour
    // different indices.
    SDL_Surface* skin = SDL_ConvertSurfaceFormat(skinRaw, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(skinRaw);
    auto rgb = [](SDL_Surface* s, int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 3;
        // Packs the three channels into one int so that a single comparison covers the colour: 1,
        // 2, 3 becomes 0x010203.
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    std::map<std::string, SDL_Surface*> toggles;
    for (const char* name : {"res/bup.bmp", "res/bdown.bmp", "res/cup.bmp", "res/cdown.bmp"}) {
        SCOPED_TRACE(name);
        SDL_Surface* raw = LoadBmp(files[name]);
        ASSERT_NE(raw, nullptr) << SDL_GetError();
        EXPECT_EQ(raw->w, 16);
        EXPECT_EQ(raw->h, 16);
        toggles[name] = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(raw);
    }
    // The pictures' corners have the colour of the skin around every toggle,
    // and the "on" pictures differ from the "off" ones.
    for (const Box& b : kToggles) {
        // The reference is the skin pixel just left of the box; the box's own bottom right pixel
        // and the first pixel of all four pictures must match it.
        int around = rgb(skin, b.x - 1, b.y);
        EXPECT_EQ(rgb(skin, b.x + 15, b.y + 15), around);
        for (auto& [name, t] : toggles) EXPECT_EQ(rgb(t, 0, 0), around) << name;
    }
    // One differing pixel is enough. The fixed bound of 16 relies on the picture size checked
    // above.
    auto differs = [&](SDL_Surface* a, SDL_Surface* b) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (rgb(a, x, y) != rgb(b, x, y)) return true;
        return false;
    };
    EXPECT_TRUE(differs(toggles["res/bup.bmp"], toggles["res/bdown.bmp"]));
    EXPECT_TRUE(differs(toggles["res/cup.bmp"], toggles["res/cdown.bmp"]));
    EXPECT_TRUE(differs(toggles["res/bup.bmp"], toggles["res/cup.bmp"]));
    for (auto& [name, t] : toggles) SDL_FreeSurface(t);
    SDL_FreeSurface(skin);

    SDL_Surface* icon = LoadBmp(files["res/icon.bmp"]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->w, 32);
    SDL_FreeSurface(icon);
}

}  // namespace
