/*
 * Builds point lists and rasterises them into a single-channel picture. Smooth and Bezier turn
 * control points into dense polylines, Map carries them from design space to pixels, and the
 * drawing functions expect those pixel coordinates. Pixel x spans x to x + 1, so samples are taken
 * at x + 0.5. Fills combine by maximum and may overlap without growing stronger, while separate
 * Stroke calls build up like ink.
 */
#include "content/Shapes.h"

#include <algorithm>
#include <cmath>

namespace content {

std::vector<Vec2> Map(const Frame& f, const std::vector<Vec2>& pts) {
    std::vector<Vec2> out;
    out.reserve(pts.size());
    for (Vec2 p : pts) out.push_back(f(p));
    return out;
}

// Each segment runs from p1 to p2, with p0 and p3 shaping the tangents, and passes through the
// given points because t = 0 yields p1. An open curve gives (n - 1) * steps + 1 points, so 4
// points at 12 steps make 37; a closed one gives n * steps without repeating the first. Fewer than
// two points come back unchanged.
std::vector<Vec2> Smooth(const std::vector<Vec2>& pts, bool closed, int steps) {
    std::vector<Vec2> out;
    int n = static_cast<int>(pts.size());
    if (n < 2) return pts;
    // Neighbours past the ends: a closed curve wraps, so -1 with five points becomes 4, while an
    // open one repeats its end point. The second modulo is needed because % keeps the sign in C++.
    auto at = [&](int i) {
        if (closed) return pts[static_cast<size_t>((i % n + n) % n)];
        return pts[static_cast<size_t>(std::clamp(i, 0, n - 1))];
    };
    int segments = closed ? n : n - 1;
    for (int s = 0; s < segments; ++s) {
        Vec2 p0 = at(s - 1), p1 = at(s), p2 = at(s + 1), p3 = at(s + 2);
        for (int k = 0; k < steps; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(steps);
            float t2 = t * t, t3 = t2 * t;
            auto c = [&](float a, float b, float cc, float d) {
                return 0.5f * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 +
                               (-a + 3 * b - 3 * cc + d) * t3);
            };
            out.push_back({c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    // The samples of a segment stop short of t = 1, which the next segment supplies as its t = 0.
    // The last open segment has no successor, so its end is added here.
    if (!closed) out.push_back(pts.back());
    return out;
}

// Gives steps + 1 points. The step count must be positive, as it divides k.
std::vector<Vec2> Bezier(Vec2 a, Vec2 b, Vec2 c, Vec2 d, int steps) {
    std::vector<Vec2> out;
    for (int k = 0; k <= steps; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(steps), u = 1 - t;
        float wa = u * u * u, wb = 3 * u * u * t, wc = 3 * u * t * t, wd = t * t * t;
        out.push_back({a.x * wa + b.x * wb + c.x * wc + d.x * wd, a.y * wa + b.y * wb + c.y * wc + d.y * wd});
    }
    return out;
}

// Scan conversion with four sub-rows per pixel row. Coverage is sampled vertically but measured
// exactly along x, and gathers in `row` before it is merged into the picture.
void FillPolygon(Grey& dst, const std::vector<Vec2>& outline) {
    const int kSub = 4;
    int w = dst.Width(), h = dst.Height();
    size_t n = outline.size();
    if (n < 3) return;
    float minY = outline[0].y, maxY = outline[0].y;
    for (Vec2 p : outline) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    int y1 = std::min(h - 1, static_cast<int>(std::ceil(maxY)));
    std::vector<float> row(static_cast<size_t>(w));
    struct Crossing {
        float x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (int y = y0; y <= y1; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        bool any = false;
        for (int s = 0; s < kSub; ++s) {
            // Sub-rows sit at the middle of each quarter: 0.125, 0.375, 0.625 and 0.875 below the
            // top of the pixel.
            float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) / kSub;
            xs.clear();
            for (size_t i = 0; i < n; ++i) {
                Vec2 a = outline[i], b = outline[(i + 1) % n];
                // The half-open test counts a vertex lying on the scan line once where the outline
                // passes through it, and rejects horizontal edges, so the division below never
                // meets a zero height.
                if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                    float t = (sy - a.y) / (b.y - a.y);
                    xs.push_back({a.x + t * (b.x - a.x), b.y > a.y ? 1 : -1});
                }
            }
            if (xs.empty()) continue;
            std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
            int winding = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                winding += xs[i].dir;
                if (winding == 0) continue;
                // Span [xa, xb) covered on this sub-row: add exact horizontal coverage.
                float xa = std::max(0.0f, xs[i].x), xb = std::min(static_cast<float>(w), xs[i + 1].x);
                if (xb <= xa) continue;
                any = true;
                int ia = static_cast<int>(std::floor(xa)), ib = static_cast<int>(std::floor(xb));
                const float weight = 1.0f / kSub;
                // A span from 2.25 to 5.5 gives pixel 2 a share of 0.75, pixels 3 and 4 a full
                // share and pixel 5 a half, each times the quarter weight. A span inside one pixel
                // needs its own case, or both partial ends would be added to it.
                if (ia == ib) {
                    row[static_cast<size_t>(ia)] += (xb - xa) * weight;
                    continue;
                }
                row[static_cast<size_t>(ia)] += (static_cast<float>(ia + 1) - xa) * weight;
                for (int x = ia + 1; x < ib && x < w; ++x) row[static_cast<size_t>(x)] += weight;
                // A span clipped at the right border has xb equal to w, which would index one past
                // the row.
                if (ib < w) row[static_cast<size_t>(ib)] += (xb - static_cast<float>(ib)) * weight;
            }
        }
        if (!any) continue;
        for (int x = 0; x < w; ++x) dst.At(x, y) = std::max(dst.At(x, y), Clamp01(row[static_cast<size_t>(x)]));
    }
}

// The distance is taken in unit-circle space and scaled by the smaller radius. That is exact for a
// disc; with radii 20 and 10, one pixel outside along x counts as 0.5, so the edge is softer
// there. Both radii divide and must not be zero.
void FillEllipse(Grey& dst, Vec2 c, float rx, float ry) {
    int x0 = std::max(0, static_cast<int>(std::floor(c.x - rx - 2)));
    int x1 = std::min(dst.Width() - 1, static_cast<int>(std::ceil(c.x + rx + 2)));
    int y0 = std::max(0, static_cast<int>(std::floor(c.y - ry - 2)));
    int y1 = std::min(dst.Height() - 1, static_cast<int>(std::ceil(c.y + ry + 2)));
    float r = std::min(rx, ry);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - c.x) / rx;
            float dy = (static_cast<float>(y) + 0.5f - c.y) / ry;
            float d = (std::sqrt(dx * dx + dy * dy) - 1.0f) * r;  // ~pixels outside
            float cov = Clamp01(0.5f - d);
            dst.At(x, y) = std::max(dst.At(x, y), cov);
        }
}

// The segments first merge by maximum in a private buffer, and only the finished stroke is inked
// into `dst`. Inking them one at a time would darken the joints, where neighbouring segments
// overlap.
void Stroke(Grey& dst, const std::vector<Vec2>& path, float w0, float w1, float opacity, float belly) {
    size_t n = path.size();
    if (n < 2) return;
    // Arc length for the width profile.
    std::vector<float> len(n, 0.0f);
    for (size_t i = 1; i < n; ++i) {
        Vec2 d = path[i] - path[i - 1];
        len[i] = len[i - 1] + std::sqrt(d.x * d.x + d.y * d.y);
    }
    // The floor keeps widthAt from dividing by zero when the points coincide.
    float total = std::max(len[n - 1], 1e-4f);
    float maxW = std::max(w0, w1) * (1 + belly);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (Vec2 p : path) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    int x0 = std::max(0, static_cast<int>(std::floor(minX - maxW - 2)));
    int y0 = std::max(0, static_cast<int>(std::floor(minY - maxW - 2)));
    int x1 = std::min(dst.Width() - 1, static_cast<int>(std::ceil(maxX + maxW + 2)));
    int y1 = std::min(dst.Height() - 1, static_cast<int>(std::ceil(maxY + maxW + 2)));
    if (x1 < x0 || y1 < y0) return;
    int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    std::vector<float> cov(static_cast<size_t>(bw) * bh, 0.0f);
    // A linear taper times a bump that is 0 at both ends and 1 halfway. Widths 2 and 6 with a
    // belly of 0.5 give 4 * 1.5 = 6 in the middle.
    auto widthAt = [&](float s) {
        float t = s / total;
        return (w0 + (w1 - w0) * t) * (1 + belly * 4 * t * (1 - t));
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec2 a = path[i], b = path[i + 1];
        float wa = widthAt(len[i]) * 0.5f, wb = widthAt(len[i + 1]) * 0.5f;
        float r = std::max(wa, wb) + 1.5f;
        int sx0 = std::max(x0, static_cast<int>(std::floor(std::min(a.x, b.x) - r)));
        int sx1 = std::min(x1, static_cast<int>(std::ceil(std::max(a.x, b.x) + r)));
        int sy0 = std::max(y0, static_cast<int>(std::floor(std::min(a.y, b.y) - r)));
        int sy1 = std::min(y1, static_cast<int>(std::ceil(std::max(a.y, b.y) + r)));
        Vec2 ab = b - a;
        float l2 = ab.x * ab.x + ab.y * ab.y;
        for (int y = sy0; y <= sy1; ++y)
            for (int x = sx0; x <= sx1; ++x) {
                Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                Vec2 ap = p - a;
                // Projects the pixel centre onto the segment; clamping rounds off the ends, and a
                // segment without length becomes a round dot.
                float t = l2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0f, 1.0f) : 0.0f;
                Vec2 q = a + ab * t;
                float dx = p.x - q.x, dy = p.y - q.y;
                float d = std::sqrt(dx * dx + dy * dy);
                float hw = wa + (wb - wa) * t;
                // Coverage falls from 1 to 0 over one pixel, centred on the stroke's edge: with a
                // half width of 2 it is 1 at distance 1.5, 0.5 at 2 and 0 at 2.5.
                float c = Clamp01(hw - d + 0.5f);
                if (hw < 0.5f) c *= hw * 2;  // thinner than a pixel: fainter
                float& cell = cov[static_cast<size_t>(y - y0) * bw + (x - x0)];
                cell = std::max(cell, c);
            }
    }
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            float c = cov[static_cast<size_t>(y) * bw + x] * opacity;
            if (c <= 0) continue;
            float& d = dst.At(x0 + x, y0 + y);
            d = 1 - (1 - d) * (1 - c);
        }
}

}  // namespace content
