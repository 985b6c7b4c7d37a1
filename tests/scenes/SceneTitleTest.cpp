// The title scene's spark walk (its sub-steps, the letter trail's rate along
// strokes and jumps, the spark leaving the path) and its rain (the nine
// random draws of every streak, in order, and where they put the streak).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "display/SceneClock.h"
#include "math/Random.h"
#include "meshes/MeshFixtures.h"
#include "particles/CPart_System.h"
#include "particles/PstFile.h"
#include "paths/Path.h"
#include "platform/GL.h"
#include "scenes/SceneTitle.h"
#include "support/GLTestContext.h"

namespace {

using namespace meshfix;

// Keys at 0, 0.05, 0.1 and 0.15 (a stroke), a jump to 0.5, a stroke on to
// 0.6, a last jump to 2: points along x at ten units per key.
Path StrokedPath() {
    Path path;
    const float times[] = {0.0f, 0.05f, 0.1f, 0.15f, 0.5f, 0.55f, 0.6f, 2.0f};
    for (float time : times) {
        path.points[static_cast<size_t>(path.pointCount)] = CVector(10.0f * path.pointCount, 5.0f, -100.0f);
        path.pointTimes[static_cast<size_t>(path.pointCount)] = time;
        ++path.pointCount;
    }
    return path;
}

TEST(TitleSpark, SubStepsCoverTheWholeFrameInTwelfths) {
    struct Case {
        float done, upTo;
        int steps;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},            // nothing to cover
        {0.0f, 1.9f / 30.0f, 1},    // a frame at 30 a second: one sub-step
        {0.5f, 0.5f + 1.0f / 12.0f, 1},
        {0.0f, 0.5f, 6},
        {0.0f, 1.0f, 12},           // a long frame: a whole unit in 12 steps
        {3.0f, 3.0f + 1.9f * 2.0f, 46},  // a two-second stall: 45.6 -> 46
    };
    for (const Case& c : cases)
        EXPECT_EQ(title::SparkSubSteps(c.done, c.upTo), c.steps) << c.done << " .. " << c.upTo;
}

TEST(TitleSpark, StrokesEmitLettersAndJumpsDoNot) {
    const Path path = StrokedPath();
    struct Case {
        float a;
        float rate;
    };
    const Case cases[] = {
        {0.0f, 0.0f},     // on the first key: nothing before it to compare
        {0.03f, 30.0f},   // between keys 0.05 apart
        {0.05f, 30.0f},   // on a key: the key itself is the first at or after it
        {0.15f, 30.0f},   // the stroke's last key, 0.05 after the one before
        {0.2f, 0.0f},     // on the jump to 0.5
        {0.52f, 30.0f},
        {1.0f, 0.0f},     // on the last jump
    };
    for (const Case& c : cases) EXPECT_EQ(title::StrokeRate(path, c.a), c.rate) << c.a;
}

class TitleSparkWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());  // the systems load their pictures
        PstDefinition pst;
        pst.capacity = 50;
        pst.emissionRate = 5.0f;
        pst.lifetime = 1.0f;
        pst.texture = "base/none.jpg";
        for (const char* file : {"base/a.pst", "base/b.pst"}) ASSERT_TRUE(WritePstFile(file, pst));
        letters_ = std::make_unique<CPart_System>("base/a.pst");
        sparks_ = std::make_unique<CPart_System>("base/b.pst");
        clock_.Start(100.0f);
        for (CPart_System* s : {letters_.get(), sparks_.get()}) s->SetClock(&clock_);
    }
    WorkDir dir_{"titlespark"};
    MessageRecorder messages_;
    SceneClock clock_;
    std::unique_ptr<CPart_System> letters_;
    std::unique_ptr<CPart_System> sparks_;
};

TEST_F(TitleSparkWalk, ALongFrameWalksEverySubStepAndEndsOnTheLastOne) {
    const Path path = StrokedPath();
    CVector spark{0.0f, 0.0f, -100.0f};
    // From 0.1 to 0.35: three sub-steps at 0.1, 0.1833 and 0.2667; the last
    // lies on the jump, so the letter trail stops.
    title::WalkSpark(path, 0.1f, 0.35f, spark, letters_.get(), sparks_.get());
    const CVector expected = path.PointAt(0.1f + 2.0f / 12.0f);
    ExpectNear(spark, expected, 1e-4f);
    EXPECT_EQ(letters_->emissionRate, 0.0f);
    // Both systems were updated: the first update starts their emission.
    EXPECT_EQ(letters_->emissionStart, clock_.elapsed);
    EXPECT_EQ(sparks_->emissionStart, clock_.elapsed);

    // A frame on a stroke turns the letters back on.
    title::WalkSpark(path, 0.52f, 0.55f, spark, letters_.get(), sparks_.get());
    ExpectNear(spark, path.PointAt(0.52f), 1e-4f);
    EXPECT_EQ(letters_->emissionRate, 30.0f);
}

TEST_F(TitleSparkWalk, PastTheLastKeyTheSparkGoesOutOfSightAndTheRateStays) {
    const Path path = StrokedPath();
    CVector spark;
    title::WalkSpark(path, 0.51f, 0.53f, spark, letters_.get(), sparks_.get());
    ASSERT_EQ(letters_->emissionRate, 30.0f);
    // 1.95 is still on the path, 2.0333 is past its last key.
    title::WalkSpark(path, 1.95f, 2.1f, spark, letters_.get(), sparks_.get());
    ExpectNear(spark, title::kOutOfSight, 0.0f);
    EXPECT_EQ(letters_->emissionRate, 0.0f);  // set by the sub-step at 1.95, on the last jump
    title::WalkSpark(path, 2.1f, 2.2f, spark, letters_.get(), sparks_.get());
    ExpectNear(spark, title::kOutOfSight, 0.0f);
    EXPECT_EQ(letters_->emissionRate, 0.0f);

    // An empty path puts it out of sight at once.
    Path empty;
    spark = CVector(1.0f, 2.0f, 3.0f);
    title::WalkSpark(empty, 0.0f, 0.1f, spark, nullptr, nullptr);
    ExpectNear(spark, title::kOutOfSight, 0.0f);
}

// ---- the rain ---------------------------------------------------------------------

struct LineEnd {
    float x, y, z;  // window coordinates
    float r, g, b;
};

// The line segments a drawing produces, in GL feedback mode.
std::vector<std::pair<LineEnd, LineEnd>> CaptureLines(void (*draw)()) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<std::pair<LineEnd, LineEnd>> lines;
    auto vertexAt = [&](GLint i) {
        return LineEnd{buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3], buffer[i + 4], buffer[i + 5]};
    };
    constexpr GLint kVertex = 7;  // x y z r g b a
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[static_cast<size_t>(i)]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            lines.emplace_back(vertexAt(i + 1), vertexAt(i + 1 + kVertex));
            i += 1 + 2 * kVertex;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            i += 1 + kVertex;
        } else if (token == GL_POLYGON_TOKEN) {
            i += 2 + static_cast<GLint>(buffer[static_cast<size_t>(i + 1)]) * kVertex;
        } else {
            i += 2;  // pass-through
        }
    }
    return lines;
}

TEST(TitleRain, EveryStreakTakesItsNineDrawsInOrder) {
    ASSERT_TRUE(EnsureGLTestContext());
    // A view straight down the rain's box from above, so every streak is in
    // view: x and z of the box map to the window, height to depth.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(10200.0, 12000.0, -9700.0, -7900.0, -400.0, 400.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);  // (x, y, z) -> (x, -z, y): z = -window y

    // The draws worked out here, in the order the rain takes them.
    SeedRand(7);
    struct Streak {
        float g, l1, l2, x1, x2, z1, z2, y1, y2;
    };
    std::vector<Streak> expected(3000);
    for (Streak& s : expected) {
        float* f = &s.g;
        for (int k = 0; k < 9; ++k) f[k] = static_cast<float>(Rand() % 10000);
    }
    const int next = Rand();

    SeedRand(7);
    const auto lines = CaptureLines(RainStreaks);
    EXPECT_EQ(Rand(), next);  // exactly 27000 draws
    // Every streak is a line (none clipped away) in draw order.
    ASSERT_EQ(lines.size(), expected.size());

    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto project = [&](double x, double y, double z) {
        GLdouble wx, wy, wz;
        gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz);
        return std::array<double, 3>{wx, wy, wz};
    };
    for (size_t i = 0; i < expected.size(); i += 97) {
        const Streak& s = expected[i];
        const double x = 11960.0 - (s.x1 / 12.0 + s.x2 / 12.0);
        const double y = s.y1 / 100.0 + s.y2 / 100.0;
        const double z = 9685.0 - (s.z1 / 12.0 + s.z2 / 12.0);
        const double length = s.l1 / 400.0 + s.l2 / 400.0;
        const auto top = project(x, y, z);
        const auto bottom = project(x, y - length, z);
        const LineEnd& a = lines[i].first;
        const LineEnd& b = lines[i].second;
        EXPECT_NEAR(a.x, top[0], 0.01) << i;
        EXPECT_NEAR(a.y, top[1], 0.01) << i;
        EXPECT_NEAR(a.z, top[2], 1e-4) << i;
        EXPECT_NEAR(b.z, bottom[2], 1e-4) << i;
        // Black at the top, a third of g / 10000 at the bottom.
        EXPECT_EQ(a.r, 0.0f) << i;
        EXPECT_NEAR(b.g, s.g / 10000.0 / 3.0, 1.0 / 255.0) << i;
    }
    // It leaves depth writes and texturing on and blending off.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace
