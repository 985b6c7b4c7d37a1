/*
 * Loads the sky's pictures and meshes, named partly by the start of a world file's token stream,
 * and draws them with fixed-function OpenGL. The constructor takes the tokens in file order and
 * fills the texture tables; Draw then lays the dome, two cloud layers and the sun over one
 * another. These layers share the current colour and the blend and depth state, so their order and
 * what each leaves behind matter. The sprite functions at the end stand outside the class and take
 * their texture table as an argument.
 */
#include "world/CSkyBox.h"

#include <cmath>

#include "display/LoadingConsole.h"
#include "platform/Time.h"
#include "world/WorldTokens.h"

namespace {

constexpr const char* kWhere = "CSkyBox::constructor";

// Milliseconds of system time times `rate`, wrapped into one texture period.
// Texture coordinates repeat every whole unit, so dropping whole units shows
// the same picture while keeping the float precise however long the system
// has been up.
float ScrollOffset(double rate) {
    // At a rate of 0.00004 the pattern repeats every 25 seconds: 30000 ms gives 1.2, and 0.2 is
    // returned.
    const double offset = platform::TickCount() * rate;
    return static_cast<float>(offset - std::floor(offset));
}

}  // namespace

CSkyBox::CSkyBox(WorldFile& mapFile) {
    ConsoleLog("- Loading CSkyBox");
    world::ReadLabel(mapFile, kWhere, "the sky label");
    const std::string cloud = world::ReadPath(mapFile, kWhere, "the cloud picture");
    LoadTexture(cloudTexture, cloud.c_str(), 0);
    const std::string dome = world::ReadPath(mapFile, kWhere, "the dome picture");
    LoadTexture(domeTexture, dome.c_str(), 0);
    world::ReadLabel(mapFile, kWhere, "the sprite label");
    // The position in the file fixes the slot, so the first picture lands in kSpriteSun and the
    // sixth in kSpriteGlow.
    for (int slot = 0; slot < kSpriteSlots; ++slot) {
        const std::string sprite = world::ReadPath(mapFile, kWhere, "a sprite picture");
        LoadTexture(spriteTextures, sprite.c_str(), slot);
    }
    skyMesh.Load("base/meshes/sky.3ds");
    skyObject_ = skyMesh.cursor;
    cloudMesh.Load("base/meshes/cloud.3ds");
    cloudObject_ = cloudMesh.cursor;
}

CSkyBox::~CSkyBox() { ConsoleLog("- Freeing CSkyBox"); }

void CSkyBox::Draw(Cover cover) {
    GLint depthFunc = GL_LESS;
    GLfloat depthRange[2] = {0.0f, 1.0f};
    GLboolean depthWrites = GL_TRUE;
    if (cover == Cover::BehindDrawn) {
        // Every sky fragment lies at the far end of the depth range and
        // passes only where nothing has been drawn since the clear.
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glGetFloatv(GL_DEPTH_RANGE, depthRange);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_EQUAL);
        glDepthRange(1.0, 1.0);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Only the dome is turned; the opposite turn follows before the clouds and the sun are drawn.
    glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
    DrawDome(domeTexture[0], 1.0f);
    glRotatef(-45.0f, 0.0f, 1.0f, 0.0f);
    DrawClouds(0.8f, ScrollOffset(0.00004));
    DrawClouds(0.7f, ScrollOffset(0.00007));
    DrawSun(cover);
    if (cover == Cover::BehindDrawn) {
        glDepthFunc(static_cast<GLenum>(depthFunc));
        glDepthRange(depthRange[0], depthRange[1]);
        glDepthMask(depthWrites);
    }
    glEnable(GL_DEPTH_TEST);
}

void CSkyBox::TurnAsDrawn() {
    // The same calls in the same order as in Draw, to reproduce its rounding; a change to one pair
    // has to be made to the other.
    glRotatef(45.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(-45.0f, 0.0f, 1.0f, 0.0f);
}

void CSkyBox::PlaceSun() {
    // A circle of radius 100 in the x-y plane: angle 0 gives (100, 0, 0), a quarter turn (0, 100,
    // 0) up to rounding.
    sunPosition = CVector(std::cos(sunAngle) * 100.0f, std::sin(sunAngle) * 100.0f, 0.0f);
}

namespace {

// Every face of one object, each corner with texture coordinate
// (offset + scale * u, offset + scale * v).
void DrawObjectFaces(const MeshObject* object, float scale, float offset) {
    if (!object || object->type != kMeshObjectTriangles) return;
    const CVector* v = object->vertices.data();
    const MeshTexCoord* uv = object->texCoords.data();
    glBegin(GL_TRIANGLES);
    for (const MeshFace& f : object->faces) {
        for (uint16_t k : {f.a, f.b, f.c}) {
            // With scale 0.5 and offset 0.2, u = 1 becomes 0.7. The offset is not scaled, so its
            // wrap from 1 to 0 shifts the picture by one whole texture and does not show.
            glTexCoord2f(offset + uv[k].u * scale, offset + uv[k].v * scale);
            glVertex3f(v[k].x, v[k].y, v[k].z);
        }
    }
    glEnd();
}

}  // namespace

void CSkyBox::DrawDome(GLuint texture, float brightness) {
    worldTint[0] = worldTint[1] = worldTint[2] = 1.0f;
    // At full brightness the frame behind counts with weight 1 - b = 0: the
    // blend would only cost the renderer a read of every covered pixel.
    if (brightness != 1.0f) glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    // Brightness 0.75 gives colour 0.75 and alpha 0.25, and GL_SRC_ALPHA weights the frame behind
    // by the fragment's alpha.
    glColor4f(brightness, brightness, brightness, 1.0f - brightness);
    glBindTexture(GL_TEXTURE_2D, texture);
    DrawObjectFaces(skyObject_, 1.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glDisable(GL_BLEND);
}

void CSkyBox::DrawClouds(float brightness, float offset) {
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    glColor4f(brightness, brightness, brightness, 0.0f);
    glBindTexture(GL_TEXTURE_2D, cloudTexture[0]);
    DrawObjectFaces(cloudObject_, 0.5f, offset);
    glDisable(GL_BLEND);
}

void CSkyBox::DrawSun(Cover cover) {
    PlaceSun();
    // The cloud layers leave a grey as the current colour, which would dim the sun.
    glColor3f(1.0f, 1.0f, 1.0f);
    // DrawSprite switches the depth test off, which here would paint the sun over ground already
    // drawn.
    if (cover == Cover::BehindDrawn) {
        DrawSpriteQuad(spriteTextures, kSpriteSun, sunPosition.x, sunPosition.y, sunPosition.z, 2.5f);
    } else {
        DrawSprite(spriteTextures, kSpriteSun, sunPosition.x, sunPosition.y, sunPosition.z, 2.5f);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
}

void DrawSprite(const TextureTable& textures, int slot, float x, float y, float z, float size) {
    glDisable(GL_DEPTH_TEST);
    DrawSpriteQuad(textures, slot, x, y, z, size);
    glEnable(GL_DEPTH_TEST);
}

void DrawSpriteQuad(const TextureTable& textures, int slot, float x, float y, float z, float size) {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // OpenGL stores the matrix by columns, so these elements are its first two rows: the eye's
    // right and up axes in model space.
    const CVector right = CVector(m[0], m[4], m[8]) * size;
    const CVector up = CVector(m[1], m[5], m[9]) * size;
    const CVector p(x, y, z);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, slot >= 0 && slot < textures.Size() ? textures[slot] : 0);
    const CVector a = p - up - right;
    const CVector b = p + up - right;
    const CVector c = p + up + right;
    const CVector d = p - up + right;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(a.x, a.y, a.z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(b.x, b.y, b.z);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(c.x, c.y, c.z);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(d.x, d.y, d.z);
    glEnd();
    glDisable(GL_BLEND);
}
