// Float pictures for the content generator: colour and single-channel
// images with the few operations the pictures are painted with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace content {

struct Rgb {
    float r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(float s, Rgb a) { return a * s; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb Mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
// 0..255 components, for readable colour constants.
constexpr Rgb Rgb8(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }
inline float Luma(Rgb c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

float Clamp01(float v);
float Smoothstep(float e0, float e1, float x);
float MixF(float a, float b, float t);

enum class Edge { Clamp, Wrap };

// One channel, rows top first.
class Grey {
public:
    Grey() = default;
    Grey(int width, int height, float fill = 0);
    int Width() const { return w_; }
    int Height() const { return h_; }
    float& At(int x, int y) { return v_[static_cast<size_t>(y) * w_ + x]; }
    float At(int x, int y) const { return v_[static_cast<size_t>(y) * w_ + x]; }
    // Bilinear sample at pixel coordinates (pixel centres at i + 0.5);
    // outside the picture: the edge value, the wrapped value or `outside`.
    float Sample(float x, float y, Edge edge) const;
    float SampleOr(float x, float y, float outside) const;
    std::vector<float>& Values() { return v_; }
    const std::vector<float>& Values() const { return v_; }

private:
    int w_ = 0, h_ = 0;
    std::vector<float> v_;
};

// Colour, rows top first.
class Image {
public:
    Image() = default;
    Image(int width, int height, Rgb fill = {});
    int Width() const { return w_; }
    int Height() const { return h_; }
    Rgb& At(int x, int y) { return v_[static_cast<size_t>(y) * w_ + x]; }
    const Rgb& At(int x, int y) const { return v_[static_cast<size_t>(y) * w_ + x]; }
    Rgb Sample(float x, float y, Edge edge) const;
    std::vector<Rgb>& Values() { return v_; }
    const std::vector<Rgb>& Values() const { return v_; }
    // 8-bit RGB, rounded and clamped, rows top first.
    std::vector<uint8_t> ToRgb8() const;

private:
    int w_ = 0, h_ = 0;
    std::vector<Rgb> v_;
};

// Gaussian-like blur (three box passes) of about `radius` pixels.
void Blur(Grey& g, float radius, Edge edge);
void Blur(Image& img, float radius, Edge edge);
// Grows bright areas by `radius` pixels (square neighbourhood maximum).
void Dilate(Grey& g, int radius);
// Cross-fades the picture with itself shifted by half its size so that its
// opposite edges meet without a seam; the middle keeps most of the original.
void MakeTileable(Image& img);
void MakeTileable(Grey& g);

}  // namespace content
