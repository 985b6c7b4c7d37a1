/*
 * Samples, blurs, grows and makes tileable float pictures of one or three channels. The work sits
 * in templates that need only addition, subtraction and scaling by a float, so a float and a
 * colour share the same code and the public functions just forward to them. Reads past the border
 * go through one index helper that clamps or wraps, because pixel access itself is unchecked.
 * Values may leave 0..1 on the way; they are clamped only when converted to bytes.
 */
#include "content/Canvas.h"

#include <algorithm>
#include <cmath>

namespace content {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// e0 and e1 must differ, since their difference is the divisor.
float Smoothstep(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

float MixF(float a, float b, float t) { return a + (b - a) * t; }

namespace {

int WrapIndex(int i, int n) {
    // The remainder takes the sign of i, so -1 in a row of 8 gives -1 and needs n added to reach
    // 7.
    int m = i % n;
    return m < 0 ? m + n : m;
}

int EdgeIndex(int i, int n, Edge edge) {
    if (edge == Edge::Wrap) return WrapIndex(i, n);
    return std::clamp(i, 0, n - 1);
}

template <typename T, typename Get>
T Bilinear(float x, float y, Get get) {
    // Pixel centres lie at i + 0.5, so after this shift x = 2.5 reads pixel 2 alone. Near the
    // border the indices run outside the picture, which get has to handle: x = 0.2 becomes -0.3
    // and blends pixel -1 by 0.3 with pixel 0 by 0.7.
    x -= 0.5f;
    y -= 0.5f;
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    T a = get(ix, iy), b = get(ix + 1, iy), c = get(ix, iy + 1), d = get(ix + 1, iy + 1);
    T top = a * (1 - tx) + b * tx;
    T bottom = c * (1 - tx) + d * tx;
    return top * (1 - ty) + bottom * ty;
}

// One box pass of width 2r+1 along rows (stride 1) or columns.
template <typename T>
void BoxPass(std::vector<T>& v, int w, int h, int r, bool horizontal, Edge edge) {
    if (r <= 0) return;
    int n = horizontal ? w : h;
    int lines = horizontal ? h : w;
    std::vector<T> line(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    float inv = 1.0f / static_cast<float>(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        auto idx = [&](int i) {
            return horizontal ? static_cast<size_t>(l) * w + i : static_cast<size_t>(i) * w + l;
        };
        // Works on a copy of the line, so the sums never see values already blurred in this pass.
        for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = v[idx(i)];
        T sum{};
        for (int k = -r; k <= r; ++k) sum = sum + line[static_cast<size_t>(EdgeIndex(k, n, edge))];
        for (int i = 0; i < n; ++i) {
            out[static_cast<size_t>(i)] = sum * inv;
            // Slides the window one step: the value entering on the right is added and the one
            // leaving on the left dropped, so the cost per pixel does not grow with r.
            sum = sum + line[static_cast<size_t>(EdgeIndex(i + r + 1, n, edge))] -
                  line[static_cast<size_t>(EdgeIndex(i - r, n, edge))];
        }
        for (int i = 0; i < n; ++i) v[idx(i)] = out[static_cast<size_t>(i)];
    }
}

template <typename T>
void BlurValues(std::vector<T>& v, int w, int h, float radius, Edge edge) {
    // Three box passes of width b approximate a Gaussian of sigma ~ radius/2.
    int r = std::max(1, static_cast<int>(std::lround(radius / 1.7f)));
    // Needed because r is at least 1 by now; without it a radius of zero would still blur.
    if (radius <= 0) return;
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(v, w, h, r, true, edge);
        BoxPass(v, w, h, r, false, edge);
    }
}

template <typename Pic, typename T>
void Tileable(Pic& pic, std::vector<T>& v) {
    int w = pic.Width(), h = pic.Height();
    std::vector<T> src = v;
    auto weight = [](int i, int n) {
        // 1 in the middle, 0 at the edges.
        float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        float d = 1.0f - std::fabs(2.0f * t - 1.0f);
        // Reaches 1 a quarter of the way in, so the middle half along each axis keeps full weight.
        return Smoothstep(0.0f, 0.5f, d);
    };
    for (int y = 0; y < h; ++y) {
        float wy = weight(y, h);
        for (int x = 0; x < w; ++x) {
            float wx = weight(x, w);
            // With an even width, the first column takes its shifted pixel from w / 2 and the last
            // from w / 2 - 1. These are neighbours in the source, so the shifted copy runs on
            // across the seam.
            int sx = (x + w / 2) % w, sy = (y + h / 2) % h;
            // Four copies: original, shifted in x, in y, in both.
            float a = wx * wy, b = (1 - wx) * wy, c = wx * (1 - wy), d = (1 - wx) * (1 - wy);
            const T& p0 = src[static_cast<size_t>(y) * w + x];
            const T& p1 = src[static_cast<size_t>(y) * w + sx];
            const T& p2 = src[static_cast<size_t>(sy) * w + x];
            const T& p3 = src[static_cast<size_t>(sy) * w + sx];
            // Renormalise the contrast lost by averaging independent copies.
            float norm = 1.0f / std::sqrt(a * a + b * b + c * c + d * d);
            T mean = (p0 + p1 + p2 + p3) * 0.25f;
            T mixed = p0 * a + p1 * b + p2 * c + p3 * d;
            v[static_cast<size_t>(y) * w + x] = mean + (mixed - mean) * norm;
        }
    }
}

}  // namespace

Grey::Grey(int width, int height, float fill)
    : w_(width), h_(height), v_(static_cast<size_t>(width) * height, fill) {}

float Grey::Sample(float x, float y, Edge edge) const {
    return Bilinear<float>(x, y, [&](int i, int j) {
        return At(EdgeIndex(i, w_, edge), EdgeIndex(j, h_, edge));
    });
}

float Grey::SampleOr(float x, float y, float outside) const {
    // The outside value blends in across the border: at x = 0 it makes up half of the result.
    return Bilinear<float>(x, y, [&](int i, int j) {
        if (i < 0 || j < 0 || i >= w_ || j >= h_) return outside;
        return At(i, j);
    });
}

Image::Image(int width, int height, Rgb fill)
    : w_(width), h_(height), v_(static_cast<size_t>(width) * height, fill) {}

Rgb Image::Sample(float x, float y, Edge edge) const {
    return Bilinear<Rgb>(x, y, [&](int i, int j) {
        return At(EdgeIndex(i, w_, edge), EdgeIndex(j, h_, edge));
    });
}

std::vector<uint8_t> Image::ToRgb8() const {
    std::vector<uint8_t> out(v_.size() * 3);
    auto byte = [](float f) {
        // Clamping first keeps the rounded value within a byte; 0.5 becomes 128.
        return static_cast<uint8_t>(std::lround(Clamp01(f) * 255.0f));
    };
    for (size_t i = 0; i < v_.size(); ++i) {
        out[i * 3 + 0] = byte(v_[i].r);
        out[i * 3 + 1] = byte(v_[i].g);
        out[i * 3 + 2] = byte(v_[i].b);
    }
    return out;
}

void Blur(Grey& g, float radius, Edge edge) { BlurValues(g.Values(), g.Width(), g.Height(), radius, edge); }

void Blur(Image& img, float radius, Edge edge) {
    BlurValues(img.Values(), img.Width(), img.Height(), radius, edge);
}

// Takes the maximum along rows, then along columns of that result, which equals the maximum over
// the whole square. The search starts from 0, so negative values come out as 0.
void Dilate(Grey& g, int radius) {
    int w = g.Width(), h = g.Height();
    Grey tmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 0;
            for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k)
                m = std::max(m, g.At(k, y));
            tmp.At(x, y) = m;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 0;
            for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k)
                m = std::max(m, tmp.At(x, k));
            g.At(x, y) = m;
        }
}

void MakeTileable(Image& img) { Tileable(img, img.Values()); }
void MakeTileable(Grey& g) { Tileable(g, g.Values()); }

}  // namespace content
