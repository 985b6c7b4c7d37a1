/*
 * Turns a font's glyph outlines into geometry for an extruded letter, using FreeType to read them
 * and the GLU tessellator to fill them. OutlineFace::Glyph loads a glyph in font units and has
 * FreeType feed its segments to a Flattener, which replaces curves by straight pieces. The
 * polygons are then scaled to em units and turned to one direction before Tessellate makes the
 * faces and BuildSideBands the sides. That direction matters: the side normals are outward only
 * when the filled area lies on the right.
 */
#include "text/OutlineGlyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numbers>

#include "platform/GL.h"

namespace {

// Collects the outline's contours as flattened polygons in font units.
struct Flattener {
    double tolerance = 1.0;  // font units
    std::vector<std::vector<double>> contours;
    // The current point, from which the next segment starts. It moves even when Add drops a
    // repeated point.
    double x = 0.0, y = 0.0;

    void Add(double px, double py) {
        std::vector<double>& c = contours.back();
        size_t n = c.size();
        // A repeated point would make an edge of no length, which has no direction for the side
        // normals. MoveTo must have opened a contour before this runs.
        if (n >= 2 && c[n - 2] == px && c[n - 1] == py) return;
        c.push_back(px);
        c.push_back(py);
    }
    void MoveTo(double px, double py) {
        contours.emplace_back();
        Add(px, py);
        x = px;
        y = py;
    }
    void LineTo(double px, double py) {
        Add(px, py);
        x = px;
        y = py;
    }
    // Uniform pieces: a Bezier split into n pieces strays at most
    // max|B''| / (8 n^2) from them.
    int Pieces(double secondDifference, double factor) const {
        double bound = factor * secondDifference / 8.0;
        if (bound <= tolerance) return 1;
        return static_cast<int>(std::ceil(std::sqrt(bound / tolerance)));
    }
    void ConicTo(double cx, double cy, double px, double py) {
        double ddx = x - 2 * cx + px, ddy = y - 2 * cy + py;
        int n = Pieces(std::hypot(ddx, ddy), 2.0);
        double x0 = x, y0 = y;
        for (int i = 1; i < n; ++i) {
            double t = static_cast<double>(i) / n, u = 1 - t;
            Add(u * u * x0 + 2 * u * t * cx + t * t * px, u * u * y0 + 2 * u * t * cy + t * t * py);
        }
        // The end point is added as given, not computed at t = 1, so the next segment joins it
        // exactly.
        LineTo(px, py);
    }
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double px, double py) {
        double d1 = std::hypot(x - 2 * c1x + c2x, y - 2 * c1y + c2y);
        double d2 = std::hypot(c1x - 2 * c2x + px, c1y - 2 * c2y + py);
        // A cubic's second derivative changes linearly along the curve, so its greatest length is
        // at one of the ends.
        int n = Pieces(std::max(d1, d2), 6.0);
        double x0 = x, y0 = y;
        for (int i = 1; i < n; ++i) {
            double t = static_cast<double>(i) / n, u = 1 - t;
            double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            Add(a * x0 + b * c1x + c * c2x + d * px, a * y0 + b * c1y + c * c2y + d * py);
        }
        LineTo(px, py);
    }
};

// These four callbacks pass FreeType's segments to the Flattener handed over as user data.
// Returning 0 lets the decomposition go on; another value would stop it.
int OnMove(const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->MoveTo(to->x, to->y);
    return 0;
}
int OnLine(const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->LineTo(to->x, to->y);
    return 0;
}
int OnConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->ConicTo(control->x, control->y, to->x, to->y);
    return 0;
}
int OnCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Flattener*>(user)->CubicTo(c1->x, c1->y, c2->x, c2->y, to->x, to->y);
    return 0;
}

// Receives the tessellator's triangles.
struct TessOutput {
    std::vector<float>* triangles = nullptr;
    // GLU keeps pointers to these points until the polygon ends. A deque leaves its elements in
    // place as it grows at the back, where a vector could move them.
    std::deque<std::array<double, 3>> added;  // points made where edges cross
    bool failed = false;
};

void GLAPIENTRY OnTessBegin(GLenum, void*) {}
// Having an edge flag callback makes GLU emit separate triangles in place of fans and strips.
// OnTessBegin can therefore ignore the primitive type, and OnTessVertex just appends points.
void GLAPIENTRY OnTessEdgeFlag(GLboolean, void*) {}  // asks for plain triangles
void GLAPIENTRY OnTessVertex(void* vertex, void* polygon) {
    const double* p = static_cast<const double*>(vertex);
    auto* out = static_cast<TessOutput*>(polygon);
    out->triangles->push_back(static_cast<float>(p[0]));
    out->triangles->push_back(static_cast<float>(p[1]));
}
void GLAPIENTRY OnTessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** result,
                              void* polygon) {
    auto* out = static_cast<TessOutput*>(polygon);
    out->added.push_back({coords[0], coords[1], coords[2]});
    *result = out->added.back().data();
}
void GLAPIENTRY OnTessError(GLenum, void* polygon) { static_cast<TessOutput*>(polygon)->failed = true; }

using TessCallback = void(GLAPIENTRY*)();

// The filled area of the contours (non-zero winding) as triangles,
// counter-clockwise seen from +z.
void Tessellate(const std::vector<std::vector<float>>& contours, std::vector<float>& triangles) {
    GLUtesselator* tess = gluNewTess();
    if (!tess) return;
    TessOutput out;
    out.triangles = &triangles;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(OnTessBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(OnTessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(OnTessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(OnTessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(OnTessError));
    // Under this rule overlapping parts that run the same way fill once, while a hole running
    // against its surrounding contour sums to zero and stays open.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    std::deque<std::array<double, 3>> points;
    gluTessBeginPolygon(tess, &out);
    for (const std::vector<float>& contour : contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i + 1 < contour.size(); i += 2) {
            points.push_back({contour[i], contour[i + 1], 0.0});
            // The same pointer serves as position and as the vertex data that OnTessVertex gets
            // back.
            gluTessVertex(tess, points.back().data(), points.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // A triangle takes six floats. After an error or an incomplete triangle the whole list is
    // dropped, leaving the glyph without faces rather than with partial ones.
    if (out.failed || triangles.size() % 6 != 0) triangles.clear();
}

}  // namespace

std::vector<SideBand> BuildSideBands(const std::vector<std::vector<float>>& contours,
                                     double creaseDegrees) {
    const double creaseCos = std::cos(creaseDegrees * std::numbers::pi / 180.0);
    std::vector<SideBand> bands;
    for (const std::vector<float>& c : contours) {
        const size_t n = c.size() / 2;
        if (n < 3) continue;
        // Edge i runs from point i to point i + 1: its direction and its
        // outward normal (the filled area is on the right, so the outside
        // is on the left).
        std::vector<double> dx(n), dy(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            double ex = c[2 * j] - c[2 * i], ey = c[2 * j + 1] - c[2 * i + 1];
            double length = std::hypot(ex, ey);
            // An edge of no length gets direction (0, 0), avoiding a division by zero.
            dx[i] = length > 0 ? ex / length : 0.0;
            dy[i] = length > 0 ? ey / length : 0.0;
        }
        auto crease = [&](size_t i) {
            const size_t before = (i + n - 1) % n;
            // Compares the cosine of the turn with the limit. At 60 degrees the limit is 0.5: a
            // right angle gives 0 and is a crease, a 45 degree turn gives 0.71 and stays smooth.
            return dx[before] * dx[i] + dy[before] * dy[i] < creaseCos;
        };
        auto add = [&](SideBand& band, size_t i, double nx, double ny) {
            band.points.insert(band.points.end(),
                               {c[2 * i], c[2 * i + 1], static_cast<float>(nx), static_cast<float>(ny)});
        };
        auto addSmooth = [&](SideBand& band, size_t i) {
            const size_t before = (i + n - 1) % n;
            // Sums the left-hand normals (-dy, dx) of the two edges meeting here. At the 60 degree
            // limit their sum is at least sqrt(3) long where the turn is smooth, so the division
            // below is sound.
            double nx = -dy[before] - dy[i], ny = dx[before] + dx[i];
            double length = std::hypot(nx, ny);
            add(band, i, nx / length, ny / length);
        };
        size_t first = n;
        for (size_t i = 0; i < n && first == n; ++i)
            if (crease(i)) first = i;
        if (first == n) {
            // A gently turning loop: one band all the way round.
            SideBand band;
            // Running to k = n repeats point 0 at the end, which closes the band.
            for (size_t k = 0; k <= n; ++k) addSmooth(band, k % n);
            bands.push_back(std::move(band));
            continue;
        }
        // Bands from each sharp corner to the next.
        size_t start = first;
        do {
            SideBand band;
            // A band starts with the normal of the edge leaving its corner and ends with that of
            // the edge arriving at the next, so a corner point appears in two bands. A square
            // gives four bands of two points. With one crease the band runs round to its own
            // start, which is why the test comes last.
            add(band, start, -dy[start], dx[start]);
            size_t i = (start + 1) % n;
            while (!crease(i)) {
                addSmooth(band, i);
                i = (i + 1) % n;
            }
            const size_t before = (i + n - 1) % n;
            add(band, i, -dy[before], dx[before]);
            bands.push_back(std::move(band));
            start = i;
        } while (start != first);
    }
    return bands;
}

OutlineFace::OutlineFace(const char* path) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    // Stored before the face is opened, so the destructor frees the library even when opening
    // fails.
    library_ = library;
    FT_Face face = nullptr;
    if (!path || FT_New_Face(library, path, 0, &face) != 0) return;
    // A face without scalable outlines has nothing to flatten, and a zero em size would break the
    // scale division in Glyph.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return;
    }
    face_ = face;
}

OutlineFace::~OutlineFace() {
    // The face must go first, because closing the library also destroys the faces it still holds.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool OutlineFace::Glyph(uint32_t codePoint, double deviation, OutlineGlyph& out) const {
    out = OutlineGlyph{};
    if (!face_) return false;
    FT_Face face = static_cast<FT_Face>(face_);
    FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return false;
    // The slot belongs to the face and is overwritten by the next load, so everything needed is
    // copied out before returning.
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;

    const double scale = 1.0 / face->units_per_EM;
    Flattener flat;
    // Converts em to font units: 0.1 em at 2048 units per em is 204.8. The lower limit keeps
    // Pieces from dividing by zero.
    flat.tolerance = std::max(deviation, 1e-6) * face->units_per_EM;
    FT_Outline_Funcs funcs = {OnMove, OnLine, OnConic, OnCubic, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &flat) != 0) return false;

    // Filled area on the right of each contour, as TrueType draws them.
    const bool reverse = FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_POSTSCRIPT;
    for (std::vector<double>& c : flat.contours) {
        size_t n = c.size();
        // Removes a closing point equal to the first, which Add misses because it compares
        // neighbours only.
        if (n >= 4 && c[0] == c[n - 2] && c[1] == c[n - 1]) c.resize(n - 2);
        if (c.size() < 6) continue;
        std::vector<float> contour;
        contour.reserve(c.size());
        for (size_t i = 0; i < c.size(); i += 2) {
            size_t k = reverse ? c.size() - 2 - i : i;
            contour.push_back(static_cast<float>(c[k] * scale));
            contour.push_back(static_cast<float>(c[k + 1] * scale));
        }
        out.contours.push_back(std::move(contour));
    }
    // A glyph without contours, such as a space, skips the geometry but still gets its metrics and
    // returns true, so its advance is kept.
    if (!out.contours.empty()) {
        Tessellate(out.contours, out.triangles);
        out.sides = BuildSideBands(out.contours, kSideCreaseDegrees);
    }

    const FT_Glyph_Metrics& m = slot->metrics;
    out.metrics.blackBoxX = static_cast<float>(m.width * scale);
    out.metrics.blackBoxY = static_cast<float>(m.height * scale);
    out.metrics.originX = static_cast<float>(m.horiBearingX * scale);
    out.metrics.originY = static_cast<float>(m.horiBearingY * scale);
    out.metrics.cellIncX = static_cast<float>(slot->advance.x * scale);
    out.metrics.cellIncY = static_cast<float>(slot->advance.y * scale);
    return true;
}
