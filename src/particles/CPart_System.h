// A particle system: a fixed pool of textured, coloured points emitted at a
// steady rate from an emitter the scene moves, living a fixed time, moving
// under a velocity and a constant acceleration and fading their colour,
// brightness and size over their life; drawn as camera-facing additive
// squares. Defined by a .pst file (see PstFile.h).
#pragma once

#include <cstdint>
#include <vector>

#include "math/CVector.h"
#include "textures/TextureTable.h"

struct SceneClock;

struct Particle {
    CVector spawnPosition;  // where it was born
    CVector position;       // where it is now
    CVector startColour;    // colour at birth
    CVector colour;         // colour now
    float startSize = 0.0f;
    float size = 0.0f;  // half-width of its square now
    bool alive = false;
    CVector velocity;      // initial velocity, units a second
    CVector acceleration;  // constant, units a second squared
    float birthTime = 0.0f;
    float alpha = 0.0f;  // brightness factor now
};

class CPart_System {
public:
    // Loads the definition. A file that cannot be opened is reported ("file
    // unfound !") and gives an inert system; so does a broken file, reported
    // with what is wrong. An inert system has capacity 0: it never emits and
    // draws nothing.
    explicit CPart_System(const char* path);
    // Frees the pool; aliveCount and capacity become 0.
    ~CPart_System();
    CPart_System(const CPart_System&) = delete;
    CPart_System& operator=(const CPart_System&) = delete;

    // Kept, not copied; the scene moves the pointed-to vectors between calls.
    // A null emitter or eye vector counts as (0, 0, 0).
    void SetAnchors(const CVector* emitterPoint, const CVector* eye, const CVector* angles);
    // The clock whose elapsed seconds drive the system; without one the time
    // is 0.
    void SetClock(const SceneClock* sceneClock);

    // Expires, emits and moves particles at the clock's current time. The
    // first call only records the start of emission.
    void Update();

    // Draws every alive particle as a camera-facing square, added to the
    // frame, seen from the bound eye position and angles (degrees about x,
    // then y, then z) on top of the current modelview, which it leaves as it
    // found it.
    void Draw();
    // The same squares in the current modelview.
    void DrawUntransformed();

    std::vector<Particle> particles;  // the pool, allocated once
    uint32_t capacity = 0;
    uint32_t aliveCount = 0;
    float emissionRate = 0.0f;  // particles a second; scenes change it freely
    float lifetime = 0.0f;
    float emissionStart = -1.0f;  // time of the first update, -1 before it
    uint32_t emittedTotal = 0;    // emitted since emissionStart
    float startSize = 0.0f;
    bool sizeChanges = false;
    float endSize = 0.0f;
    bool emitterSpread = false;
    float spreadRadius = 0.0f;
    bool moves = false;
    CVector velocitySpread;
    CVector velocity;
    CVector accelerationSpread;
    CVector acceleration;
    TextureTable texture{1};  // the sprite, slot 0
    CVector colour;
    CVector colourSpread;
    bool colourFades = false;
    CVector fadeColour;
    float startAlpha = 0.0f;
    float endAlpha = 0.0f;
    bool depthTested = false;
    const CVector* emitter = nullptr;
    const CVector* eyePosition = nullptr;
    const CVector* eyeAngles = nullptr;
    const SceneClock* clock = nullptr;

private:
    float Now() const;
    void Spawn(Particle& p, float now);
    void Move(Particle& p, float now) const;
    void DrawParticles();
};
