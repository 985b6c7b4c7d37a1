#include "particles/CPart_System.h"

#include <climits>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "display/SceneClock.h"
#include "math/Random.h"
#include "particles/PstFile.h"
#include "platform/GL.h"

namespace {

constexpr const char* kWhere = "CPart_System::constructor";

// Float to int, truncating toward zero; values beyond the int range stop at
// its ends (a random range that wide is the whole generator range anyway).
int Truncate(float v) {
    if (v >= 2147483647.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}

// A random integer below n: Rand() % n, in 0..|n|-1 for either sign of n. A
// spread too small to make a range (n = 0) gives 0, but its draw is still
// taken: every spread that is not exactly 0 uses one draw, whatever its size,
// so the rest of the sequence does not shift with the rounding of a spread.
int RandBelow(int n) {
    const int value = Rand();
    return n == 0 ? 0 : value % n;
}

// s - R(int(s * 200)) / 100 + base: a 0.01 grid on (base - s, base + s].
float Spread(float base, float s) {
    return s - static_cast<float>(RandBelow(Truncate(s * 200.0f))) / 100.0f + base;
}

CVector Or(const CVector* v) { return v ? *v : CVector(); }

}  // namespace

CPart_System::CPart_System(const char* path) {
    PstDefinition d;
    const PstReadResult read = ReadPstFile(path, d);
    if (read.status == PstReadResult::kUnfound) {
        ReportError(kWhere, "file unfound !");
        return;
    }
    ConsoleLog("... Loading CPart_System %s", path);
    if (read.status == PstReadResult::kBroken) {
        ReportError(kWhere, read.problem.c_str());
        return;
    }
    if (!read.problem.empty()) ReportError(kWhere, read.problem.c_str());

    capacity = static_cast<uint32_t>(d.capacity);
    particles.assign(capacity, Particle());
    emissionRate = d.emissionRate;
    lifetime = d.lifetime;
    startSize = d.startSize;
    sizeChanges = d.sizeChanges;
    endSize = d.endSize;
    emitterSpread = d.emitterSpread;
    spreadRadius = d.spreadRadius;
    moves = d.moves;
    velocitySpread = d.velocitySpread;
    velocity = d.velocity;
    accelerationSpread = d.accelerationSpread;
    acceleration = d.acceleration;
    LoadTexture(texture, d.texture.c_str(), 0);
    colour = d.colour;
    colourSpread = d.colourSpread;
    colourFades = d.colourFades;
    fadeColour = d.fadeColour;
    startAlpha = d.startAlpha;
    endAlpha = d.endAlpha;
    depthTested = d.depthTested;
}

CPart_System::~CPart_System() {
    particles.clear();
    particles.shrink_to_fit();
    aliveCount = 0;
    capacity = 0;
}

void CPart_System::SetAnchors(const CVector* emitterPoint, const CVector* eye,
                              const CVector* angles) {
    emitter = emitterPoint;
    eyePosition = eye;
    eyeAngles = angles;
}

void CPart_System::SetClock(const SceneClock* sceneClock) { clock = sceneClock; }

float CPart_System::Now() const { return clock ? clock->elapsed : 0.0f; }

void CPart_System::Update() {
    const float now = Now();
    if (emissionStart == -1.0f) {
        emissionStart = now;
        return;
    }

    for (Particle& p : particles) {
        if (p.alive && p.birthTime + lifetime <= now) {
            p.alive = false;
            --aliveCount;
        }
    }

    // The particles owed since the start; attempts on a full pool are not
    // counted, so a backlog comes out as soon as slots free up. Nothing frees
    // a slot while emitting, so the attempts beyond a full pool are dropped
    // at once, and the free-slot scan never has to look back.
    const float owed = (now - emissionStart) * emissionRate - static_cast<float>(emittedTotal);
    uint32_t attempts = 0;
    if (owed >= 1.0f)
        attempts = owed >= static_cast<float>(capacity) ? capacity : static_cast<uint32_t>(owed);
    size_t slot = 0;
    for (uint32_t i = 0; i < attempts && aliveCount < capacity; ++i) {
        while (particles[slot].alive) ++slot;
        Spawn(particles[slot], now);
        ++slot;
    }

    for (Particle& p : particles)
        if (p.alive) Move(p, now);
}

void CPart_System::Spawn(Particle& p, float now) {
    // The random draws, in order: three for the scatter, then one for each
    // colour, velocity and acceleration spread that is not 0.
    const CVector origin = Or(emitter);
    if (emitterSpread) {
        const int range = Truncate(spreadRadius * 200.0f);
        p.spawnPosition.x = origin.x + static_cast<float>(RandBelow(range)) / 100.0f - spreadRadius;
        p.spawnPosition.y = origin.y + static_cast<float>(RandBelow(range)) / 100.0f - spreadRadius;
        p.spawnPosition.z = origin.z + static_cast<float>(RandBelow(range)) / 100.0f - spreadRadius;
    } else {
        p.spawnPosition = origin;
    }
    p.position = p.spawnPosition;

    p.startColour = colour;
    if (colourSpread.x != 0.0f) p.startColour.x = Spread(p.startColour.x, colourSpread.x);
    if (colourSpread.y != 0.0f) p.startColour.y = Spread(p.startColour.y, colourSpread.y);
    if (colourSpread.z != 0.0f) p.startColour.z = Spread(p.startColour.z, colourSpread.z);
    p.colour = p.startColour;
    p.alive = true;

    if (moves) {
        p.velocity = velocity;
        if (velocitySpread.x != 0.0f) p.velocity.x = Spread(p.velocity.x, velocitySpread.x);
        if (velocitySpread.y != 0.0f) p.velocity.y = Spread(p.velocity.y, velocitySpread.y);
        if (velocitySpread.z != 0.0f) p.velocity.z = Spread(p.velocity.z, velocitySpread.z);
        p.acceleration = acceleration;
        // A negative spread s gives a one-sided range below the base, twice
        // as wide: (base - 2|s|, base].
        float* a[3] = {&p.acceleration.x, &p.acceleration.y, &p.acceleration.z};
        const float s[3] = {accelerationSpread.x, accelerationSpread.y, accelerationSpread.z};
        for (int c = 0; c < 3; ++c) {
            if (s[c] > 0.0f)
                *a[c] = Spread(*a[c], s[c]);
            else if (s[c] < 0.0f)
                *a[c] = *a[c] - static_cast<float>(RandBelow(Truncate(-s[c] * 200.0f))) / 100.0f;
        }
    }

    p.birthTime = now;
    p.startSize = startSize;
    p.size = startSize;
    p.alpha = startAlpha;
    ++aliveCount;
    ++emittedTotal;
}

void CPart_System::Move(Particle& p, float now) const {
    const float age = now - p.birthTime;
    // A life of no length is over as soon as it begins.
    const float t = lifetime != 0.0f ? age / lifetime : 1.0f;
    if (colourFades) p.colour = p.startColour + (fadeColour - p.startColour) * t;
    if (endAlpha != startAlpha) p.alpha = (endAlpha - startAlpha) * t + startAlpha;
    if (sizeChanges) p.size = (endSize - p.startSize) * t + p.startSize;
    if (moves) {
        const CVector& a = p.acceleration;
        if (a.x == 0.0f && a.y == 0.0f && a.z == 0.0f)
            p.position = p.spawnPosition + p.velocity * age;
        else
            p.position = p.spawnPosition + p.velocity * age + a * (age * age) / 2.0f;
    }
}

void CPart_System::Draw() {
    const CVector eye = Or(eyePosition);
    const CVector angles = Or(eyeAngles);
    glPushMatrix();
    glRotatef(angles.x, 1.0f, 0.0f, 0.0f);
    glRotatef(angles.y, 0.0f, 1.0f, 0.0f);
    glRotatef(angles.z, 0.0f, 0.0f, 1.0f);
    glTranslatef(-eye.x, -eye.y, -eye.z);
    DrawParticles();
    // Restored from the stack rather than by the inverse turns, so the
    // caller's matrix comes back bit for bit.
    glPopMatrix();
    glDepthMask(GL_TRUE);
}

void CPart_System::DrawUntransformed() {
    DrawParticles();
    glDepthMask(GL_TRUE);
}

void CPart_System::DrawParticles() {
    // The viewer's right and up axes in world space: the first two rows of
    // the modelview's rotation.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const CVector right(m[0], m[4], m[8]);
    const CVector up(m[1], m[5], m[9]);

    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    if (depthTested) {
        // Hidden by the scenery, but not by each other.
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture[0]);
    glBegin(GL_QUADS);
    for (const Particle& p : particles) {
        if (!p.alive) continue;
        const CVector r = right * p.size;
        const CVector u = up * p.size;
        const CVector& c = p.colour;
        glColor3f(c.x * p.alpha, c.y * p.alpha, c.z * p.alpha);
        const CVector corners[4] = {p.position - u - r, p.position + u - r, p.position + u + r,
                                    p.position - u + r};
        const GLfloat st[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            glTexCoord2f(st[i][0], st[i][1]);
            glVertex3f(corners[i].x, corners[i].y, corners[i].z);
        }
    }
    glEnd();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
