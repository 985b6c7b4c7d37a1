// GL feedback mode for exact geometry: the polygons a drawing produces, with
// window coordinates, colours and texture coordinates as GL computed them.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/GL.h"

struct FeedbackVertex {
    float x = 0, y = 0, z = 0;        // window coordinates (z 0..1)
    float r = 0, g = 0, b = 0, a = 0;
    float s = 0, t = 0, p = 0, q = 0;
};
using FeedbackPolygon = std::vector<FeedbackVertex>;

// Everything `draw` produces in feedback mode, after clipping.
struct FeedbackCapture {
    std::vector<FeedbackPolygon> polygons;
    std::vector<std::array<FeedbackVertex, 2>> lines;  // each segment's two ends
};

inline FeedbackCapture CaptureFeedback(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    GLint used = glRenderMode(GL_RENDER);
    FeedbackCapture capture;
    if (used < 0) return capture;  // overflow: report nothing rather than half
    constexpr int kVertex = 11;    // x y z, r g b a, s t r q
    auto vertexAt = [&](GLint i) {
        FeedbackVertex v;
        float* f = &v.x;
        for (int k = 0; k < kVertex; ++k) f[k] = buffer[static_cast<size_t>(i + k)];
        return v;
    };
    GLint i = 0;
    while (i < used) {
        GLint token = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
        if (token == GL_POLYGON_TOKEN) {
            GLint n = static_cast<GLint>(buffer[static_cast<size_t>(i++)]);
            FeedbackPolygon polygon;
            for (GLint k = 0; k < n; ++k, i += kVertex) polygon.push_back(vertexAt(i));
            capture.polygons.push_back(polygon);
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += kVertex;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            capture.lines.push_back({vertexAt(i), vertexAt(i + kVertex)});
            i += 2 * kVertex;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            break;
        }
    }
    return capture;
}

// Runs `draw` in feedback mode and returns its polygons (points, lines and
// bitmaps are skipped).
inline std::vector<FeedbackPolygon> CapturePolygons(const std::function<void()>& draw) {
    return CaptureFeedback(draw).polygons;
}

// The line segments a drawing produces in feedback mode (after clipping),
// each as its two window-space ends.
inline std::vector<std::array<FeedbackVertex, 2>> CaptureLines(const std::function<void()>& draw) {
    return CaptureFeedback(draw).lines;
}

// An orthographic projection over the box x l..r, y b..t, z -depth..depth for
// as long as the object lives, with the way back from window to eye
// coordinates.
class OrthoBox {
public:
    OrthoBox(double l, double r, double b, double t, double depth = 1.0)
        : l_(l), r_(r), b_(b), t_(t), depth_(depth) {
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(l, r, b, t, -depth, depth);
        glMatrixMode(GL_MODELVIEW);
    }
    ~OrthoBox() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    OrthoBox(const OrthoBox&) = delete;
    OrthoBox& operator=(const OrthoBox&) = delete;

    double X(const FeedbackVertex& v) const {
        return l_ + (v.x - viewport_[0]) / viewport_[2] * (r_ - l_);
    }
    double Y(const FeedbackVertex& v) const {
        return b_ + (v.y - viewport_[1]) / viewport_[3] * (t_ - b_);
    }
    double Z(const FeedbackVertex& v) const { return depth_ * (1.0 - 2.0 * v.z); }

private:
    double l_, r_, b_, t_, depth_;
    GLint viewport_[4] = {0, 0, 1, 1};
};

// Area of a polygon in window pixels (positive when counter-clockwise).
inline double WindowArea(const FeedbackPolygon& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const FeedbackVertex& u = p[i];
        const FeedbackVertex& w = p[(i + 1) % p.size()];
        a += static_cast<double>(u.x) * w.y - static_cast<double>(w.x) * u.y;
    }
    return a / 2;
}
