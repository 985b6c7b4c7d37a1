// The launcher's face: the 512 x 512 skin (8 bits a pixel), the four 16 x 16
// toggle pictures, the window icon and the raw shape mask "skin.zub".
#pragma once

#include <cstdint>
#include <vector>

#include "content/Canvas.h"
#include "content/Lettering.h"
#include "content/Pack.h"

namespace content {

constexpr int kSkinSize = 512;
constexpr int kMaskSize = 256;   // skin.zub: 256 rows of 256 bytes, one byte a 2 x 2 block

// Files under res/: skin.bmp, bup.bmp, bdown.bmp, cup.bmp, cdown.bmp,
// icon.bmp and skin.zub; and the desktop icon, the window icon's crescent on
// a tile with transparent corners, as icons/hicolor/NxN/apps/mirelune.png at
// 16, 32, 48, 64, 128 and 256 pixels.
std::vector<PackFile> MakeLauncherFiles(const Fonts& fonts);

// The launcher's outline: coverage of the skin's shape in skin pixels.
Grey LauncherShape();
// skin.zub from the outline: a byte is 1 when its 2 x 2 block lies inside.
std::vector<uint8_t> ShapeMask(const Grey& shape);

}  // namespace content
