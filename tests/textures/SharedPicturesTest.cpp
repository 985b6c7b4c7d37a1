// One texture per picture file: meshes and texture tables that load the same
// file get the same texture, with the same pixels; CPU copies only where a
// mesh keeps them; a changed or missing file is never served from before.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "support/GLTestContext.h"
#include "textures/SharedPictures.h"
#include "textures/TextureTable.h"

using namespace meshfix;

namespace {

const std::vector<std::array<float, 3>> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<std::array<uint16_t, 3>> kOneFace = {{0, 1, 2}};

// Level 0 of a texture as RGBA bytes.
std::vector<uint8_t> Level0(GLuint texture, int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

class SharedPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        ForgetSharedPictures();
    }
    void TearDown() override { ForgetSharedPictures(); }
};

}  // namespace

TEST_F(SharedPicturesTest, TheSamePictureOfTwoMeshesAndATableIsOneTexture) {
    WorkDir dir("shared");
    MessageRecorder messages;
    WriteFlatJpeg("base/trees/bark.jpg", 8, 8, 200, 100, 50);
    WriteFlatJpeg("base/trees/moss.jpg", 8, 8, 20, 160, 40);
    const Bytes oak = Main({Editor({SimpleObject("trunk", kTriangle, kOneFace, "trees/bark.jpg"),
                                    SimpleObject("moss", kTriangle, kOneFace, "trees/moss.jpg")})});
    const Bytes pine = Main({Editor({SimpleObject("trunk", kTriangle, kOneFace, "trees/bark.jpg")})});
    Mesh first, second;
    ASSERT_TRUE(first.Load(dir.Write("oak.3ds", oak).c_str()));
    ASSERT_TRUE(second.Load(dir.Write("pine.3ds", pine).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(first.materialCount, 2);
    ASSERT_EQ(second.materialCount, 1);
    const GLuint bark = first.materials[0].texture;
    EXPECT_NE(bark, 0u);
    EXPECT_EQ(second.materials[0].texture, bark) << "one texture for the one file";
    EXPECT_NE(first.materials[1].texture, bark);
    EXPECT_EQ(second.materials[0].width, 8);

    // A texture table slot of the same file takes it too, with the same
    // filters and pixels a table's own upload would have.
    TextureTable table(2);
    LoadTexture(table, "base/trees/bark.jpg", 1);
    EXPECT_EQ(table[1], bark);
    GLint minFilter = 0, magFilter = 0, envMode = 0;
    glBindTexture(GL_TEXTURE_2D, table[1]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(envMode, GL_MODULATE);
    ForgetSharedPictures();
    TextureTable alone(1);
    LoadTexture(alone, "base/trees/bark.jpg", 0);
    EXPECT_NE(alone[0], bark);
    EXPECT_EQ(Level0(alone[0], 8, 8), Level0(bark, 8, 8));
}

TEST_F(SharedPicturesTest, CutOutsAreSharedApartFromThePlainPicture) {
    WorkDir dir("cutout");
    MessageRecorder messages;
    WriteFlatJpeg("base/trees/leaf.jpg", 16, 16, 40, 160, 90);
    WriteFlatJpeg("base/trees/@eaf.jpg", 16, 16, 0, 0, 0);
    const Bytes bush = Main({Editor({SimpleObject("%%leaves", kTriangle, kOneFace, "trees/leaf.jpg")})});
    const Bytes plain = Main({Editor({SimpleObject("leaves", kTriangle, kOneFace, "trees/leaf.jpg")})});
    Mesh a, b, c;
    ASSERT_TRUE(a.Load(dir.Write("a.3ds", bush).c_str()));
    ASSERT_TRUE(b.Load(dir.Write("b.3ds", bush).c_str()));
    ASSERT_TRUE(c.Load(dir.Write("c.3ds", plain).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(a.materials[0].alphaBuilt);
    EXPECT_EQ(b.materials[0].texture, a.materials[0].texture);
    EXPECT_NE(c.materials[0].texture, a.materials[0].texture) << "the plain picture is its own texture";
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, b.materials[0].texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_TRUE(format == 4 || format == GL_RGBA) << format;
}

TEST_F(SharedPicturesTest, OnlyMeshesThatKeepCopiesHaveThem) {
    WorkDir dir("copies");
    MessageRecorder messages;
    WriteFlatJpeg("base/trees/bark.jpg", 8, 8, 200, 100, 50);
    WriteFlatJpeg("base/trees/leaf.jpg", 8, 8, 40, 160, 90);
    WriteFlatJpeg("base/trees/@eaf.jpg", 8, 8, 0, 0, 0);
    const Bytes tree = Main({Editor({SimpleObject("trunk", kTriangle, kOneFace, "trees/bark.jpg"),
                                     SimpleObject("%%leaves", kTriangle, kOneFace, "trees/leaf.jpg")})});
    const std::string path = dir.Write("tree.3ds", tree);
    // Loaded first without copies, then by a mesh that keeps them: the copies
    // come from the files, the textures from before.
    Mesh lean, keeping;
    ASSERT_TRUE(lean.Load(path.c_str()));
    keeping.keepPixelCopies = true;
    ASSERT_TRUE(keeping.Load(path.c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    for (int m = 0; m < 2; ++m) {
        EXPECT_TRUE(lean.materials[m].pixels.empty()) << m;
        EXPECT_EQ(lean.materials[m].width, 8) << m;
        EXPECT_EQ(keeping.materials[m].texture, lean.materials[m].texture) << m;
    }
    ASSERT_EQ(keeping.materials[0].pixels.size(), 8u * 8u * 3u);
    EXPECT_NEAR(keeping.materials[0].pixels[0], 200, 3);
    ASSERT_EQ(keeping.materials[1].pixels.size(), 8u * 8u);  // one alpha byte a pixel
    EXPECT_EQ(keeping.materials[1].pixels[0], 255);
}

TEST_F(SharedPicturesTest, AChangedOrMissingFileIsLoadedAnew) {
    WorkDir dir("changed");
    MessageRecorder messages;
    WriteFlatJpeg("base/rock.jpg", 8, 8, 200, 200, 200);
    TextureTable table(3);
    LoadTexture(table, "base/rock.jpg", 0);
    // The file is replaced by another picture (another size, so another
    // length, and a later time).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WriteFlatJpeg("base/rock.jpg", 16, 16, 10, 10, 10);
    LoadTexture(table, "base/rock.jpg", 1);
    EXPECT_NE(table[1], table[0]);
    const std::vector<uint8_t> dark = Level0(table[1], 16, 16);
    EXPECT_NEAR(dark[0], 10, 3);

    // A picture that failed is reported each time and never kept.
    LoadTexture(table, "base/none.jpg", 2);
    EXPECT_EQ(SharedPictureCount(), 1);
    WriteFlatJpeg("base/none.jpg", 8, 8, 0, 0, 250);
    LoadTexture(table, "base/none.jpg", 2);
    EXPECT_NEAR(Level0(table[2], 8, 8)[2], 250, 3);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0],
              std::make_pair(std::string("-=(Status)=-"), std::string("base/none.jpg")));
}
