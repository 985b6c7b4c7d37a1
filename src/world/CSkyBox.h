// The sky around a terrain world: a textured dome, two cloud layers drifting
// on a second mesh, and the sun drawn as a sprite. It also carries the sun's
// elevation (which drives the terrain's sun shadow and the lens flare) and
// the six sprite textures of the sun, its glow and the flare rings.
#pragma once

#include "math/CVector.h"
#include "meshes/Mesh.h"
#include "textures/TextureTable.h"

struct WorldFile;

// Sprite slots of the sky box.
constexpr int kSpriteSun = 0;
constexpr int kSpriteGlow = 5;
constexpr int kSpriteSlots = 6;

class CSkyBox {
public:
    // Reads the sky part at the start of a ".map" token stream (a label, the
    // cloud and dome pictures, a label, six sprite pictures) and loads
    // "base/meshes/sky.3ds" and "base/meshes/cloud.3ds". A stream that ends
    // early or holds an over-long path ends the run after its message.
    explicit CSkyBox(WorldFile& mapFile);
    ~CSkyBox();
    CSkyBox(const CSkyBox&) = delete;
    CSkyBox& operator=(const CSkyBox&) = delete;

    // Where the sky shows. Everywhere: over the whole frame, depth testing
    // off, as the first thing of a frame. BehindDrawn: only where the depth
    // buffer still holds the clear value, so that drawn after the opaque
    // ground it gives the same picture as drawn first, while the renderer
    // skips shading what the ground covers.
    enum class Cover { Everywhere, BehindDrawn };

    // Dome, clouds and sun around the origin of the current modelview (the
    // caller has moved it to the eye). Depth testing is on again afterwards,
    // with the depth function, range and write mask as they were.
    void Draw(Cover cover = Cover::Everywhere);
    // The turns Draw leaves on the modelview: the dome's 45 degrees about y
    // and back, which in floats is not quite where it started.
    static void TurnAsDrawn();
    // Sets sunPosition from sunAngle (every Draw does it too).
    void PlaceSun();
    // The dome with colour b and alpha 1 - b over what lies behind it.
    void DrawDome(GLuint texture, float brightness);
    // One additive cloud layer, its texture at half scale shifted by `offset`
    // along both axes.
    void DrawClouds(float brightness, float offset);
    // The sun sprite, 100 units from the eye at sunAngle above the +x horizon,
    // over the sky drawn before it.
    void DrawSun(Cover cover);

    TextureTable cloudTexture{1};
    TextureTable domeTexture{1};
    Mesh skyMesh;
    Mesh cloudMesh;
    bool sunShadowEachFrame = false;
    float sunAngle = 0.0f;  // radians above the horizon
    CVector sunPosition;    // offset of the sun from the eye, set by every draw
    float worldTint[3] = {1.0f, 1.0f, 1.0f};
    TextureTable spriteTextures{kSpriteSlots};

private:
    // The object each layer draws: where loading left its mesh's cursor.
    const MeshObject* skyObject_ = nullptr;
    const MeshObject* cloudObject_ = nullptr;
};

// One camera-facing square of half-width `size` centred at (x, y, z), drawn
// additively without depth test in the current colour with the texture of
// the given slot. Depth testing is on and blending off afterwards.
void DrawSprite(const TextureTable& textures, int slot, float x, float y, float z, float size);
// The same square under the depth test as it stands. Blending is off
// afterwards.
void DrawSpriteQuad(const TextureTable& textures, int slot, float x, float y, float z, float size);
