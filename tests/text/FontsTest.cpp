/*
 * Checks the outline glyphs as plain geometry first, then the display lists built from them in a
 * GL context. The geometry tests compare contours, triangles and side bands with areas, distances
 * and normals worked out here. The list tests replay a list in feedback mode and map its window
 * vertices back to eye or glyph coordinates; most run under a fixture that builds the fonts anew
 * for each test in a folder of flat pictures. Messages gather in one global list, which has to be
 * cleared before the observer is set and the fonts are built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/GL.h"
#include "platform/Platform.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "text/FontPictures.h"
#include "text/Fonts.h"
#include "text/OutlineGlyphs.h"

namespace {

// ---- glyph geometry ---------------------------------------------------------

TEST(OutlineGlyphs, WindowsAnsiCodesMapToUnicode) {
    // Windows-1252 departs from Latin-1 in 0x80 to 0x9F, so the cases crowd there and at both
    // edges of that range. 0x81 and 0x8D have no character of their own and must come back as the
    // same number.
    const std::pair<unsigned char, uint32_t> cases[] = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x85, 0x2026}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x92, 0x2019}, {0x97, 0x2014},
        {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& [code, unicode] : cases)
        EXPECT_EQ(WindowsAnsiToUnicode(code), unicode) << "code " << int(code);
}

// Shoelace sum over x, y pairs, positive for counter-clockwise contours. The last point is joined
// to the first, so a contour need not repeat it. The clockwise unit square (0,0) (0,1) (1,1) (1,0)
// adds 0 - 1 - 1 + 0 = -2 and gives -1.
double SignedArea(const std::vector<float>& c) {
    double a = 0;
    size_t n = c.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        a += static_cast<double>(c[2 * i]) * c[2 * j + 1] - static_cast<double>(c[2 * j]) * c[2 * i + 1];
    }
    return a / 2;
}

TEST(OutlineGlyphs, TrianglesFillExactlyTheOutlineFacingFront) {
    OutlineFace face(kOutlineFontFile);
    ASSERT_TRUE(face.IsOpen());
    // Each of these characters encloses at least one hole, so a triangulation that ignored the
    // inner contours would show up in the area check.
    for (char c : std::string("AOB8%&@ge")) {
        OutlineGlyph glyph;
        ASSERT_TRUE(face.Glyph(static_cast<unsigned char>(c), kOutlineFontDeviation, glyph)) << c;
        ASSERT_FALSE(glyph.triangles.empty()) << c;
        ASSERT_EQ(glyph.triangles.size() % 6, 0u);
        const GlyphMetricsFloat& m = glyph.metrics;
        double filled = 0;
        for (size_t i = 0; i < glyph.triangles.size(); i += 6) {
            const float* p = &glyph.triangles[i];
            // Half the cross product of two edges: positive when the corners run
            // counter-clockwise. The small allowance lets triangles without area pass.
            double a = ((p[2] - p[0]) * (p[5] - p[1]) - (p[4] - p[0]) * (p[3] - p[1])) / 2;
            EXPECT_GE(a, -1e-9) << c << ": a triangle faces backwards";
            filled += a;
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(p[2 * k], m.originX - 1e-4);
                EXPECT_LE(p[2 * k], m.originX + m.blackBoxX + 1e-4);
                // The origin of the black box is its top left corner, so y reaches down from
                // originY to originY - blackBoxY.
                EXPECT_LE(p[2 * k + 1], m.originY + 1e-4);
                EXPECT_GE(p[2 * k + 1], m.originY - m.blackBoxY - 1e-4);
            }
        }
        // Contours run with the filled area on their right (clockwise outer
        // contours): their signed areas add up to minus the filled area.
        double outline = 0;
        for (const auto& contour : glyph.contours) outline += SignedArea(contour);
        // For an O the outer contour counts negative and the hole positive, which leaves minus the
        // area of the ring. A filled hole would make the triangles' sum too large, a gap too
        // small.
        EXPECT_NEAR(filled, -outline, 1e-5) << c;
        EXPECT_GT(filled, 0.05) << c;
    }
}

// Distance from a point to the closed polygon's nearest edge.
double DistanceToPolygon(double x, double y, const std::vector<float>& c) {
    double best = 1e9;
    size_t n = c.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        double ax = c[2 * i], ay = c[2 * i + 1], bx = c[2 * j], by = c[2 * j + 1];
        double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        // Projects the point onto the edge and clamps to its ends: 0 is the first end, 1 the
        // second. An edge of no length takes its first end, which avoids dividing by zero.
        double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
    }
    return best;
}

TEST(OutlineGlyphs, FlattenedCurvesStayWithinTheDeviation) {
    OutlineFace face(kOutlineFontFile);
    ASSERT_TRUE(face.IsOpen());
    for (double deviation : {0.1, 0.02}) {
        for (char c : std::string("OS@")) {
            OutlineGlyph coarse, fine;
            ASSERT_TRUE(face.Glyph(static_cast<unsigned char>(c), deviation, coarse));
            // A very fine flattening takes the place of the true curve, which is not available
            // here as points to measure from.
            ASSERT_TRUE(face.Glyph(static_cast<unsigned char>(c), 0.0005, fine));
            ASSERT_EQ(coarse.contours.size(), fine.contours.size());
            size_t coarsePoints = 0, finePoints = 0;
            double worst = 0;
            for (size_t k = 0; k < fine.contours.size(); ++k) {
                coarsePoints += coarse.contours[k].size();
                finePoints += fine.contours[k].size();
                const auto& f = fine.contours[k];
                // Contour k is measured against contour k, so both flattenings must list their
                // contours in the same order, not just in equal number.
                for (size_t i = 0; i < f.size(); i += 2)
                    worst = std::max(worst, DistanceToPolygon(f[i], f[i + 1], coarse.contours[k]));
            }
            // The extra 1e-3 leaves room for the fine outline's own error of up to 0.0005 and for
            // rounding. The next check shows that the deviation does have an effect: a coarser one
            // must save points.
            EXPECT_LE(worst, deviation + 1e-3) << c << " at " << deviation;
            EXPECT_LT(coarsePoints, finePoints) << c;
        }
    }
}

// Checks that the bands cover every outline edge once, with unit normals
// that point out of the filled area and lean at most half the crease angle
// away from the faces they light.
void ExpectBandsFollowTheOutline(const std::vector<std::vector<float>>& contours,
                                 const std::vector<SideBand>& bands, double crease) {
    size_t edges = 0, steps = 0;
    for (const auto& c : contours) edges += c.size() / 2;
    // A normal halfway between two faces leans from each by half the turn between them. With a
    // crease of 60 degrees that is at most 30, so its dot product with a face's normal is at least
    // cos 30, about 0.866.
    const double limit = std::cos(crease / 2 * M_PI / 180) - 1e-5;
    for (const SideBand& band : bands) {
        // A band is a run of records of four floats: x, y and the normal's x, y. One step along
        // the outline takes two records, hence at least 8 floats. A failing ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_GE(band.points.size(), 8u);
        ASSERT_EQ(band.points.size() % 4, 0u);
        // Neighbouring steps share a record, so i moves on by one record while each step reads
        // two: n records make n - 1 steps.
        for (size_t i = 0; i + 7 < band.points.size(); i += 4) {
            const float* p = &band.points[i];
            const float* q = p + 4;
            double dx = q[0] - p[0], dy = q[1] - p[1], length = std::hypot(dx, dy);
            ASSERT_GT(length, 0);
            // Filled area on the right: the outside is on the left.
            const double nx = -dy / length, ny = dx / length;
            for (const float* v : {p, q}) {
                EXPECT_NEAR(std::hypot(v[2], v[3]), 1.0, 1e-5);
                EXPECT_GE(v[2] * nx + v[3] * ny, limit);
            }
            ++steps;
        }
    }
    // A band that closes on itself repeats its first point, so the count holds there too: the
    // octagon below has 8 edges, 9 records and 8 steps.
    EXPECT_EQ(steps, edges);
}

TEST(OutlineGlyphs, SideBandsSplitAtSharpCornersOnly) {
    // A clockwise square: four sharp corners, four bands of one step each.
    const std::vector<std::vector<float>> square = {{0, 0, 0, 1, 1, 1, 1, 0}};
    auto bands = BuildSideBands(square, 60);
    ASSERT_EQ(bands.size(), 4u);
    for (const SideBand& band : bands) EXPECT_EQ(band.points.size(), 8u);
    // The left side (0,0)-(0,1) faces -x.
    EXPECT_EQ(std::vector<float>(bands[0].points.begin(), bands[0].points.end()),
              (std::vector<float>{0, 0, -1, 0, 0, 1, -1, 0}));
    ExpectBandsFollowTheOutline(square, bands, 60);

    // A clockwise octagon turns 45 degrees at each corner: one band all
    // the way round, its normals pointing away from the centre.
    std::vector<float> octagon;
    for (int k = 0; k < 8; ++k) {
        // Negative angles make the points run clockwise, as outer contours do: (1, 0), then about
        // (0.71, -0.71), then (0, -1).
        double a = -k * M_PI / 4;
        octagon.push_back(static_cast<float>(std::cos(a)));
        octagon.push_back(static_cast<float>(std::sin(a)));
    }
    bands = BuildSideBands({octagon}, 60);
    ASSERT_EQ(bands.size(), 1u);
    // Eight corners and the first one again to close the ring, four floats each.
    ASSERT_EQ(bands[0].points.size(), 9u * 4);
    for (size_t i = 0; i < bands[0].points.size(); i += 4) {
        const float* v = &bands[0].points[i];
        // The corners lie on the unit circle, so the normal midway between two equal neighbouring
        // faces is the corner's own position.
        EXPECT_NEAR(v[2], v[0], 1e-5);
        EXPECT_NEAR(v[3], v[1], 1e-5);
    }
    // With a crease angle below 45 degrees every corner is sharp.
    EXPECT_EQ(BuildSideBands({octagon}, 40).size(), 8u);

    OutlineFace face(kOutlineFontFile);
    ASSERT_TRUE(face.IsOpen());
    for (char c : std::string("OAgS&")) {
        OutlineGlyph glyph;
        ASSERT_TRUE(face.Glyph(static_cast<unsigned char>(c), kOutlineFontDeviation, glyph));
        ExpectBandsFollowTheOutline(glyph.contours, glyph.sides, kSideCreaseDegrees);
    }
}

TEST(OutlineGlyphs, MissingFontFileGivesNoGlyphs) {
    OutlineFace face("/nonexistent/font.ttf");
    EXPECT_FALSE(face.IsOpen());
    OutlineGlyph glyph;
    EXPECT_FALSE(face.Glyph('A', 0.1, glyph));
    EXPECT_TRUE(glyph.contours.empty());
}

// ---- the built fonts --------------------------------------------------------

std::vector<std::string> g_messages;
// Joins caption and text with a bar, so that a whole run of messages can be compared as a list of
// single strings.
void Record(const char* caption, const char* text) {
    g_messages.push_back(std::string(caption) + "|" + text);
}

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        g_messages.clear();
        platform::SetMessageObserver(Record);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The fixture's picture folder is a member and so is already the working directory here.
        // The observer is set earlier, so that a picture that fails to load while the fonts are
        // built is noted in the list.
        BuildFonts();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        // Culled polygons never reach the feedback buffer, and the tests below count back faces as
        // well as front ones.
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override {
        DeleteFonts();
        platform::SetMessageObserver(nullptr);
        glEnable(GL_TEXTURE_2D);
    }
    FontPictureDir pictures_;
};

// Element 12 of GL's column-major matrix is the x translation. Feedback mode still carries out
// matrix calls, so after a list has run from the identity this is the distance the pen moved.
float ModelviewX() {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return m[12];
}

TEST_F(FontsTest, AdvancesAreThoseOfArialBold) {
    EXPECT_TRUE(g_messages.empty());
    ASSERT_NE(OutlineFontBase, 0u);
    // Widths of Arial Bold, in thousandths of an em.
    const std::pair<int, int> cases[] = {
        {' ', 278}, {'A', 722}, {'W', 944}, {'i', 278}, {'m', 889}, {'0', 556},
        {'.', 278}, {0x80, 556}, {0x85, 1000}, {0x97, 1000}, {0xE9, 556}, {0xC6, 1000},
    };
    for (const auto& [code, width] : cases) {
        // Metrics are in ems, so a width of 722 for 'A' means an advance of 0.722.
        EXPECT_NEAR(GlyphMetrics[code].cellIncX, width / 1000.0, 1e-3) << "code " << code;
        EXPECT_EQ(GlyphMetrics[code].cellIncY, 0.0f);
    }
    // A letter's black box sits inside its cell: 'A' is 0.688 em tall.
    EXPECT_NEAR(GlyphMetrics['A'].blackBoxY, 0.688, 2e-3);
    // originY is the top of the box; when it equals the box's height, the letter stands exactly on
    // the baseline.
    EXPECT_NEAR(GlyphMetrics['A'].originY, 0.688, 2e-3);
}

TEST_F(FontsTest, Code255DrawsNothingAndDoesNotAdvance) {
    const GlyphMetricsFloat& m = GlyphMetrics[255];
    EXPECT_EQ(m.cellIncX, 0.0f);
    EXPECT_EQ(m.cellIncY, 0.0f);
    EXPECT_EQ(m.blackBoxX, 0.0f);
    EXPECT_TRUE(glIsList(OutlineFontBase + 255));
    // The box holds a letter of one em and the solid's depth of 0.5, so nothing is lost to
    // clipping. Code 254, drawn below in the same box, shows that an empty capture really means an
    // empty list.
    OrthoBox box(-1, 2, -1, 2);
    glLoadIdentity();
    auto polygons = CapturePolygons([] { glCallList(OutlineFontBase + 255); });
    EXPECT_TRUE(polygons.empty());
    EXPECT_EQ(ModelviewX(), 0.0f);
    // Code 254 (a real letter) draws and advances.
    glLoadIdentity();
    EXPECT_FALSE(CapturePolygons([] { glCallList(OutlineFontBase + 254); }).empty());
    EXPECT_NEAR(ModelviewX(), GlyphMetrics[254].cellIncX, 1e-6);
    EXPECT_GT(GlyphMetrics[254].cellIncX, 0.5f);
}

struct ObjectPoint {
    double x, y, z;
    float red;
};
using ObjectPolygon = std::vector<ObjectPoint>;

// Calls one list with the glyph turned (20 degrees about x, 30 about y) so
// that none of its faces is seen edge-on, and gives its polygons back in the
// glyph's own coordinates. `light` runs under the turned matrix.
std::vector<ObjectPolygon> CaptureTurned(GLuint list, const std::function<void()>& light = {}) {
    OrthoBox box(-2, 2, -2, 2, 2);
    glLoadIdentity();
    glRotatef(20, 1, 0, 0);
    glRotatef(30, 0, 1, 0);
    // GL transforms a light's position by the modelview matrix current at the call. Set here,
    // after the turns, the light is fixed in the glyph's own coordinates.
    if (light) light();
    GLfloat m[16];
    // Read before the list runs, because the list ends by moving the pen and would leave its
    // advance in the matrix.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    std::vector<ObjectPolygon> out;
    for (const FeedbackPolygon& p : CapturePolygons([&] { glCallList(list); })) {
        ObjectPolygon polygon;
        for (const FeedbackVertex& v : p) {
            double ex = box.X(v), ey = box.Y(v), ez = box.Z(v);
            // The matrix is a pure rotation, so its inverse is its transpose: each glyph
            // coordinate is the dot product of one matrix column with the eye position. Any scale
            // or translation added above would break this.
            polygon.push_back({m[0] * ex + m[1] * ey + m[2] * ez, m[4] * ex + m[5] * ey + m[6] * ez,
                               m[8] * ex + m[9] * ey + m[10] * ez, v.r});
        }
        out.push_back(polygon);
    }
    return out;
}

// Twice the area of a polygon's projection on the xy plane.
double AreaXY(const ObjectPolygon& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const ObjectPoint& u = p[i];
        const ObjectPoint& w = p[(i + 1) % p.size()];
        a += u.x * w.y - w.x * u.y;
    }
    return a;
}

TEST_F(FontsTest, OutlineGlyphIsAnExtrudedSolidInsideItsBox) {
    // A letter with a hole, one that reaches below the baseline and one from outside ASCII.
    for (int code : {int{'A'}, int{'g'}, 0x80}) {
        const GlyphMetricsFloat& m = GlyphMetrics[code];
        auto polygons = CaptureTurned(OutlineFontBase + code);
        ASSERT_FALSE(polygons.empty()) << code;
        int front = 0, back = 0, sides = 0;
        // AreaXY gives twice the area, so both sums are doubled: the bound of 0.1 below stands for
        // 0.05 square em, and comparing the two is unaffected.
        double frontArea = 0, backArea = 0;
        for (const ObjectPolygon& p : polygons) {
            int atFront = 0, atBack = 0;
            for (const ObjectPoint& v : p) {
                EXPECT_GE(v.x, m.originX - 1e-3);
                EXPECT_LE(v.x, m.originX + m.blackBoxX + 1e-3);
                EXPECT_LE(v.y, m.originY + 1e-3);
                EXPECT_GE(v.y, m.originY - m.blackBoxY - 1e-3);
                if (std::fabs(v.z) < 1e-3) ++atFront;
                else if (std::fabs(v.z + 0.5) < 1e-3) ++atBack;
                else ADD_FAILURE() << "vertex at z " << v.z;
            }
            // Vertices lie in just two planes, z = 0 and z = -0.5. A polygon wholly in one of them
            // belongs to that face; one with vertices in both is a side.
            int n = static_cast<int>(p.size());
            if (atFront == n) ++front, frontArea += AreaXY(p);
            else if (atBack == n) ++back, backArea += AreaXY(p);
            else ++sides;
        }
        EXPECT_GT(front, 0) << code;
        EXPECT_EQ(front, back) << code;
        EXPECT_GT(sides, 0) << code;
        // Front counter-clockwise seen from +z, the back the other way round,
        // both covering the letter's area.
        EXPECT_GT(frontArea, 0.1);
        EXPECT_NEAR(backArea, -frontArea, 1e-3 * frontArea);
    }
    // The list moves the pen on by the advance.
    glLoadIdentity();
    glCallList(OutlineFontBase + 'A');
    EXPECT_NEAR(ModelviewX(), GlyphMetrics['A'].cellIncX, 1e-6);
}

TEST_F(FontsTest, NormalsPointOutOfTheLetter) {
    // 'I' is a plain bar: front, back, left, right, top and bottom faces.
    const GlyphMetricsFloat& m = GlyphMetrics['I'];
    const double left = m.originX, right = m.originX + m.blackBoxX;
    // A fourth component of 0 makes the light directional: the vector points towards the light and
    // distance plays no part.
    const GLfloat fromFront[4] = {0, 0, 1, 0}, fromBehind[4] = {0, 0, -1, 0};
    const GLfloat fromRight[4] = {1, 0, 0, 0}, fromAbove[4] = {0, 1, 0, 0};
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-3; };
    struct Case {
        const GLfloat* light;
        std::function<bool(const ObjectPoint&)> face;
        float red;
    };
    // With ambient light off, red is 0.8 times the cosine between normal and light, and nothing
    // below zero: 0.8 x 1 for a face turned to the light, 0 for the one opposite. A reversed
    // normal would swap the two.
    const Case cases[] = {
        {fromFront, [&](const ObjectPoint& v) { return near(v.z, 0); }, 0.8f},
        {fromFront, [&](const ObjectPoint& v) { return near(v.z, -0.5); }, 0.0f},
        {fromBehind, [&](const ObjectPoint& v) { return near(v.z, -0.5); }, 0.8f},
        {fromRight, [&](const ObjectPoint& v) { return near(v.x, right); }, 0.8f},
        {fromRight, [&](const ObjectPoint& v) { return near(v.x, left); }, 0.0f},
        {fromAbove, [&](const ObjectPoint& v) { return near(v.y, m.originY); }, 0.8f},
        {fromAbove, [&](const ObjectPoint& v) { return near(v.y, m.originY - m.blackBoxY); }, 0.0f},
    };
    const GLfloat noAmbient[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, noAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    for (const Case& c : cases) {
        auto polygons =
            CaptureTurned(OutlineFontBase + 'I', [&] { glLightfv(GL_LIGHT0, GL_POSITION, c.light); });
        int faces = 0;
        for (const ObjectPolygon& p : polygons) {
            // Faces are picked by where their vertices lie, not by their colour, so a wrong normal
            // cannot drop a face from the check.
            if (!std::all_of(p.begin(), p.end(), c.face)) continue;
            ++faces;
            // GL's default material: diffuse 0.8, no emission.
            for (const ObjectPoint& v : p) EXPECT_NEAR(v.red, c.red, 0.01f);
        }
        // Without this a case that matched no polygon would pass without testing anything.
        EXPECT_GT(faces, 0);
    }
    glDisable(GL_LIGHTING);
    const GLfloat sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    // Puts back GL's default scene ambient and the light's own colours. Colours expected of lit
    // text elsewhere rest on that ambient: 0.2 + 0.2 x 0.2 = 0.24 for the rising caption.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
    glLightfv(GL_LIGHT0, GL_AMBIENT, Light0Ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, Light0Diffuse);
}

TEST_F(FontsTest, BitmapListsAreTheSheetCellsWithAFixedAdvance) {
    ASSERT_NE(BitmapFontBase, 0u);
    // The first and last cells, both sides of the step from row 0 to row 1 (15 and 16), and some
    // from further in.
    for (int i : {0, 1, 15, 16, 33, 200, 255}) {
        // Sixteen cells to a row, rows counted from the top while t grows upwards. Cell 33 is
        // column 1, row 2: cx = 0.0625, cy = 0.125, so t runs from 0.8125 to 0.875. The division i
        // / 16 must stay in integers to give the row.
        const float cx = (i % 16) / 16.0f, cy = (i / 16) / 16.0f, d = 1.0f / 16.0f;
        // Vertex (x, y) with texture (s, t), in the order the list gives them.
        const float expected[4][4] = {
            {0.0f, 0.0f, cx, 1 - cy - d},
            {0.5f, 0.0f, cx + d, 1 - cy - d},
            {0.5f, 0.5f, cx + d, 1 - cy},
            {0.0f, 0.5f, cx, 1 - cy},
        };
        OrthoBox box(-1, 1, -1, 1);
        glLoadIdentity();
        auto polygons = CapturePolygons([&] { glCallList(BitmapFontBase + i); });
        ASSERT_FALSE(polygons.empty()) << i;
        double area = 0;
        for (const FeedbackPolygon& p : polygons) {
            area += WindowArea(p);
            for (const FeedbackVertex& v : p) {
                bool matched = false;
                // Feedback may return the quad whole or cut into triangles, so each vertex has
                // only to match one of the four corners, position and texture together. The area
                // sum then shows that the pieces cover the square.
                for (const auto& e : expected)
                    matched |= std::fabs(box.X(v) - e[0]) < 1e-4 && std::fabs(box.Y(v) - e[1]) < 1e-4 &&
                               std::fabs(v.s - e[2]) < 1e-6 && std::fabs(v.t - e[3]) < 1e-6 &&
                               std::fabs(box.Z(v)) < 1e-6;
                EXPECT_TRUE(matched) << "cell " << i << " vertex " << box.X(v) << "," << box.Y(v)
                                     << " tex " << v.s << "," << v.t;
            }
        }
        // The whole 0.5 x 0.5 square, counter-clockwise: 160 x 120 pixels.
        EXPECT_NEAR(area, 0.25 * 320 * 240, 1.0) << i;
        // The advance is smaller than the glyph: neighbours overlap by 0.23.
        EXPECT_NEAR(ModelviewX(), 0.27f, 1e-6);
    }
}

TEST_F(FontsTest, LightZeroTextureGenerationAndPictures) {
    GLfloat v[4];
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.6f, 0.2f, 0.15f, 1.0f}));
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1.0f, 0.7f, 0.2f, 1.0f}));
    // GL keeps a light's position in eye coordinates. SetUp loads the identity before the fonts
    // are built, so no transform alters the value read back.
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.0f, 0.0f, 2.0f, 1.0f}));

    for (GLenum coord : {GL_S, GL_T}) {
        GLint mode = 0;
        glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
        // GL starts out with GL_EYE_LINEAR, so this mode must have been set. Mode and enable are
        // separate states: generation is prepared here but still switched off.
        EXPECT_EQ(mode, GL_OBJECT_LINEAR);
        EXPECT_FALSE(glIsEnabled(coord == GL_S ? GL_TEXTURE_GEN_S : GL_TEXTURE_GEN_T));
    }
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_NE(FontTextures[slot], 0u);
        EXPECT_TRUE(glIsTexture(FontTextures[slot])) << slot;
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST(Fonts, MissingPicturesAreReportedInLoadingOrder) {
    ASSERT_TRUE(EnsureGLTestContext());
    FontPictureDir empty({}, false);
    // There is no fixture here, so the test clears the shared list and sets and removes the
    // observer itself.
    g_messages.clear();
    platform::SetMessageObserver(Record);
    BuildFonts();
    platform::SetMessageObserver(nullptr);
    // Comparing the whole list checks the order and also that loading goes on after a picture
    // fails.
    EXPECT_EQ(g_messages, (std::vector<std::string>{
                              "-=(Status)=-|base/font.jpg", "-=(Status)=-|base/police.jpg",
                              "-=(Status)=-|base/policei.jpg", "-=(Status)=-|base/texs/chose.jpg"}));
    // The fonts themselves are whole.
    EXPECT_GT(GlyphMetrics['A'].cellIncX, 0.7f);
    EXPECT_TRUE(glIsList(BitmapFontBase + 255));
    DeleteFonts();
}

TEST(Fonts, DeleteFontsFreesBothListRanges) {
    ASSERT_TRUE(EnsureGLTestContext());
    FontPictureDir pictures;
    BuildFonts();
    // Copied first, so that the checks after the deletion do not depend on what DeleteFonts leaves
    // in the globals.
    const GLuint outline = OutlineFontBase, bitmap = BitmapFontBase;
    ASSERT_TRUE(glIsList(outline) && glIsList(outline + 255));
    ASSERT_TRUE(glIsList(bitmap) && glIsList(bitmap + 255));
    DeleteFonts();
    for (GLuint list : {outline, outline + 128, outline + 255, bitmap, bitmap + 128, bitmap + 255})
        EXPECT_FALSE(glIsList(list)) << list;
}

TEST(Fonts, AMissingFontFileLeavesEmptyListsAndZeroAdvances) {
    ASSERT_TRUE(EnsureGLTestContext());
    GLuint base = 0;
    // Failure is reported, yet the range of lists still exists, so text drawn with it shows
    // nothing and does not move. The shared GlyphMetrics are zeroed too; a test that needs real
    // widths has to build the fonts again.
    EXPECT_FALSE(BuildOutlineFont("/nonexistent/font.ttf", base));
    ASSERT_NE(base, 0u);
    EXPECT_TRUE(glIsList(base + 'A'));
    EXPECT_EQ(GlyphMetrics['A'].cellIncX, 0.0f);
    EXPECT_TRUE(CapturePolygons([&] { glCallList(base + 'A'); }).empty());
    // The base was kept in a local variable, so the test frees its 256 lists itself.
    glDeleteLists(base, 256);
}

}  // namespace
