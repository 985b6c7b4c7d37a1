// The launcher's face. The window takes its outline from skin.zub, so the
// painted skin and the mask come from the same shape: a full moon rising
// over the top-left corner of a pale moonlit panel, with a star on its
// top-right corner. The nine items sit where the launcher places them:
// toggles at x = 260 (y = 110, 130, 150; 225, 245; 315, 335) with their
// labels from x = 280 on a flat plate, and the Launch and Exit labels at
// (70, 430) and (310, 430) on two plaques.
#include "content/LauncherArt.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "content/Bmp.h"
#include "content/Noise.h"
#include "content/Png.h"
#include "content/Shapes.h"

namespace content {

namespace {

constexpr float kPi = 3.14159265f;

// The centre of pixel i, so that pixel 0 is measured at 0.5. Distances and gradients in the
// painter are taken there, not at the pixel's corner.
float Px(int i) { return static_cast<float>(i) + 0.5f; }

// Colours the launcher's own drawing relies on.
const Rgb kPlate = Rgb8(214, 218, 230);      // behind the toggles and labels: flat, so the
                                             // 16 x 16 toggle pictures sit seamlessly on it
const Rgb kInk = Rgb8(22, 28, 58);           // outlines, headings
const Rgb kBorder = Rgb8(26, 30, 56);
const Rgb kGold = Rgb8(227, 156, 43);

// The outline runs corner by corner: top right, top left, bottom left, bottom right, with y
// pointing down. Each corner takes nine points over a quarter turn, and the straight sides come
// from joining the last point of one corner to the first of the next. The radius r must not exceed
// half the shorter side, or the corner arcs cross.
std::vector<Vec2> RoundedRect(float x0, float y0, float x1, float y1, float r) {
    std::vector<Vec2> pts;
    const float cx[4] = {x1 - r, x0 + r, x0 + r, x1 - r}, cy[4] = {y0 + r, y0 + r, y1 - r, y1 - r};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k <= 8; ++k) {
            float a = -kPi / 2 * static_cast<float>(c) - kPi / 2 * static_cast<float>(k) / 8.0f;
            pts.push_back({cx[c] + r * std::cos(a), cy[c] + r * std::sin(a)});
        }
    return pts;
}

// Vertices alternate between the outer and inner radius, half a point's angle apart. Four points
// give eight vertices 45 degrees apart, and a turn of -kPi / 2 puts the first tip straight up.
std::vector<Vec2> Star(Vec2 c, float outer, float inner, int points, float turn) {
    std::vector<Vec2> pts;
    for (int i = 0; i < points * 2; ++i) {
        float a = turn + kPi * static_cast<float>(i) / static_cast<float>(points);
        float r = (i % 2 == 0) ? outer : inner;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// Both LauncherShape and PaintSkinColours draw the moon from these two values, so moving it here
// keeps the painted disc and the window's outline together.
const Vec2 kMoonCentre{138, 142};
const float kMoonRadius = 116;

// Distance (pixels, approximate Euclidean by a two-pass chamfer) from each
// inside pixel to the nearest outside pixel; 0 outside.
std::vector<float> InsideDistance(const std::vector<uint8_t>& inside, int w, int h) {
    // The cost of a step to a side neighbour and to a diagonal one. The large start value stands
    // for "not reached yet" and must exceed any real distance in the picture.
    const float big = 1e6f, a = 1.0f, b = 1.4142f;
    std::vector<float> d(inside.size());
    for (size_t i = 0; i < inside.size(); ++i) d[i] = inside[i] ? big : 0.0f;
    // Beyond the picture counts as outside, so an inside pixel on the picture's own edge gets
    // distance 1.
    auto at = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
        return d[static_cast<size_t>(y) * w + x];
    };
    // The first pass carries distances down and to the right. It reads values already updated in
    // the same pass, so a row that begins inside at x = 0 becomes at most 1, 2, 3 and so on.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float& v = d[static_cast<size_t>(y) * w + x];
            if (v == 0) continue;
            v = std::min({v, at(x - 1, y) + a, at(x, y - 1) + a, at(x - 1, y - 1) + b, at(x + 1, y - 1) + b});
        }
    // The second pass runs in the opposite order with the opposite four neighbours, which brings
    // in the edges to the right and below. Both passes are needed: after the first, a pixel beside
    // the right edge may still hold its distance from the left one.
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            float& v = d[static_cast<size_t>(y) * w + x];
            if (v == 0) continue;
            v = std::min({v, at(x + 1, y) + a, at(x, y + 1) + a, at(x + 1, y + 1) + b, at(x - 1, y + 1) + b});
        }
    return d;
}

// The pixels the window region covers: each mask byte adds a rectangle
// 4 pixels wide and 2 high at (2j, 2i).
std::vector<uint8_t> RegionPixels(const std::vector<uint8_t>& mask) {
    // Neighbouring rectangles overlap, since the step is 2 pixels and the width 4: j = 10 covers x
    // = 20..23 and j = 11 covers 22..25. The region therefore reaches 2 pixels further right than
    // the mask cells themselves. Columns are clipped to the skin but rows are not, so 2 *
    // kMaskSize must not exceed kSkinSize.
    std::vector<uint8_t> region(static_cast<size_t>(kSkinSize) * kSkinSize, 0);
    for (int i = 0; i < kMaskSize; ++i)
        for (int j = 0; j < kMaskSize; ++j) {
            if (!mask[static_cast<size_t>(i) * kMaskSize + j]) continue;
            for (int y = 2 * i; y < 2 * i + 2; ++y)
                for (int x = 2 * j; x < std::min(kSkinSize, 2 * j + 4); ++x)
                    region[static_cast<size_t>(y) * kSkinSize + x] = 1;
        }
    return region;
}

// Works in two stages: every shape is first drawn as a coverage layer of its own, then one loop
// over the pixels mixes the layers from back to front. The order of the mixes decides what hides
// what. Pixels outside the region are skipped, and Quantise gives them entry 0 whatever they hold.
Image PaintSkinColours(const Fonts& fonts, const std::vector<uint8_t>& region) {
    const int n = kSkinSize;
    std::vector<float> dist = InsideDistance(region, n, n);
    // Layers.
    Grey moon(n, n), plate(n, n), plaques(n, n), forest(n, n), figures(n, n), lines(n, n);
    FillEllipse(moon, kMoonCentre, kMoonRadius, kMoonRadius);
    FillPolygon(plate, RoundedRect(248, 78, 472, 362, 12));
    FillPolygon(plaques, RoundedRect(42, 420, 166, 456, 12));
    FillPolygon(plaques, RoundedRect(282, 420, 406, 456, 12));
    // A pine forest under the moon, and two small figures hand in hand.
    {
        // The ridge is one polygon that starts and ends at y = 410, so closing it fills everything
        // under the tree line.
        std::vector<Vec2> ridge{{30, 410}};
        Rng rng(30001);
        float x = 30;
        while (x < 486) {
            float base = 372 + Fbm(x * 0.02f, 0.3f, 30002, 3) * 10;
            float height = rng.Range(18, 46);
            // A tree's width follows its height: 40 high gives a half width of 11.2, so 22.4
            // across.
            float half = height * 0.28f;
            ridge.push_back({x, base});
            ridge.push_back({x + half, base - height});
            ridge.push_back({x + 2 * half, base});
            // Stepping by 0.6 to 0.95 of a tree's width makes neighbours overlap, so no gap opens
            // between them. The smallest tree still moves x by about 6, which keeps the loop
            // finite. The last tree may pass x = 486, where the region cuts it off.
            x += 2 * half * rng.Range(0.6f, 0.95f);
        }
        ridge.push_back({486, 410});
        FillPolygon(forest, ridge);
        // The second figure stands 9 pixels to the right, and k widens its hem by a pixel on each
        // side.
        for (int k = 0; k < 2; ++k) {
            float cx = 150 + 9.0f * static_cast<float>(k);
            FillEllipse(figures, {cx, 384}, 2.4f, 2.6f);
            FillPolygon(figures, {{cx - 2.6f, 387}, {cx + 2.6f, 387}, {cx + 3.2f + k, 401}, {cx - 3.2f - k, 401}});
        }
        Stroke(figures, {{152.5f, 392}, {155.5f, 393}}, 1.4f, 1.4f, 1.0f);
    }
    // Headings over the three groups and their rules.
    Face heading(fonts.Path(kSansBold), 14);
    struct Heading {
        const char* text;
        float y;
    };
    // Each y is 18 above the first toggle of its group: 92 for 110, 207 for 225, 297 for 315.
    const Heading headings[] = {{"screen", 92}, {"colours", 207}, {"options", 297}};
    Grey headingInk(n, n);
    for (const Heading& h : headings) {
        float baseline = 0;
        Grey t = heading.RenderLine(h.text, 2, &baseline, 1.5f);
        // Adding half the text's width lines the headings up at x = 262 whatever their length. The
        // rule then starts 6 pixels after the text: a heading 60 wide is placed about x = 292 and
        // its rule runs from 328 to 460.
        Stamp(headingInk, t, 262 + t.Width() * 0.5f, h.y, 1, 1);
        float ruleX = 262 + static_cast<float>(t.Width()) + 6;
        Stroke(lines, {{ruleX, h.y + 1}, {460, h.y + 1}}, 1.2f, 1.2f, 0.8f);
    }
    // The title written across the moon.
    Face titleFace(fonts.Path(kSerifBoldItalic), 50);
    Grey titleText = titleFace.RenderLine("Mirelune", 4);
    Grey title(n, n);
    Stamp(title, titleText, kMoonCentre.x + 4, kMoonCentre.y + 44, 1, 1);
    // Despite its name this copy ends up as a light halo: it is blurred here and later mixed
    // toward white beneath the inked letters, which keeps them readable over the moon's darker
    // patches and the sky.
    Grey titleShadow = title;
    Blur(titleShadow, 3, Edge::Clamp);
    // Little pictures on the plaques: a crescent for Launch, a cross for Exit.
    Grey icons(n, n), iconGold(n, n);
    FillEllipse(iconGold, {58, 438}, 6.5f, 6.5f);
    Grey cut(n, n);
    FillEllipse(cut, {61.5f, 435.5f}, 5.5f, 5.5f);
    // Taking a second disc, shifted up and to the right, out of the first leaves the crescent. The
    // floor at 0 matters where the second disc reaches past the first.
    for (size_t i = 0; i < iconGold.Values().size(); ++i)
        iconGold.Values()[i] = std::max(0.0f, iconGold.Values()[i] - cut.Values()[i]);
    Stroke(icons, {{293, 433}, {303, 443}}, 2.2f, 2.2f, 1.0f);
    Stroke(icons, {{303, 433}, {293, 443}}, 2.2f, 2.2f, 1.0f);

    // Stars in the night sky around the moon.
    Grey stars(n, n);
    {
        Rng rng(30007);
        // Stars are scattered without regard to what lies in front. The forest, moon and settings
        // card are mixed in later and cover those that fall behind them.
        for (int k = 0; k < 90; ++k) {
            Vec2 p{rng.Range(30, 486), rng.Range(40, 330)};
            float r = rng.Range(0.5f, 1.3f);
            FillEllipse(stars, p, r, r);
        }
    }
    Grey plateShadow(n, n);
    // The plate's own outline moved 5 right and 6 down, so that the blurred shadow shows along its
    // right and lower edges.
    FillPolygon(plateShadow, RoundedRect(253, 84, 477, 368, 12));
    Blur(plateShadow, 5, Edge::Clamp);

    Image img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            size_t i = static_cast<size_t>(y) * n + x;
            if (!region[i]) continue;
            float u = Px(x) / n, v = Px(y) / n;
            float d = dist[i];
            // Night sky: deep blue, faint drifting clouds, the moon's halo.
            Rgb c = Mix(Rgb8(58, 66, 118), Rgb8(22, 26, 56), Smoothstep(0.1f, 0.95f, v));
            // Noise is sampled more than three times as densely down the picture as across it,
            // which draws the clouds out into horizontal streaks.
            float cloud = Smoothstep(0.0f, 0.6f, Fbm(u * 3, v * 10, 30003, 5));
            c = Mix(c, Rgb8(96, 104, 150), cloud * 0.35f);
            float md = std::sqrt((Px(x) - kMoonCentre.x) * (Px(x) - kMoonCentre.x) +
                                 (Px(y) - kMoonCentre.y) * (Px(y) - kMoonCentre.y));
            // The glow has its full strength of 0.5 up to the moon's rim, then falls by a factor
            // of e every 45 pixels: about 0.18 at 45 pixels out. The max keeps it from growing
            // inside the disc.
            c = c + Rgb8(90, 96, 130) * (0.5f * std::exp(-std::max(0.0f, md - kMoonRadius) / 45.0f));
            c = Mix(c, Rgb8(235, 238, 255), stars.At(x, y) * 0.8f);
            // Mist and the forest in the lower left, two small figures.
            float mist = Smoothstep(330, 395, Px(y)) * (1 - Smoothstep(395, 420, Px(y)));
            c = Mix(c, Rgb8(100, 110, 150), mist * 0.55f * (0.6f + 0.4f * Fbm(u * 5, v * 20, 30004, 3)));
            // The trees are darkest at their tops and lighten toward y = 412, as if their feet
            // stood in the mist.
            c = Mix(c, Mix(Rgb8(12, 14, 32), Rgb8(40, 46, 82), Smoothstep(372, 412, Px(y))), forest.At(x, y));
            c = Mix(c, Rgb8(6, 6, 16), figures.At(x, y));
            // The moon: soft maria, faint craters, darker limb, a fine outline.
            float m = moon.At(x, y);
            if (m > 0) {
                // Position on the moon in units of its radius, so that r2 is 1 at the rim.
                float mx = (Px(x) - kMoonCentre.x) / kMoonRadius, my = (Px(y) - kMoonCentre.y) / kMoonRadius;
                float r2 = mx * mx + my * my;
                // The height of a unit sphere above this point, 1 at the centre and 0 at the rim.
                // It dims the disc as a ball would: at 0.8 of the radius limb is 0.6, and the
                // brightness factor 0.7 + 0.3 * 0.6 = 0.88. The max guards the root at edge pixels
                // whose centre lies just outside.
                float limb = std::sqrt(std::max(0.0f, 1 - r2));
                float maria = Smoothstep(0.0f, 0.5f, Fbm(mx * 1.3f + 3, my * 1.3f, 30005, 5));
                CellSample cs = Worley(mx * 6, my * 6, 30006);
                // A crater is a thin ring at distance 0.22 from a cell's point, fading out within
                // 0.06 on either side. Cells whose hash is 0.7 or less get none, so the craters
                // look scattered.
                float ring = (1 - Smoothstep(0.0f, 0.06f, std::fabs(cs.distance - 0.22f))) * (HashUnit(cs.id) > 0.7f ? 1.0f : 0.0f);
                float fine = Fbm(mx * 12, my * 12, 30008, 3);
                Rgb lunar = Mix(Rgb8(248, 244, 222), Rgb8(196, 194, 188), maria * 0.6f);
                lunar = lunar * ((0.7f + 0.3f * limb) * (1 - 0.05f * ring) * (1 + 0.04f * fine));
                // Full within a pixel of the rim and gone at 2.5 pixels. As this runs only where
                // the moon has coverage, the line lies on the inner side of the edge.
                float outline = 1 - Smoothstep(1.0f, 2.5f, std::fabs(std::sqrt(r2) - 1) * kMoonRadius);
                c = Mix(c, lunar, m);
                c = Mix(c, kBorder, outline * 0.9f);
            }
            // Title.
            c = Mix(c, Rgb8(255, 255, 255), titleShadow.At(x, y) * 0.5f);
            c = Mix(c, kInk, title.At(x, y));
            // A pale card for the settings, flat where the toggles sit.
            c = c * (1 - 0.45f * plateShadow.At(x, y));
            float p = plate.At(x, y);
            if (p > 0) {
                c = Mix(c, kPlate, p);
                // The product p * (1 - p) * 4 is 1 at half coverage and 0 at none or full, so it
                // draws a line along the antialiased edge alone; p = 0.9 gives 0.36. Where p is 1
                // the colour stays kPlate, which Quantise must find unchanged to use entry 1.
                c = Mix(c, Rgb8(110, 120, 160), p * (1 - p) * 4);
            }
            c = Mix(c, kInk, headingInk.At(x, y));
            c = Mix(c, Rgb8(110, 120, 160), lines.At(x, y));
            // Plaques for the two commands.
            float q = plaques.At(x, y);
            if (q > 0) {
                Rgb face = Mix(Rgb8(214, 218, 234), Rgb8(176, 184, 212), Smoothstep(420, 456, Px(y)));
                c = Mix(c, face, q);
                // The same edge trick as on the plate, here in the border colour.
                c = Mix(c, kBorder, q * (1 - q) * 4);
            }
            c = Mix(c, Rgb8(170, 100, 20), iconGold.At(x, y));
            c = Mix(c, Rgb8(150, 30, 30), icons.At(x, y));
            // Border: a dark band along the window's edge with a silver line inside.
            float band = 1 - Smoothstep(4.0f, 5.0f, d);
            // A line between about 5 and 7.5 pixels in from the edge, at full strength from 6 to
            // 6.5.
            float silver = Smoothstep(5.0f, 6.0f, d) * (1 - Smoothstep(6.5f, 7.5f, d));
            c = Mix(c, Rgb8(190, 198, 228), silver * 0.85f);
            // Mixed last, so the band covers whatever reaches the window's edge. It is solid for 4
            // pixels and gone at 5. Since d comes from the region and not from the smooth shape,
            // the band follows the steps of the real window outline.
            c = Mix(c, Mix(Rgb8(8, 10, 24), Rgb8(34, 40, 74), Smoothstep(0, 4, d)), band);
            img.At(x, y) = c;
        }
    return img;
}

struct Quantised {
    // Zeroed at the start, so entry 0 and any entries that Quantise leaves unused are black.
    std::array<PaletteEntry, 256> palette{};
    std::vector<uint8_t> indices;
};

// Median cut over the region's colours into entries 2..255; entry 0 (black)
// is kept for everything outside the region and entry 1 is the plate's
// colour exactly, so the toggle pictures match the skin around them.
Quantised Quantise(const Image& img, const std::vector<uint8_t>& region) {
    struct Px8 {
        uint8_t c[3];
    };
    std::vector<Px8> pixels;
    std::vector<uint8_t> rgb = img.ToRgb8();
    // The plate's colour takes the same conversion to bytes as the picture, so an exact comparison
    // finds it without repeating any rounding here.
    std::vector<uint8_t> plate = Image(1, 1, kPlate).ToRgb8();
    auto isPlate = [&](size_t i) {
        return rgb[i * 3] == plate[0] && rgb[i * 3 + 1] == plate[1] && rgb[i * 3 + 2] == plate[2];
    };
    // Plate pixels are left out because they have an entry of their own. Counted here, the large
    // flat area would pull the averages toward itself and take up boxes.
    for (size_t i = 0; i < region.size(); ++i)
        if (region[i] && !isPlate(i)) pixels.push_back({{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}});
    // A half-open range of pixels. Sorting and splitting move pixels only within one box's range,
    // so the other boxes stay valid.
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes{{0, pixels.size()}};
    // Returns the widest spread among the three channels and stores which one it is. On a tie the
    // earlier channel wins.
    auto range = [&](const Box& b, int& channel) {
        int best = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, static_cast<int>(pixels[i].c[ch]));
                hi = std::max(hi, static_cast<int>(pixels[i].c[ch]));
            }
            if (hi - lo > best) {
                best = hi - lo;
                channel = ch;
            }
        }
        return best;
    };
    // 254 boxes plus the two reserved entries fill the 256 of the palette.
    while (boxes.size() < 254) {
        // Split the box with the widest colour range weighted by its size.
        size_t pick = boxes.size();
        double score = 0;
        int channel = 0;
        for (size_t k = 0; k < boxes.size(); ++k) {
            if (boxes[k].end - boxes[k].begin < 2) continue;
            int ch = 0;
            int r = range(boxes[k], ch);
            // The square root lets size count, but less than spread: a range of 40 over 100 pixels
            // scores 400, while a range of 10 over 900 pixels scores 300.
            double s = static_cast<double>(r) * std::sqrt(static_cast<double>(boxes[k].end - boxes[k].begin));
            if (r > 0 && s > score) {
                score = s;
                pick = k;
                channel = ch;
            }
        }
        // No box with two different colours is left, so the picture needs fewer entries than there
        // are.
        if (pick == boxes.size()) break;
        Box b = boxes[pick];
        // Ties are ordered by the whole colour, so pixels that compare equal are identical and the
        // result does not depend on how std::sort arranges them.
        std::sort(pixels.begin() + static_cast<long>(b.begin), pixels.begin() + static_cast<long>(b.end),
                  [channel](const Px8& p, const Px8& q) {
                      if (p.c[channel] != q.c[channel]) return p.c[channel] < q.c[channel];
                      return std::make_tuple(p.c[0], p.c[1], p.c[2]) < std::make_tuple(q.c[0], q.c[1], q.c[2]);
                  });
        size_t mid = b.begin + (b.end - b.begin) / 2;
        // Do not split a run of one value across two boxes.
        while (mid > b.begin + 1 && pixels[mid].c[channel] == pixels[mid - 1].c[channel]) --mid;
        if (mid == b.begin) mid = b.begin + 1;
        boxes[pick] = {b.begin, mid};
        boxes.push_back({mid, b.end});
    }
    Quantised out;
    for (size_t k = 0; k < boxes.size(); ++k) {
        uint64_t sum[3] = {0, 0, 0};
        for (size_t i = boxes[k].begin; i < boxes[k].end; ++i)
            for (int ch = 0; ch < 3; ++ch) sum[ch] += pixels[i].c[ch];
        // Adding half the count rounds the average to nearest: a sum of 11 over 4 pixels gives 13
        // / 4 = 3. The floor of 1 avoids dividing by zero when the region holds nothing but plate
        // colour and the single box is empty.
        uint64_t count = std::max<uint64_t>(1, boxes[k].end - boxes[k].begin);
        PaletteEntry& e = out.palette[k + 2];
        e.r = static_cast<uint8_t>((sum[0] + count / 2) / count);
        e.g = static_cast<uint8_t>((sum[1] + count / 2) / count);
        e.b = static_cast<uint8_t>((sum[2] + count / 2) / count);
    }
    out.palette[1] = {plate[0], plate[1], plate[2]};
    size_t used = boxes.size() + 2;
    out.indices.assign(region.size(), 0);
    // Remembers the entry found for each colour, packed as 24 bits, so the palette is searched
    // once per distinct colour and not once per pixel.
    std::map<uint32_t, uint8_t> nearest;
    for (size_t i = 0; i < region.size(); ++i) {
        if (!region[i]) continue;
        if (isPlate(i)) {
            out.indices[i] = 1;
            continue;
        }
        uint32_t key = (static_cast<uint32_t>(rgb[i * 3]) << 16) | (static_cast<uint32_t>(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
        auto it = nearest.find(key);
        if (it == nearest.end()) {
            int best = 2;
            int bestD = 1 << 30;
            // The search starts at 2, so a visible pixel never takes the outside entry 0, and a
            // colour merely close to the plate's never takes entry 1.
            for (size_t k = 2; k < used; ++k) {
                int dr = out.palette[k].r - rgb[i * 3], dg = out.palette[k].g - rgb[i * 3 + 1],
                    db = out.palette[k].b - rgb[i * 3 + 2];
                // Squared distance with green weighted most and blue least. Its largest value, 9 *
                // 255 * 255 = 585225, stays well below the starting bestD.
                int dd = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                if (dd < bestD) {
                    bestD = dd;
                    best = static_cast<int>(k);
                }
            }
            it = nearest.emplace(key, static_cast<uint8_t>(best)).first;
        }
        out.indices[i] = it->second;
    }
    return out;
}

// ---- the small pictures -------------------------------------------------------

std::vector<uint8_t> Toggle(bool radio, bool on) {
    const int s = 16;
    // Both kinds of toggle fill the same three layers, a rim, an inner face and an optional mark,
    // so one loop can colour them all.
    Grey ring(s, s), fill(s, s), mark(s, s);
    if (radio) {
        Grey outer(s, s), inner(s, s);
        FillEllipse(outer, {8, 8}, 6.8f, 6.8f);
        FillEllipse(inner, {8, 8}, 5.2f, 5.2f);
        for (int i = 0; i < s * s; ++i) {
            // The rim is what the larger shape covers beyond the smaller one.
            ring.Values()[static_cast<size_t>(i)] = Clamp01(outer.Values()[static_cast<size_t>(i)] - inner.Values()[static_cast<size_t>(i)]);
            fill.Values()[static_cast<size_t>(i)] = inner.Values()[static_cast<size_t>(i)];
        }
        if (on) FillEllipse(mark, {8, 8}, 3.4f, 3.4f);
    } else {
        Grey outer(s, s), inner(s, s);
        FillPolygon(outer, {{1.5f, 1.5f}, {14.5f, 1.5f}, {14.5f, 14.5f}, {1.5f, 14.5f}});
        FillPolygon(inner, {{3, 3}, {13, 3}, {13, 13}, {3, 13}});
        for (int i = 0; i < s * s; ++i) {
            ring.Values()[static_cast<size_t>(i)] = Clamp01(outer.Values()[static_cast<size_t>(i)] - inner.Values()[static_cast<size_t>(i)]);
            fill.Values()[static_cast<size_t>(i)] = inner.Values()[static_cast<size_t>(i)];
        }
        if (on) Stroke(mark, {{4.5f, 8.0f}, {7.0f, 11.0f}, {12.0f, 4.5f}}, 2.4f, 2.4f, 1.0f);
    }
    // The ground is kPlate, the colour the skin keeps exactly in entry 1, so the square picture
    // shows no edge on the plate.
    Image img(s, s, kPlate);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            Rgb c = kPlate;
            Rgb inside = Mix(Rgb8(246, 248, 252), Rgb8(222, 226, 238), static_cast<float>(y) / s);
            c = Mix(c, inside, fill.At(x, y));
            c = Mix(c, kInk, ring.At(x, y));
            // The radio dot is lit from above: the mix toward the pale tone is two thirds at y = 4
            // and zero from y = 8 down. The tick has one flat colour.
            Rgb markColour = radio ? Mix(kGold, Rgb8(255, 220, 140), Clamp01((8 - static_cast<float>(y)) / 6)) : Rgb8(150, 70, 10);
            c = Mix(c, markColour, mark.At(x, y));
            img.At(x, y) = c;
        }
    return EncodeBmp24(s, s, img.ToRgb8());
}

// Written as 24-bit colour without transparency, so multiplying by the tile's coverage turns the
// corners black.
std::vector<uint8_t> Icon() {
    // A pale crescent on a deep blue tile.
    const int s = 32;
    Grey tile(s, s), moon(s, s), bite(s, s);
    FillPolygon(tile, RoundedRect(0.5f, 0.5f, 31.5f, 31.5f, 6));
    FillEllipse(moon, {15, 16}, 11, 11);
    FillEllipse(bite, {20, 12.5f}, 9.5f, 9.5f);
    Image img(s, s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            Rgb c = Mix(Rgb8(20, 30, 80), Rgb8(50, 40, 110), static_cast<float>(y) / s) * tile.At(x, y);
            float m = Clamp01(moon.At(x, y) - bite.At(x, y));
            c = Mix(c, Rgb8(250, 236, 190), m);
            img.At(x, y) = c;
        }
    return EncodeBmp24(s, s, img.ToRgb8());
}

// The same crescent at any size, on a tile whose corners are transparent:
// the program's icon for the desktop.
std::vector<uint8_t> DesktopIcon(int s) {
    // The shapes are laid out on a 32-unit grid and scaled by k. At s = 256, k is 8 and the moon's
    // disc has its centre at (120, 128) and radius 88.
    const float k = static_cast<float>(s) / 32.0f;
    Grey tile(s, s), moon(s, s), bite(s, s);
    FillPolygon(tile, RoundedRect(0.5f * k, 0.5f * k, 31.5f * k, 31.5f * k, 6 * k));
    FillEllipse(moon, {15 * k, 16 * k}, 11 * k, 11 * k);
    FillEllipse(bite, {20 * k, 12.5f * k}, 9.5f * k, 9.5f * k);
    std::vector<uint8_t> rgba(static_cast<size_t>(s) * s * 4);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            Rgb c = Mix(Rgb8(20, 30, 80), Rgb8(50, 40, 110), static_cast<float>(y) / static_cast<float>(s));
            const float m = Clamp01(moon.At(x, y) - bite.At(x, y));
            c = Mix(c, Rgb8(250, 236, 190), m);
            // Four bytes a pixel, row by row. The colour is not multiplied by the tile's coverage,
            // which goes into the fourth byte alone; the rounded corners therefore fade out
            // without darkening.
            uint8_t* p = &rgba[(static_cast<size_t>(y) * s + x) * 4];
            p[0] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255.0f));
            p[1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255.0f));
            p[2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255.0f));
            p[3] = static_cast<uint8_t>(std::lround(Clamp01(tile.At(x, y)) * 255.0f));
        }
    return EncodePngRgba(s, s, rgba);
}

}  // namespace

// Panel, moon and star are drawn into one coverage layer, which ShapeMask then cuts into cells.
// The moon reaches up to y = 26 and the star to y = 22, both above the panel's top at 66.
Grey LauncherShape() {
    Grey shape(kSkinSize, kSkinSize);
    FillPolygon(shape, RoundedRect(28, 66, 488, 490, 34));
    FillEllipse(shape, kMoonCentre, kMoonRadius, kMoonRadius);
    FillPolygon(shape, Star({458, 62}, 40, 15, 4, -kPi / 2));
    return shape;
}

// One cell stands for a 2 x 2 block of pixels and is set when at least half the block is covered:
// 1, 1, 0, 0 sums to 2 and counts, 1, 0.5, 0.25, 0 sums to 1.75 and does not. Cells are stored row
// by row, as RegionPixels reads them.
std::vector<uint8_t> ShapeMask(const Grey& shape) {
    std::vector<uint8_t> mask(static_cast<size_t>(kMaskSize) * kMaskSize, 0);
    for (int i = 0; i < kMaskSize; ++i)
        for (int j = 0; j < kMaskSize; ++j) {
            float sum = shape.At(2 * j, 2 * i) + shape.At(2 * j + 1, 2 * i) + shape.At(2 * j, 2 * i + 1) +
                        shape.At(2 * j + 1, 2 * i + 1);
            mask[static_cast<size_t>(i) * kMaskSize + j] = sum >= 2.0f ? 1 : 0;
        }
    return mask;
}

// The order matters: the region is derived from the finished mask, and painting and quantising
// both work on that same region. The mask is written out unchanged as res/skin.zub, so a change to
// the shape reaches the border, the palette and the window's outline together.
std::vector<PackFile> MakeLauncherFiles(const Fonts& fonts) {
    std::vector<uint8_t> mask = ShapeMask(LauncherShape());
    std::vector<uint8_t> region = RegionPixels(mask);
    Quantised skin = Quantise(PaintSkinColours(fonts, region), region);
    return {{"res/skin.bmp", EncodeBmp8(kSkinSize, kSkinSize, skin.indices, skin.palette)},
            {"res/bup.bmp", Toggle(true, false)},
            {"res/bdown.bmp", Toggle(true, true)},
            {"res/cup.bmp", Toggle(false, false)},
            {"res/cdown.bmp", Toggle(false, true)},
            {"res/icon.bmp", Icon()},
            {"res/skin.zub", mask},
            {"icons/hicolor/16x16/apps/mirelune.png", DesktopIcon(16)},
            {"icons/hicolor/32x32/apps/mirelune.png", DesktopIcon(32)},
            {"icons/hicolor/48x48/apps/mirelune.png", DesktopIcon(48)},
            {"icons/hicolor/64x64/apps/mirelune.png", DesktopIcon(64)},
            {"icons/hicolor/128x128/apps/mirelune.png", DesktopIcon(128)},
            {"icons/hicolor/256x256/apps/mirelune.png", DesktopIcon(256)}};
}

}  // namespace content
