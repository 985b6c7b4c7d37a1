// Anti-aliased shapes for the content generator: filled outlines and
// brush strokes rendered as coverage into single-channel pictures.
#pragma once

#include <vector>

#include "content/Canvas.h"

namespace content {

struct Vec2 {
    float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }

// Maps design coordinates to pixels: pixel = origin + design * scale, per axis.
struct Frame {
    float ox = 0, oy = 0, sx = 1, sy = 1;
    Vec2 operator()(Vec2 p) const { return {ox + p.x * sx, oy + p.y * sy}; }
};
std::vector<Vec2> Map(const Frame& f, const std::vector<Vec2>& pts);

// A smooth curve through the points (centripetal-free uniform Catmull-Rom),
// `steps` samples per segment; closed curves join the last point to the first.
std::vector<Vec2> Smooth(const std::vector<Vec2>& pts, bool closed, int steps = 12);
// Cubic Bezier samples, end points included.
std::vector<Vec2> Bezier(Vec2 a, Vec2 b, Vec2 c, Vec2 d, int steps = 24);

// Coverage (0..1) of a closed outline in pixel coordinates, nonzero rule,
// 4 x 4 samples a pixel. The result is combined into `dst` with max().
void FillPolygon(Grey& dst, const std::vector<Vec2>& outline);
// Coverage of a disc / an ellipse, anti-aliased, combined with max().
void FillEllipse(Grey& dst, Vec2 centre, float rx, float ry);

// A brush stroke along a polyline in pixel coordinates whose width (full
// width, pixels) runs from w0 at the start to w1 at the end, with a swell of
// `belly` times the larger width in the middle. Rendered into its own
// coverage and combined into `dst` as ink: dst = 1 - (1 - dst)(1 - a c).
void Stroke(Grey& dst, const std::vector<Vec2>& path, float w0, float w1, float opacity,
            float belly = 0.0f);

}  // namespace content
