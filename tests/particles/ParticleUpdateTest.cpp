// Emission, expiry, spawning with its random draws, and motion of a particle
// system driven by a hand-set scene clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "display/SceneClock.h"
#include "math/Random.h"
#include "particles/CPart_System.h"
#include "particles/ParticleFixtures.h"
#include "support/GLTestContext.h"

namespace {

using partfix::MakeSystem;
using partfix::PlainDefinition;
using partfix::WhiteSprite;

// gtest builds a new fixture for each test, so clock, emitter and directory start fresh. Systems
// from Load hold the addresses of clock_ and emitter_ and must not outlive the fixture; the tests
// keep them in locals.
class ParticleUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        sprite_ = WhiteSprite(dir_);
    }

    // Loads the definition and binds the test's clock and emitter.
    std::unique_ptr<CPart_System> Load(const PstDefinition& d) {
        auto system = MakeSystem(dir_, d);
        // A null system is handed back unbound, so the caller's ASSERT_TRUE reports it instead of
        // a crash here.
        if (system) {
            system->SetClock(&clock_);
            // Bound by address: assigning emitter_ later moves the birth place of particles still
            // to come.
            system->SetAnchors(&emitter_, nullptr, nullptr);
        }
        return system;
    }

    // t is the absolute scene time, not a step. Repeating the same t updates with no time passed.
    void At(CPart_System& system, float t) {
        clock_.elapsed = t;
        system.Update();
    }

    // Counts the alive flags themselves, to be compared with aliveCount, so a slot freed without
    // lowering the counter shows up.
    static int AliveInPool(const CPart_System& system) {
        return static_cast<int>(std::count_if(system.particles.begin(), system.particles.end(),
                                              [](const Particle& p) { return p.alive; }));
    }

    partfix::TempDir dir_;
    std::string sprite_;
    SceneClock clock_;
    CVector emitter_{1.0f, 2.0f, 3.0f};
};

// -1 marks a system not yet started. The first update stores the clock as the start and emits
// nothing; at 6 s the system then owes (6 - 5) * 10 = 10 particles, where counting from zero would
// give 60.
TEST_F(ParticleUpdate, FirstUpdateOnlyRecordsTheStart) {
    auto system = Load(PlainDefinition(sprite_));
    ASSERT_TRUE(system);
    EXPECT_EQ(system->emissionStart, -1.0f);
    At(*system, 5.0f);
    EXPECT_EQ(system->emissionStart, 5.0f);
    EXPECT_EQ(system->aliveCount, 0u);
    At(*system, 5.0f);
    EXPECT_EQ(system->aliveCount, 0u);
    // Later updates measure from that start, not from the clock's zero.
    At(*system, 6.0f);
    EXPECT_EQ(system->aliveCount, 10u);
    EXPECT_EQ(system->emissionStart, 5.0f);
}

TEST_F(ParticleUpdate, OneSecondAtTenASecondEmitsTenTogether) {
    auto system = Load(PlainDefinition(sprite_));
    ASSERT_TRUE(system);
    At(*system, 0.0f);
    At(*system, 1.0f);
    EXPECT_EQ(system->aliveCount, 10u);
    EXPECT_EQ(system->emittedTotal, 10u);
    // The ten carry the time of the update that emitted them, not times spread over the second,
    // and they fill the lowest slots.
    for (uint32_t i = 0; i < system->capacity; ++i) {
        const Particle& p = system->particles[i];
        EXPECT_EQ(p.alive, i < 10) << i;
        if (!p.alive) continue;
        EXPECT_EQ(p.birthTime, 1.0f) << i;
        EXPECT_EQ(p.position.x, 1.0f) << i;
        EXPECT_EQ(p.position.y, 2.0f) << i;
        EXPECT_EQ(p.position.z, 3.0f) << i;
    }
}

// Capacity 5, 10 a second, life 1: attempts on a full pool are owed, not
// lost, and come out as soon as slots free up.
TEST_F(ParticleUpdate, BacklogOfAFullPool) {
    PstDefinition d = PlainDefinition(sprite_);
    d.capacity = 5;
    auto system = Load(d);
    ASSERT_TRUE(system);
    struct Step {
        float time;
        uint32_t alive;
        uint32_t emitted;
        float newestBirth;  // of slot 0
    };
    // The number owed is elapsed time times rate, less emittedTotal. At 1 s that is 10 with room
    // for 5. At 2 s it is 20 - 5 = 15, and since expiry runs before emission, five new particles
    // fit into the slots freed in the same update.
    const Step steps[] = {
        {0.0f, 0, 0, 0.0f},  {1.0f, 5, 5, 1.0f},   {1.5f, 5, 5, 1.0f},
        {2.0f, 5, 10, 2.0f},  // the first five expire: 1 + 1 is not later than 2
        {2.5f, 5, 10, 2.0f}, {3.0f, 5, 15, 3.0f}, {3.2f, 5, 15, 3.0f},
    };
    for (const Step& s : steps) {
        At(*system, s.time);
        EXPECT_EQ(system->aliveCount, s.alive) << "t = " << s.time;
        EXPECT_EQ(AliveInPool(*system), static_cast<int>(s.alive)) << "t = " << s.time;
        EXPECT_EQ(system->emittedTotal, s.emitted) << "t = " << s.time;
        if (s.alive) {
            EXPECT_EQ(system->particles[0].birthTime, s.newestBirth) << "t = " << s.time;
        }
    }
}

// Births at 1, 2 and 3 s fill slots 0, 1 and 2. Slot 0 is free from 3.5 s on, but 3.5 less the 3
// emitted is not yet a whole particle, so it waits until 4 s.
TEST_F(ParticleUpdate, ExpiryFreesTheLowestSlotsFirst) {
    PstDefinition d = PlainDefinition(sprite_);
    d.capacity = 3;
    d.emissionRate = 1.0f;
    d.lifetime = 2.5f;
    auto system = Load(d);
    ASSERT_TRUE(system);
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f}) At(*system, t);
    EXPECT_EQ(system->aliveCount, 3u);
    At(*system, 3.4f);
    EXPECT_EQ(system->aliveCount, 3u) << "1 + 2.5 is later than 3.4";
    At(*system, 3.5f);
    EXPECT_EQ(system->aliveCount, 2u) << "1 + 2.5 is not later than 3.5";
    EXPECT_FALSE(system->particles[0].alive);
    At(*system, 4.0f);
    EXPECT_EQ(system->aliveCount, 3u);
    EXPECT_EQ(system->particles[0].birthTime, 4.0f);
    EXPECT_EQ(system->particles[1].birthTime, 2.0f);
    EXPECT_EQ(system->particles[2].birthTime, 3.0f);
    // The three have expired and 100 - 4 = 96 are owed, but three slots take three: 4 + 3 = 7 in
    // total.
    At(*system, 100.0f);
    EXPECT_EQ(system->emittedTotal, 7u) << "a burst is capped by the pool";
    EXPECT_EQ(system->aliveCount, 3u);
    EXPECT_EQ(AliveInPool(*system), 3);
}

// The current rate applies to the whole time since the start, not to the last step. At rate 0 the
// target is 0, below the 10 already emitted, so nothing comes out. Back at 10 a second the target
// at 3 s is 30, and the 20 lacking are born together.
TEST_F(ParticleUpdate, RateZeroStopsAtOnceAndTheDeficitComesInOneBurst) {
    PstDefinition d = PlainDefinition(sprite_);
    d.lifetime = 100.0f;
    auto system = Load(d);
    ASSERT_TRUE(system);
    At(*system, 0.0f);
    At(*system, 1.0f);
    ASSERT_EQ(system->aliveCount, 10u);
    system->emissionRate = 0.0f;
    At(*system, 2.0f);
    At(*system, 3.0f);
    EXPECT_EQ(system->aliveCount, 10u);
    system->emissionRate = 10.0f;
    At(*system, 3.0f);
    EXPECT_EQ(system->aliveCount, 30u);
    EXPECT_EQ(system->emittedTotal, 30u);
    for (int i = 10; i < 30; ++i) EXPECT_EQ(system->particles[i].birthTime, 3.0f) << i;
}

TEST_F(ParticleUpdate, WithoutAClockTimeStandsAtZero) {
    // Load would bind the clock, so MakeSystem is used directly. Both updates see time 0: the
    // first stores it as the start, the second owes nothing.
    auto system = MakeSystem(dir_, PlainDefinition(sprite_));
    ASSERT_TRUE(system);
    system->Update();
    system->Update();
    EXPECT_EQ(system->emissionStart, 0.0f);
    EXPECT_EQ(system->aliveCount, 0u);
}

TEST_F(ParticleUpdate, WithoutAnEmitterParticlesAreBornAtTheOrigin) {
    auto system = MakeSystem(dir_, PlainDefinition(sprite_));
    ASSERT_TRUE(system);
    system->SetClock(&clock_);
    At(*system, 0.0f);
    At(*system, 0.1f);
    ASSERT_EQ(system->aliveCount, 1u);
    EXPECT_EQ(system->particles[0].position.x, 0.0f);
    EXPECT_EQ(system->particles[0].position.y, 0.0f);
    EXPECT_EQ(system->particles[0].position.z, 0.0f);
}

// Every draw below is worked out by hand from the generator's sequence after
// seed 1: 41 18467 6334 26500 19169 15724 11478 29358 | 26962 24464 5705
// 28145 23281 16827 9961 491 | 2995 ...
TEST_F(ParticleUpdate, RandomDrawsComeInTheirFixedOrder) {
    // A non-zero spread component takes one draw, a zero one takes none. A particle here needs 3
    // draws for position, 2 for colour, 1 for velocity and 2 for acceleration, so the second
    // particle starts at the ninth number. Switching a component to or from 0 shifts the draws
    // after it.
    PstDefinition d = PlainDefinition(sprite_);
    d.emissionRate = 2.0f;
    d.emitterSpread = true;
    d.spreadRadius = 1.0f;                            // below 200
    d.colour = CVector(0.5f, 0.5f, 0.5f);
    d.colourSpread = CVector(0.25f, 0.0f, 0.5f);      // below 50, none, below 100
    d.moves = true;
    d.velocity = CVector(1.0f, 2.0f, 3.0f);
    d.velocitySpread = CVector(0.0f, 2.0f, 0.0f);     // below 400
    d.acceleration = CVector(0.0f, -10.0f, 4.0f);
    d.accelerationSpread = CVector(-1.0f, 0.0f, 0.5f);  // below 200 one-sided, below 100
    emitter_ = CVector(10.0f, 20.0f, 30.0f);
    auto system = Load(d);
    ASSERT_TRUE(system);
    At(*system, 0.0f);
    // Seeded right before the update that spawns, so the first number belongs to the first
    // particle's x.
    SeedRand(1);
    At(*system, 1.0f);
    ASSERT_EQ(system->aliveCount, 2u);

    struct Expected {
        CVector position, colour, velocity, acceleration;
    };
    // A range is the size of the spread times 200, and a draw counts in hundredths. Position is
    // emitter + draw - radius, while colour and velocity are spread - draw + base, so a larger
    // draw lowers them. Acceleration with a negative spread drops the spread term: -1 with draw 78
    // gives 0 - 0.78.
    const Expected expected[] = {
        // 41 % 200, 18467 % 200, 6334 % 200 = 41, 67, 134; 26500 % 50 = 0;
        // 19169 % 100 = 69; 15724 % 400 = 124; 11478 % 200 = 78; 29358 % 100 = 58.
        {CVector(10 + 0.41f - 1, 20 + 0.67f - 1, 30 + 1.34f - 1),
         CVector(0.25f - 0.0f + 0.5f, 0.5f, 0.5f - 0.69f + 0.5f),
         CVector(1.0f, 2.0f - 1.24f + 2.0f, 3.0f),
         CVector(0.0f - 0.78f, -10.0f, 0.5f - 0.58f + 4.0f)},
        // 162, 64, 105; 28145 % 50 = 45; 81; 16827 % 400 = 27; 161; 491 % 100 = 91.
        {CVector(10 + 1.62f - 1, 20 + 0.64f - 1, 30 + 1.05f - 1),
         CVector(0.25f - 0.45f + 0.5f, 0.5f, 0.5f - 0.81f + 0.5f),
         CVector(1.0f, 2.0f - 0.27f + 2.0f, 3.0f),
         CVector(0.0f - 1.61f, -10.0f, 0.5f - 0.91f + 4.0f)},
    };
    auto near = [](const CVector& got, const CVector& want, const std::string& what) {
        EXPECT_NEAR(got.x, want.x, 1e-5) << what;
        EXPECT_NEAR(got.y, want.y, 1e-5) << what;
        EXPECT_NEAR(got.z, want.z, 1e-5) << what;
    };
    for (int i = 0; i < 2; ++i) {
        const Particle& p = system->particles[i];
        const std::string n = "particle " + std::to_string(i);
        near(p.spawnPosition, expected[i].position, n + " spawn position");
        near(p.position, expected[i].position, n + " position at age 0");
        near(p.startColour, expected[i].colour, n + " start colour");
        near(p.colour, expected[i].colour, n + " colour");
        near(p.velocity, expected[i].velocity, n + " velocity");
        near(p.acceleration, expected[i].acceleration, n + " acceleration");
    }
    EXPECT_EQ(Rand(), 2995) << "sixteen draws, eight a particle";
}

// A spread that is not 0 but too small to make a range draws 0, and still
// takes its draw from the sequence.
TEST_F(ParticleUpdate, SpreadTooSmallForARangeDrawsZero) {
    // 0.004 * 200 = 0.8 truncates to 0, and a remainder by 0 is undefined, so the result is set to
    // 0 instead. Red still uses up 41, green has no spread and takes no number, and blue gets
    // 18467.
    PstDefinition d = PlainDefinition(sprite_);
    d.emissionRate = 1.0f;
    d.colour = CVector(0.5f, 0.5f, 0.5f);
    d.colourSpread = CVector(0.004f, 0.0f, 1.0f);
    auto system = Load(d);
    ASSERT_TRUE(system);
    At(*system, 0.0f);
    SeedRand(1);
    At(*system, 1.0f);
    ASSERT_EQ(system->aliveCount, 1u);
    const Particle& p = system->particles[0];
    EXPECT_EQ(p.startColour.x, 0.004f - 0.0f + 0.5f);  // 41 taken, nothing drawn
    EXPECT_NEAR(p.startColour.z, 1.0f - 0.67f + 0.5f, 1e-6);  // 18467 % 200 = 67
    EXPECT_EQ(Rand(), 6334);
}

// Spreads on the x axis only; every value lies on the 0.01 grid inside its
// range and both ends of the range occur.
TEST_F(ParticleUpdate, SpreadRanges) {
    // Draw 0 gives the highest value, the largest draw the lowest. Acceleration -1 on base 5 runs
    // from 5.00 down to 5 - 1.99 = 3.01. Velocity keeps the spread term when it is negative, so -1
    // on base 0 runs from -1.00 down to -2.99.
    struct Case {
        const char* what;
        bool acceleration;  // else velocity
        float spread;
        float base;
        float lowest;   // smallest value drawn
        float highest;  // largest value drawn
    };
    const Case cases[] = {
        {"acceleration -1", true, -1.0f, 5.0f, 3.01f, 5.0f},    // (base - 2, base]
        {"acceleration +1", true, 1.0f, 5.0f, 4.01f, 6.0f},     // (base - 1, base + 1]
        {"acceleration -0.5", true, -0.5f, 0.0f, -0.99f, 0.0f},
        {"acceleration +2", true, 2.0f, -3.0f, -4.99f, -1.0f},
        {"velocity +1", false, 1.0f, 5.0f, 4.01f, 6.0f},
        {"velocity -1", false, -1.0f, 0.0f, -2.99f, -1.0f},     // below the base
    };
    for (const Case& c : cases) {
        PstDefinition d = PlainDefinition(sprite_);
        // 4000 samples of at most 400 different values (spread 2) leave room for both ends to
        // occur. One second at this rate fills the pool, so the loop below meets no dead slot.
        d.capacity = 4000;
        d.emissionRate = 4000.0f;
        d.moves = true;
        if (c.acceleration) {
            d.acceleration = CVector(c.base, 0.0f, 0.0f);
            d.accelerationSpread = CVector(c.spread, 0.0f, 0.0f);
        } else {
            d.velocity = CVector(c.base, 0.0f, 0.0f);
            d.velocitySpread = CVector(c.spread, 0.0f, 0.0f);
        }
        auto system = Load(d);
        ASSERT_TRUE(system) << c.what;
        SeedRand(1);
        At(*system, 0.0f);
        At(*system, 1.0f);
        ASSERT_EQ(system->aliveCount, 4000u) << c.what;
        float lowest = 1e9f, highest = -1e9f;
        bool onGrid = true;
        for (const Particle& p : system->particles) {
            const float v = c.acceleration ? p.acceleration.x : p.velocity.x;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
            // The distance from the lowest value in hundredths must be whole, up to float error.
            // The flag gathers the result, so a bad case fails once and not per particle.
            const float steps = (v - c.lowest) * 100.0f;
            onGrid = onGrid && std::fabs(steps - std::round(steps)) < 1e-3f;
        }
        EXPECT_NEAR(lowest, c.lowest, 1e-5) << c.what;
        EXPECT_NEAR(highest, c.highest, 1e-5) << c.what;
        EXPECT_TRUE(onGrid) << c.what;
    }
}

TEST_F(ParticleUpdate, ScatterBoxAroundTheEmitter) {
    PstDefinition d = PlainDefinition(sprite_);
    d.capacity = 3000;
    d.emissionRate = 3000.0f;
    d.emitterSpread = true;
    d.spreadRadius = 0.5f;
    auto system = Load(d);
    ASSERT_TRUE(system);
    SeedRand(1);
    At(*system, 0.0f);
    At(*system, 1.0f);
    std::set<int> xs;
    for (const Particle& p : system->particles) {
        const float offsets[3] = {p.position.x - 1.0f, p.position.y - 2.0f, p.position.z - 3.0f};
        for (float o : offsets) {
            EXPECT_GE(o, -0.5f - 1e-5f);
            // The largest offset is 0.49, one step short of the radius. The bound lies half a step
            // above it, so float error passes and an offset of 0.50 fails.
            EXPECT_LT(o, 0.5f - 0.005f);
        }
        xs.insert(static_cast<int>(std::lround((p.position.x - 1.0f + 0.5f) * 100.0f)));
    }
    EXPECT_EQ(xs.size(), 100u) << "every step of [e - r, e + r) on the 0.01 grid";
    EXPECT_EQ(*xs.begin(), 0);
    EXPECT_EQ(*xs.rbegin(), 99);
}

// The values are exact in binary, so plain equality works. Particle 0 is born at 1 s with life 2;
// at 1.5 s a quarter of it is gone: alpha 1 - 0.25, size 2 + 0.25 * 2 = 2.5, y 0.5 * -2 * 0.5 *
// 0.5 = -0.25.
TEST_F(ParticleUpdate, LifeFadesColourAlphaAndSizeAndMoves) {
    PstDefinition d = PlainDefinition(sprite_);
    d.emissionRate = 1.0f;
    d.lifetime = 2.0f;
    d.colour = CVector(1.0f, 0.0f, 0.0f);
    d.colourFades = true;
    d.fadeColour = CVector(0.0f, 0.0f, 1.0f);
    d.startAlpha = 1.0f;
    d.endAlpha = 0.0f;
    d.startSize = 2.0f;
    d.sizeChanges = true;
    d.endSize = 4.0f;
    d.moves = true;
    d.velocity = CVector(1.0f, 0.0f, 0.0f);
    d.acceleration = CVector(0.0f, -2.0f, 0.0f);
    emitter_ = CVector(0.0f, 0.0f, 0.0f);
    auto system = Load(d);
    ASSERT_TRUE(system);
    At(*system, 0.0f);
    At(*system, 1.0f);
    // Read again after later updates, so the pool must not move its storage and slot 0 must not be
    // reused meanwhile.
    const Particle& p = system->particles[0];
    ASSERT_TRUE(p.alive);
    EXPECT_EQ(p.alpha, 1.0f);
    EXPECT_EQ(p.size, 2.0f);
    // Moving the emitter afterwards leaves a born particle alone.
    emitter_ = CVector(50.0f, 50.0f, 50.0f);
    At(*system, 1.5f);  // a quarter of the way through the life of particle 0
    EXPECT_EQ(p.colour.x, 0.75f);
    EXPECT_EQ(p.colour.z, 0.25f);
    EXPECT_EQ(p.alpha, 0.75f);
    EXPECT_EQ(p.size, 2.5f);
    EXPECT_EQ(p.position.x, 0.5f);
    EXPECT_EQ(p.position.y, -0.25f);
    EXPECT_EQ(p.startColour.x, 1.0f);
    EXPECT_EQ(p.startSize, 2.0f);
    At(*system, 2.0f);
    EXPECT_EQ(p.colour.x, 0.5f);
    EXPECT_EQ(p.alpha, 0.5f);
    EXPECT_EQ(p.size, 3.0f);
    EXPECT_EQ(p.position.x, 1.0f);
    EXPECT_EQ(p.position.y, -1.0f);
    EXPECT_EQ(system->particles[1].position.x, 50.0f) << "born at the moved emitter";
}

TEST_F(ParticleUpdate, OptionsOffKeepBirthValues) {
    PstDefinition d = PlainDefinition(sprite_);
    d.emissionRate = 1.0f;
    d.lifetime = 2.0f;
    d.startSize = 2.0f;
    d.endSize = 9.0f;          // not used: size changes off
    d.fadeColour = CVector();  // not used: colour fade off
    // Alpha has no switch in the definition; equal start and end values are what keeps it
    // constant.
    d.startAlpha = 0.5f;
    d.endAlpha = 0.5f;
    d.velocity = CVector(5.0f, 5.0f, 5.0f);  // not used: motion off
    auto system = Load(d);
    ASSERT_TRUE(system);
    At(*system, 0.0f);
    At(*system, 1.0f);
    // At 2.5 s the particle is three quarters through its life, far enough for a stray fade or
    // move to show.
    At(*system, 2.5f);
    const Particle& p = system->particles[0];
    ASSERT_TRUE(p.alive);
    EXPECT_EQ(p.size, 2.0f);
    EXPECT_EQ(p.alpha, 0.5f);
    EXPECT_EQ(p.colour.x, 1.0f);
    EXPECT_EQ(p.position.x, 1.0f);
    EXPECT_EQ(p.position.y, 2.0f);
    EXPECT_EQ(p.position.z, 3.0f);
}

TEST_F(ParticleUpdate, MotionWithoutAccelerationIsStraight) {
    PstDefinition d = PlainDefinition(sprite_);
    d.emissionRate = 1.0f;
    d.lifetime = 10.0f;
    d.moves = true;
    d.velocity = CVector(2.0f, -1.0f, 0.5f);
    auto system = Load(d);
    ASSERT_TRUE(system);
    At(*system, 0.0f);
    At(*system, 1.0f);
    At(*system, 3.0f);
    const Particle& p = system->particles[0];
    EXPECT_EQ(p.position.x, 1.0f + 4.0f);
    EXPECT_EQ(p.position.y, 2.0f - 2.0f);
    EXPECT_EQ(p.position.z, 3.0f + 1.0f);
}

// With life 0 the share of life passed would be 0 / 0. The end values are expected, so such a
// particle counts as fully aged. Expiry runs before emission, so it lasts for the update that
// emits it and goes at the next one, even at the same time: 1 + 0 is not later than 1.
TEST_F(ParticleUpdate, ZeroLifeEndsAtOnceWithoutBreakingValues) {
    PstDefinition d = PlainDefinition(sprite_);
    d.lifetime = 0.0f;
    d.startAlpha = 1.0f;
    d.endAlpha = 0.0f;
    d.colourFades = true;
    auto system = Load(d);
    ASSERT_TRUE(system);
    At(*system, 0.0f);
    At(*system, 1.0f);
    ASSERT_EQ(system->aliveCount, 10u);
    EXPECT_EQ(system->particles[0].alpha, 0.0f);
    EXPECT_EQ(system->particles[0].colour.x, 0.0f);
    // The target is still 10 and 10 have been emitted, so no new batch takes the place of the old.
    At(*system, 1.0f);
    EXPECT_EQ(AliveInPool(*system), 0) << "expired, nothing more owed";
}

}  // namespace
