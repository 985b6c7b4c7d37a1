// Drawing of particle systems on the offscreen GL context: exact quads in
// feedback mode, what the additive pass leaves in the frame and the depth
// buffer, and the GL state both entry points leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "particles/CPart_System.h"
#include "particles/ParticleFixtures.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"

namespace {

using partfix::MakeSystem;
using partfix::PlainDefinition;
using partfix::WhiteSprite;

struct Rgb {
    int r, g, b;
};

class ParticleDraw : public ::testing::Test {
protected:
    // Puts the shared GL state back to a known start for each test, since a test may leave a
    // matrix or a switch changed.
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        sprite_ = WhiteSprite(dir_);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        // glClear obeys the depth mask, so writes must be on before the depth buffer can be
        // cleared.
        glDepthMask(GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // A system with a pool of `count`, no particle alive yet.
    std::unique_ptr<CPart_System> Pool(int count, bool depthTested = false) {
        // The definition goes through a file and the system's own loader. The result is null when
        // the file could not be written, so callers assert on it before use.
        PstDefinition d = PlainDefinition(sprite_);
        d.capacity = count;
        d.depthTested = depthTested;
        return MakeSystem(dir_, d);
    }

    // Fills a slot directly, without emission or Update, so the drawn values are exactly those
    // given. The slot must be below the pool's capacity.
    static void Place(CPart_System& system, int slot, const CVector& position, float size,
                      const CVector& colour, float alpha = 1.0f) {
        Particle& p = system.particles[static_cast<size_t>(slot)];
        // Counts a slot only when it goes from dead to alive, so placing into it again keeps
        // aliveCount right.
        if (!p.alive) ++system.aliveCount;
        p.alive = true;
        p.position = position;
        p.size = size;
        p.colour = colour;
        p.alpha = alpha;
    }

    static std::vector<uint8_t> ReadFrame() {
        std::vector<uint8_t> pixels(kTestWindowWidth * kTestWindowHeight * 4);
        // Rows come without padding, which the index arithmetic in PixelAt relies on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        return pixels;
    }

    // Row 0 is the bottom of the window, as glReadPixels delivers it.
    static Rgb PixelAt(const std::vector<uint8_t>& frame, int x, int y) {
        const uint8_t* p = &frame[(static_cast<size_t>(y) * kTestWindowWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }

    static void ClearFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

    partfix::TempDir dir_;
    std::string sprite_;
};

// One step of tolerance per channel absorbs rounding in the conversion from float colours to
// bytes.
void ExpectRgb(const Rgb& got, const Rgb& want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1) << what;
    EXPECT_NEAR(got.g, want.g, 1) << what;
    EXPECT_NEAR(got.b, want.b, 1) << what;
}

TEST_F(ParticleDraw, QuadCornersTextureCoordinatesAndColourAreExact) {
    auto system = Pool(4);
    ASSERT_TRUE(system);
    const CVector position(0.5f, -0.25f, 0.3f);
    const float size = 0.75f;
    // Slot 2 is alive while 0, 1 and 3 are dead, so drawing must skip dead slots and not stop at
    // the first one.
    Place(*system, 2, position, size, CVector(0.8f, 0.4f, 0.2f), 0.5f);

    // Eight units across and six high. The box also turns window coordinates from the feedback
    // back into eye units for the comparisons below.
    OrthoBox box(-4, 4, -3, 3, 10);
    // A turned viewer: the square must still face it.
    glLoadIdentity();
    glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(-20.0f, 1.0f, 0.0f, 0.0f);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The particle's centre in eye space, from the column-major matrix. A square that faces the
    // viewer has its corners at plus and minus size along the eye's x and y, all at the same eye
    // z.
    const double ex = m[0] * position.x + m[4] * position.y + m[8] * position.z + m[12];
    const double ey = m[1] * position.x + m[5] * position.y + m[9] * position.z + m[13];
    const double ez = m[2] * position.x + m[6] * position.y + m[10] * position.z + m[14];

    const auto polygons = CapturePolygons([&] { system->DrawUntransformed(); });
    // Corners are looked up in one flat list, because the number of polygons the square arrives in
    // is up to GL.
    std::vector<FeedbackVertex> vertices;
    for (const auto& polygon : polygons)
        vertices.insert(vertices.end(), polygon.begin(), polygon.end());
    ASSERT_FALSE(vertices.empty());

    // Corners in drawing order: texture (0, 1) at p - up - right, (0, 0) at
    // p + up - right, (1, 0) at p + up + right, (1, 1) at p - up + right.
    struct Corner {
        double dx, dy;
        float s, t;
    };
    // Each row holds the x and y direction from the centre, then the texture coordinates expected
    // there.
    const Corner corners[] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    for (const Corner& c : corners) {
        const double wx = ex + c.dx * size, wy = ey + c.dy * size;
        // Matches by position only. A corner shared by two triangles appears twice, and the first
        // hit is enough.
        const auto found = std::find_if(vertices.begin(), vertices.end(), [&](const FeedbackVertex& v) {
            return std::abs(box.X(v) - wx) < 1e-4 && std::abs(box.Y(v) - wy) < 1e-4;
        });
        ASSERT_NE(found, vertices.end()) << "corner " << c.dx << ", " << c.dy;
        EXPECT_NEAR(box.Z(*found), ez, 1e-4);
        EXPECT_EQ(found->s, c.s);
        EXPECT_EQ(found->t, c.t);
    }
    double area = 0;
    for (const auto& polygon : polygons) area += WindowArea(polygon);
    // The signed area proves that exactly one square was drawn. Its side is 2 * 0.75 = 1.5 units;
    // in a window 640 pixels wide a unit is 80 pixels, so the area is -(120 * 120) = -14400.
    const double pixelsPerUnit = kTestWindowWidth / 8.0;
    // The corner order runs clockwise as the viewer sees it.
    EXPECT_NEAR(area, -(2 * size * pixelsPerUnit) * (2 * size * pixelsPerUnit), 1e-2)
        << "one square, polygons " << polygons.size();
    for (const FeedbackVertex& v : vertices) {
        // Alpha is already multiplied into the colour: 0.8 * 0.5 = 0.4, 0.4 * 0.5 = 0.2 and 0.2 *
        // 0.5 = 0.1. The vertex alpha itself stays 1.
        EXPECT_NEAR(v.r, 0.4f, 1e-6);
        EXPECT_NEAR(v.g, 0.2f, 1e-6);
        EXPECT_NEAR(v.b, 0.1f, 1e-6);
        EXPECT_EQ(v.a, 1.0f);
    }
    // GL may hand the square back as two triangles; each keeps the winding.
    for (const auto& polygon : polygons) EXPECT_LT(WindowArea(polygon), 0.0);
}

TEST_F(ParticleDraw, DrawPlacesTheViewerFromItsAnchors) {
    auto system = Pool(3);
    ASSERT_TRUE(system);
    Place(*system, 0, CVector(1.0f, 2.0f, -3.0f), 0.5f, CVector(1, 1, 1));
    Place(*system, 1, CVector(-2.0f, 0.5f, 1.0f), 1.5f, CVector(0.5f, 1, 0));
    const CVector eye(0.5f, -1.0f, 6.0f);
    const CVector angles(10.0f, -35.0f, 5.0f);
    // The second anchor is the eye position and the third its angles in degrees, as the reference
    // transform below shows.
    system->SetAnchors(nullptr, &eye, &angles);

    OrthoBox box(-8, 8, -6, 6, 50);
    glLoadIdentity();
    glTranslatef(0.25f, 0.0f, -1.0f);  // whatever the caller had
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    const auto drawn = CapturePolygons([&] { system->Draw(); });
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // This check also supports the second half of the test: the reference transform is multiplied
    // onto this same matrix, so it must be unchanged.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << "modelview left as found";

    // Repeats by hand what Draw has to do: rotate about x, y and z in that order, then move by the
    // negated eye. Another order gives another matrix, since rotations do not commute.
    glRotatef(angles.x, 1, 0, 0);
    glRotatef(angles.y, 0, 1, 0);
    glRotatef(angles.z, 0, 0, 1);
    glTranslatef(-eye.x, -eye.y, -eye.z);
    const auto reference = CapturePolygons([&] { system->DrawUntransformed(); });
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(drawn.size(), reference.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_EQ(drawn[i].size(), reference[i].size());
        for (size_t k = 0; k < drawn[i].size(); ++k) {
            // Exact equality is meant: the same matrix steps on the same floats must give the same
            // vertices.
            EXPECT_EQ(drawn[i][k].x, reference[i][k].x);
            EXPECT_EQ(drawn[i][k].y, reference[i][k].y);
            EXPECT_EQ(drawn[i][k].z, reference[i][k].z);
            EXPECT_EQ(drawn[i][k].s, reference[i][k].s);
            EXPECT_EQ(drawn[i][k].t, reference[i][k].t);
        }
    }
}

TEST_F(ParticleDraw, ZeroAnchorsDrawExactlyAsUntransformed) {
    auto system = Pool(5);
    ASSERT_TRUE(system);
    Place(*system, 0, CVector(0.0f, 0.0f, -10.0f), 2.0f, CVector(0.3f, 0.2f, 0.1f));
    Place(*system, 2, CVector(1.5f, 1.0f, -12.0f), 1.0f, CVector(0.1f, 0.6f, 0.9f), 0.7f);
    Place(*system, 4, CVector(-2.0f, -0.5f, -8.0f), 0.8f, CVector(1.0f, 0.5f, 0.0f), 0.4f);
    const CVector zero;
    // Any modelview will do, as long as both draws share it.
    glLoadIdentity();
    // The view is slightly off axis, so a Draw that replaced the caller's matrix instead of
    // multiplying onto it would show.
    gluLookAt(0.3, 0.4, 1.0, 0.0, 0.0, -10.0, 0.0, 1.0, 0.0);

    system->DrawUntransformed();
    const auto untransformed = ReadFrame();
    int lit = 0;
    // Counting green is enough, because each of the three colours has a green part.
    for (size_t i = 0; i < untransformed.size(); i += 4) lit += untransformed[i + 1] > 0;
    // Guards the comparisons below, which two black frames would also pass.
    EXPECT_GT(lit, 1000);

    // A null anchor has to act like a zero one, so both must give the same pixels as the plain
    // draw.
    for (const CVector* anchor : {&zero, static_cast<const CVector*>(nullptr)}) {
        ClearFrame();
        system->SetAnchors(nullptr, anchor, anchor);
        system->Draw();
        // Comparing inside EXPECT_TRUE keeps a failure from printing the pixel vectors.
        EXPECT_TRUE(ReadFrame() == untransformed) << (anchor ? "zero anchors" : "no anchors");
    }
}

TEST_F(ParticleDraw, NoSizeOrNoAlphaAddsNothing) {
    struct Case {
        const char* what;
        float size;
        float alpha;
        bool lit;
    };
    // The last case is the control: it shows that the same placement does light the frame when
    // size and alpha are both 1.
    const Case cases[] = {
        {"size 0", 0.0f, 1.0f, false},
        {"alpha 0", 1.0f, 0.0f, false},
        {"size 1, alpha 1", 1.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        ClearFrame();
        auto system = Pool(1);
        ASSERT_TRUE(system);
        Place(*system, 0, CVector(0.0f, 0.0f, -10.0f), c.size, CVector(1, 1, 1), c.alpha);
        system->DrawUntransformed();
        const auto frame = ReadFrame();
        int brightest = 0;
        for (size_t i = 0; i < frame.size(); i += 4)
            brightest = std::max({brightest, int(frame[i]), int(frame[i + 1]), int(frame[i + 2])});
        if (c.lit) {
            // The particle lies on the view axis, so it covers the centre of the window.
            ExpectRgb(PixelAt(frame, 320, 240), {255, 255, 255}, c.what);
        } else {
            EXPECT_EQ(brightest, 0) << c.what;
        }
    }
}

// An occluder nearer than the particles covers the left half of the view.
// Two particles stacked in depth cover the middle, the nearer one first in
// the pool.
TEST_F(ParticleDraw, DepthTestedParticlesHideBehindSceneryButNotEachOther) {
    for (bool depthTested : {true, false}) {
        const std::string what = depthTested ? "depth tested" : "not depth tested";
        ClearFrame();
        // Drawing particles leaves texturing on, so the second pass would otherwise sample the
        // sprite on the occluder.
        glDisable(GL_TEXTURE_2D);
        // Red 0.2 reads back as 0.2 * 255 = 51, a mark that stays visible under the purely green
        // particles.
        glColor3f(0.2f, 0.0f, 0.0f);
        glBegin(GL_QUADS);
        glVertex3f(-10.0f, -10.0f, -5.0f);
        glVertex3f(0.0f, -10.0f, -5.0f);
        glVertex3f(0.0f, 10.0f, -5.0f);
        glVertex3f(-10.0f, 10.0f, -5.0f);
        glEnd();

        auto system = Pool(2, depthTested);
        ASSERT_TRUE(system);
        // The sizes match the distances, 3 / 10 = 3.6 / 12, so in perspective both squares cover
        // the same pixels. The nearer one is drawn first: if it wrote depth, the farther one would
        // be rejected.
        Place(*system, 0, CVector(0.0f, 0.0f, -10.0f), 3.0f, CVector(0.0f, 0.5f, 0.0f));
        Place(*system, 1, CVector(0.0f, 0.0f, -12.0f), 3.6f, CVector(0.0f, 0.5f, 0.0f));
        system->DrawUntransformed();

        // Each variable starts at the opposite of what is expected, so a query that writes nothing
        // cannot pass.
        GLboolean blend = GL_TRUE, depthTest = GL_FALSE, depthWrites = GL_FALSE;
        glGetBooleanv(GL_BLEND, &blend);
        glGetBooleanv(GL_DEPTH_TEST, &depthTest);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_FALSE(blend) << what;
        EXPECT_TRUE(depthTest) << what;
        EXPECT_TRUE(depthWrites) << what;

        const auto frame = ReadFrame();
        // Left of centre the occluder at -5 hides both particles when depth is tested. Without the
        // test their green is added to its red, giving 51, 255, 0.
        ExpectRgb(PixelAt(frame, 240, 240), depthTested ? Rgb{51, 0, 0} : Rgb{51, 255, 0},
                  what + ", behind the occluder");
        // Full green needs both particles, 0.5 + 0.5; one alone would read about 128.
        ExpectRgb(PixelAt(frame, 400, 240), {0, 255, 0}, what + ", in the open");
        ExpectRgb(PixelAt(frame, 100, 240), {51, 0, 0}, what + ", occluder alone");
        // Right of the occluder and outside the squares, so the cleared background must show.
        ExpectRgb(PixelAt(frame, 600, 240), {0, 0, 0}, what + ", empty");
    }
}

TEST_F(ParticleDraw, BothEntryPointsRestoreBlendingAndDepthState) {
    for (bool depthTested : {true, false}) {
        for (bool transformed : {true, false}) {
            const std::string what = std::string(depthTested ? "depth tested" : "not depth tested") +
                                     (transformed ? ", Draw" : ", DrawUntransformed");
            auto system = Pool(1, depthTested);
            ASSERT_TRUE(system);
            Place(*system, 0, CVector(0.0f, 0.0f, -10.0f), 1.0f, CVector(1, 1, 1));
            // All three states are set opposite to what is expected afterwards. The entry points
            // must therefore leave blending off and depth testing and writes on, whatever the
            // caller had.
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            if (transformed)
                system->Draw();
            else
                system->DrawUntransformed();
            GLboolean blend = GL_TRUE, depthTest = GL_FALSE, depthWrites = GL_FALSE,
                      texturing = GL_FALSE;
            glGetBooleanv(GL_BLEND, &blend);
            glGetBooleanv(GL_DEPTH_TEST, &depthTest);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
            glGetBooleanv(GL_TEXTURE_2D, &texturing);
            EXPECT_FALSE(blend) << what;
            EXPECT_TRUE(depthTest) << what;
            EXPECT_TRUE(depthWrites) << what;
            // Texturing is left on too, so code that draws plain colours afterwards has to switch
            // it off itself.
            EXPECT_TRUE(texturing) << what;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
        }
    }
}

TEST_F(ParticleDraw, MissingFileDrawsNothing) {
    partfix::MessageRecorder messages;
    CPart_System system(dir_.File("absent.pst").c_str());
    // A failed load shows as an empty pool. Update and both draw calls must still work on it,
    // without a GL error.
    EXPECT_EQ(system.capacity, 0u);
    system.Update();
    system.Update();
    system.DrawUntransformed();
    system.Draw();
    const auto frame = ReadFrame();
    size_t black = 0;  // colour only: the frame has no alpha plane to read
    // Each comparison adds 1 for a black pixel, and there are four bytes to a pixel, so a wholly
    // black frame gives size / 4.
    for (size_t i = 0; i < frame.size(); i += 4) black += frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 0;
    EXPECT_EQ(black, frame.size() / 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
