// Characters: the .shd reader, frames files, morphing, frame choice and
// drawing, and the failures that end the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "launcher/EngineDefaults.h"
#include "meshes/Mdk.h"
#include "meshes/MdkWriter.h"
#include "meshes/MeshFixtures.h"
#include "meshes/MeshLightingWriter.h"
#include "support/GLTestContext.h"
#include "platform/Time.h"
#include "text/Feedback.h"
#include "text/FontPictures.h"
#include "text/Fonts.h"

namespace {

using namespace meshfix;

// The frame position is elapsed * fps. The table expects its whole part, wrapped at F, as a; the
// frame after it, also wrapped, as b; and the fraction, cut down to steps of 1/resolution, as t.
// So 0.296875 s gives 2.375 frames: a = 2, b = 3, and t is 0.37 in hundredths but 0.3 in tenths.
// At 9.5 frames b wraps round to 0.
TEST(MdkFrames, FrameChoiceTable) {
    struct Case {
        float elapsed;
        int resolution;
        int a, b;
        float t;
    };
    // F = 10, fps = 8.
    const Case cases[] = {
        {0.3125f, 10, 2, 3, 0.5f},   {0.3125f, 100, 2, 3, 0.5f},  // 2.5 frames
        {1.1875f, 10, 9, 0, 0.5f},   {1.1875f, 100, 9, 0, 0.5f},  // 9.5: wraps to frame 0
        {1.3125f, 10, 0, 1, 0.5f},   {1.3125f, 100, 0, 1, 0.5f},  // 10.5: the loop again
        {0.296875f, 100, 2, 3, 0.37f},                            // 2.375 in hundredths
        {0.296875f, 10, 2, 3, 0.3f},                              // and in tenths
        {0.0f, 10, 0, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "e = " << c.elapsed << ", R = " << c.resolution);
        const MdkFrameChoice choice = ChooseMdkFrames(c.elapsed, 8.0f, 10, c.resolution);
        EXPECT_EQ(choice.a, c.a);
        EXPECT_EQ(choice.b, c.b);
        EXPECT_NEAR(choice.t, c.t, 1e-6f);
    }
    // Times before the start fall back to frame 0.
    EXPECT_EQ(ChooseMdkFrames(-0.5f, 8.0f, 10, 10).a, 0);
    EXPECT_EQ(ChooseMdkFrames(-0.5f, 8.0f, 10, 10).b, 1);
    // No frames, or times beyond any count: nothing out of range.
    EXPECT_EQ(ChooseMdkFrames(1.0f, 8.0f, 0, 10).a, 0);
    // 8e30 frames lies far beyond the range of int, so the test holds the choice to 0..9 and
    // leaves open which frame it is.
    const MdkFrameChoice huge = ChooseMdkFrames(1e30f, 8.0f, 10, 100);
    EXPECT_GE(huge.a, 0);
    EXPECT_LT(huge.a, 10);
}

// A character in the working folder: model with A (3 vertices), a light and
// B (2 vertices); two key frames; its .shd.
struct CharacterFiles {
    // Both frames one after the other, five vertices per frame and still unscaled: vertex k of
    // frame f is at 5 * f + k.
    std::vector<CVector> frames;
    std::string shd;
};

// The .shd names its companions by path, so they are written under those same paths. The material
// goes into the model by name alone; a test that passes one has to write the picture itself.
CharacterFiles WriteCharacter(const WorkDir& dir, bool colours, const std::string& material = "") {
    const std::vector<std::array<float, 3>> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The lamp stands between the two triangle meshes, so B is objects[2], yet its vertices follow
    // directly after A's in the frames and colour files, as numbers 3 and 4. A also gets four
    // position keys, which let the load test see that keyframes stay off.
    const Bytes model = Main({Editor({SimpleObject("A", three, {{0, 1, 2}}, material),
                                      ObjectBlock("lamp", {Light(0, 0, 0)}),
                                      SimpleObject("B", {{0, 0, 0}, {0, 0, 1}}, {{0, 1, 1}})}),
                              Keyframer({Node(0xB002, {NodeName("A"),
                                                       PositionTrack({{0, 0, 0, 0}, {1, 5, 0, 0},
                                                                      {2, 6, 0, 0}, {3, 7, 0, 0}})})})});
    dir.Write("base/hero/hero.3ds", model);
    CharacterFiles files;
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < 5; ++k) {
            // The two frames differ in y alone, by a factor of two: vertex 4 is (0.05, 0.1, 0) in
            // frame 0 and (0.05, 0.2, 0) in frame 1.
            files.frames.emplace_back(0.01f * (k + 1), 0.02f * (k + 1) * (f + 1), 0.0f);
        }
    }
    // The frames file by hand: F, V, then the vertices.
    Bytes frames = Cat({U32(2), U32(5)});
    for (const CVector& v : files.frames) frames = Cat({frames, F32s({v.x, v.y, v.z})});
    dir.Write("base/hero/hero.frm", frames);
    if (colours) {
        std::vector<MeshColour> c;
        // Red carries the running vertex number, so a test can tell which entry reached which
        // vertex: 0.2 is A's vertex 2, and 0.4 is number 4, B's vertex 1.
        for (int k = 0; k < 5; ++k) c.push_back({0.1f * k, 0.5f, 1.0f});
        EXPECT_TRUE(WriteVertexColourFile("base/hero/hero.col", c));
    }
    ShdData shd;
    shd.framesPath = "base/hero/hero.frm";
    shd.folder = "hero/";
    shd.modelPath = "base/hero/hero.3ds";
    shd.colourPath = colours ? "base/hero/hero.col" : "";
    shd.fps = 8.0f;
    shd.scale = 100.0f;
    EXPECT_TRUE(WriteShdFile("base/hero/hero.shd", shd));
    files.shd = "base/hero/hero.shd";
    return files;
}

TEST(Mdk, LoadsTheShdAndEverythingItNames) {
    ASSERT_TRUE(EnsureGLTestContext());
    WorkDir dir("mdkload");
    MessageRecorder messages;
    WriteFlatJpeg("base/hero/skin.jpg", 4, 4, 200, 150, 100);
    const CharacterFiles files = WriteCharacter(dir, true, "skin.jpg");
    // The prefix is a global that the constructor empties, so it gets another value first to make
    // the change visible.
    TexturePrefix = " ";
    Mdk mdk(files.shd.c_str());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(TexturePrefix, "");  // emptied after the mesh loaded
    TexturePrefix = " ";
    EXPECT_EQ(mdk.fps, 8.0f);
    EXPECT_EQ(mdk.scale, 100.0f);
    EXPECT_EQ(mdk.frameCount, 2);
    EXPECT_EQ(mdk.vertexCount, 5);
    ASSERT_EQ(mdk.frames.size(), 10u);
    ExpectNear(mdk.frames[9], files.frames[9], 0.0f);
    ASSERT_EQ(mdk.mesh.materialCount, 1);
    // The model says just skin.jpg; the rest of the path comes from base/ and the folder entry of
    // the .shd, hero/.
    EXPECT_STREQ(mdk.mesh.materials[0].path, "base/hero/skin.jpg");
    EXPECT_NE(mdk.mesh.materials[0].texture, 0u);
    // Keyframes are off for characters.
    EXPECT_FALSE(mdk.mesh.keyframesEnabled);
    EXPECT_FALSE(mdk.mesh.animated);
    EXPECT_FLOAT_EQ(mdk.mesh.objects[0].colours[2].r, 0.2f);
    EXPECT_FLOAT_EQ(mdk.mesh.objects[2].colours[1].r, 0.4f);
}

TEST(Mdk, WithoutAColourFileEveryVertexStaysWhite) {
    WorkDir dir("mdkwhite");
    MessageRecorder messages;
    const CharacterFiles files = WriteCharacter(dir, false);
    Mdk mdk(files.shd.c_str());
    EXPECT_TRUE(messages.Messages().empty());
    for (const MeshObject& o : mdk.mesh.objects) {
        for (const MeshColour& c : o.colours) {
            EXPECT_EQ(c.r, 1.0f);
            EXPECT_EQ(c.g, 1.0f);
            EXPECT_EQ(c.b, 1.0f);
        }
    }
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frames and vertex-colour files longer than the character needs give the
// frames and colours it needs; the bytes after them are not read.
TEST(Mdk, LongerFramesAndColourFilesGiveWhatTheCharacterNeeds) {
    WorkDir dir("mdklong");
    MessageRecorder messages;
    const CharacterFiles files = WriteCharacter(dir, true);
    // Two whole vertices and three odd bytes follow the data while the header still says 2 frames
    // of 5, so the counts and not the file length must decide what is loaded.
    dir.Write("base/hero/hero.frm",
              Cat({ReadBytes("base/hero/hero.frm"), F32s({9, 9, 9, 9, 9, 9}), Bytes(3, 0xEE)}));
    // Two floats are less than one r, g, b colour, so this tail is not even a whole entry.
    dir.Write("base/hero/hero.col", Cat({ReadBytes("base/hero/hero.col"), F32s({0.25f, 0.25f})}));
    Mdk mdk(files.shd.c_str());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(mdk.frameCount, 2);
    EXPECT_EQ(mdk.vertexCount, 5);
    ASSERT_EQ(mdk.frames.size(), 10u);
    ExpectNear(mdk.frames[9], files.frames[9], 0.0f);
    EXPECT_FLOAT_EQ(mdk.mesh.objects[0].colours[2].r, 0.2f);
    EXPECT_FLOAT_EQ(mdk.mesh.objects[2].colours[1].r, 0.4f);
}

TEST(Mdk, MorphBlendsTwoFramesAcrossTheTriangleMeshesAndScales) {
    WorkDir dir("mdkmorph");
    MessageRecorder messages;
    const CharacterFiles files = WriteCharacter(dir, false);
    Mdk mdk(files.shd.c_str());
    // Moves the cursor off the first object, without which the check that Morph leaves it there
    // would prove nothing.
    mdk.mesh.NextObject();
    mdk.Morph(0, 0, 0.0f);
    // Frame 0 vertex 0 is (0.01, 0.02, 0): drawn at (1, 2, 0).
    ExpectNear(mdk.mesh.objects[0].vertices[0], CVector(1, 2, 0), 1e-5f);
    EXPECT_EQ(mdk.mesh.cursor, &mdk.mesh.objects[0]);
    mdk.Morph(0, 1, 0.5f);
    for (int k = 0; k < 5; ++k) {
        const CVector a = files.frames[static_cast<size_t>(k)];
        const CVector b = files.frames[static_cast<size_t>(5 + k)];
        // Compared below with tolerance 0, so Morph has to blend first and scale afterwards;
        // another order of the float operations may round differently. Vertex 0 comes out at (1,
        // 3, 0): y is halfway from 0.02 to 0.04, times 100.
        const CVector expected = (a + (b - a) * 0.5f) * 100.0f;
        // The blended vertices run on through the triangle meshes: 0 to 2 fill A, 3 and 4 fill B,
        // and the lamp takes none.
        const CVector& v = k < 3 ? mdk.mesh.objects[0].vertices[static_cast<size_t>(k)]
                                 : mdk.mesh.objects[2].vertices[static_cast<size_t>(k - 3)];
        ExpectNear(v, expected, 0.0f);
    }
    // Either index out of range makes the call a no-op, so the vertices must still hold the blend
    // made above.
    const CVector before = mdk.mesh.objects[0].vertices[1];
    mdk.Morph(0, 2, 0.5f);  // no frame 2: nothing changes
    mdk.Morph(-1, 0, 0.5f);
    ExpectNear(mdk.mesh.objects[0].vertices[1], before, 0.0f);
}

TEST(Mdk, DrawMorphsInTenthsAndDrawLitInHundredths) {
    ASSERT_TRUE(EnsureGLTestContext());
    WorkDir dir("mdkdraw");
    MessageRecorder messages;
    const CharacterFiles files = WriteCharacter(dir, true);
    Mdk mdk(files.shd.c_str());
    OrthoBox box(-20, 20, -15, 15, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SceneClock clock;
    clock.elapsed = 0.046875f;  // 0.375 frames: t = 0.3 in tenths, 0.37 in hundredths
    clock.duration = 10.0f;
    const CVector a = files.frames[1], b = files.frames[6];  // vertex 1 of object A
    for (int resolution : {10, 100}) {
        SCOPED_TRACE(resolution);
        glColor3f(1, 0, 0);
        const auto polygons = CapturePolygons([&] {
            if (resolution == 10) {
                mdk.Draw(1, 2, 3, 0, 0, 0, &clock);
            } else {
                mdk.DrawLit(1, 2, 3, 0, 0, 0, &clock);
            }
        });
        // One face of A and one of B; the lamp adds no polygon.
        ASSERT_EQ(polygons.size(), 2u);
        const float t = resolution == 10 ? 0.3f : 0.37f;
        // y runs from 0.04 to 0.08: t = 0.3 gives 5.2 after scaling and 7.2 after the offset, t =
        // 0.37 gives 5.48 and 7.48. That gap is far wider than the tolerance, so using the wrong
        // resolution shows.
        const CVector v = (a + (b - a) * t) * 100.0f + CVector(1, 2, 3);
        const FeedbackVertex& f = polygons[0][1];
        EXPECT_NEAR(box.X(f), v.x, 1e-3);
        EXPECT_NEAR(box.Y(f), v.y, 1e-3);
        EXPECT_NEAR(box.Z(f), v.z, 1e-3);
        if (resolution == 10) {  // the current colour tints the plain draw
            EXPECT_FLOAT_EQ(f.r, 1.0f);
            EXPECT_FLOAT_EQ(f.g, 0.0f);
        } else {  // vertex colours for the lit draw
            EXPECT_NEAR(f.r, 0.1f, 1e-3);
            EXPECT_NEAR(f.g, 0.5f, 1e-3);
        }
    }
    // Without a clock the time is 0: frame 0 as it is.
    mdk.Draw(0, 0, 0, 0, 0, 0, nullptr);
    ExpectNear(mdk.mesh.objects[0].vertices[1], files.frames[1] * 100.0f, 1e-5f);
}

TEST(Mdk, MissingModelLeavesAnEmptyCharacter) {
    ASSERT_TRUE(EnsureGLTestContext());
    WorkDir dir("mdknomodel");
    MessageRecorder messages;
    const CharacterFiles files = WriteCharacter(dir, false);
    // The .shd and the frames file stay in place. The five vertices per frame are not held against
    // a model that could not be loaded, unlike the mismatch in BrokenCharacterFilesEndTheRun,
    // which ends the run.
    std::filesystem::remove("base/hero/hero.3ds");
    Mdk mdk(files.shd.c_str());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(mdk.mesh.objectCount, 0);
    mdk.Draw(0, 0, 0, 0, 0, 0, nullptr);  // draws nothing
}

TEST(Mdk, LoadingAndFreeingLogToTheConsole) {
    ASSERT_TRUE(EnsureGLTestContext());
    platform::UseFixedFrameRate(30);
    FontPictureDir pictures;
    BuildFonts();
    CreateLoadingConsole();
    ASSERT_NE(g_console, nullptr);
    {
        WorkDir dir("mdkconsole");
        MessageRecorder messages;
        WriteFlatJpeg("base/hero/skin.jpg", 4, 4, 1, 2, 3);
        // The character lives in a scope of its own below, so its destructor has logged the
        // freeing lines before the console is read.
        const CharacterFiles files = WriteCharacter(dir, false, "skin.jpg");
        { Mdk mdk(files.shd.c_str()); }
        EXPECT_TRUE(messages.Messages().empty());
    }
    std::vector<std::string> lines;
    for (int i = 0; i < LoadingConsole::kLines; ++i) {
        if (g_console->Line(i)[0] != '\0') lines.emplace_back(g_console->Line(i));
    }
    const std::vector<std::string> expected = {
        "*** Loading Mdk base/hero/hero.shd", "- Loading Mesh base/hero/hero.3ds",
        "... base/hero/skin.jpg", "- Freeing Mesh", "... freeing mats (1)"};
    // Guards the end() - 5 below. Just the tail is compared, so lines logged earlier may stand
    // above it.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), expected);
    DestroyLoadingConsole();
    DeleteFonts();
    platform::UseFixedFrameRate(0);
}

// Each broken character ends the run with exit code 0 after its message.
class MdkFailures : public testing::Test {
protected:
    // In this style the child process starts the test program anew and runs the test again up to
    // its EXPECT_EXIT, so the files it needs have to be written before that point in the test
    // body.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MdkFailures, MissingShdEndsTheRun) {
    WorkDir dir("mdkmissing");
    MessageRecorder messages;
    EXPECT_EXIT(Mdk("base/none.shd"), testing::ExitedWithCode(0),
                "Zub Error \\(Mdk::constructor\\) : file unfound !");
}

TEST_F(MdkFailures, BrokenCharacterFilesEndTheRun) {
    WorkDir dir("mdkbroken");
    MessageRecorder messages;
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* message;
    };
    // The short .shd stops after the rate of 8, so the scale is missing. Two frames of five
    // vertices need 2 * 5 * 12 = 120 bytes after the 8-byte header, and 100 are there. The file
    // for another model is whole in itself, 1 * 4 * 12 = 48 bytes, and fails on its vertex count.
    const Case cases[] = {
        {"short shd",
         [&] { dir.WriteText("base/hero/hero.shd", "[MDK] base/hero/hero.frm hero/ base/hero/hero.3ds 0 8"); },
         "Mdk::constructor.*the scale"},
        {"no frames file", [] { std::filesystem::remove("base/hero/hero.frm"); },
         "base/hero/hero.frm : frames file unfound !"},
        {"frames cut short",
         [&] { dir.Write("base/hero/hero.frm", Cat({U32(2), U32(5), Bytes(100, 0)})); },
         "need 120 bytes, the file has 100"},
        {"no frames", [&] { dir.Write("base/hero/hero.frm", Cat({U32(0), U32(5)})); },
         "holds 0 frames of 5 vertices"},
        {"frames for another model",
         [&] { dir.Write("base/hero/hero.frm", Cat({U32(1), U32(4), Bytes(48, 0)})); },
         "its frames hold 4 vertices, base/hero/hero.3ds has 5"},
        {"no colour file", [] { std::filesystem::remove("base/hero/hero.col"); },
         "Mesh::LoadColors\\) : vertex-colour file unfound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the whole set afresh, which undoes the damage of the case before, removed files
        // included.
        const CharacterFiles files = WriteCharacter(dir, true);
        c.damage();
        EXPECT_EXIT(Mdk(files.shd.c_str()), testing::ExitedWithCode(0), c.message);
    }
}

}  // namespace
