// The particle-system file: reading hand-written files, the writer's layout,
// and broken, truncated and missing files giving a report and an inert system.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "display/SceneClock.h"
#include "particles/CPart_System.h"
#include "particles/ParticleFixtures.h"
#include "particles/PstFile.h"
#include "support/GLTestContext.h"

namespace {

using partfix::MessageRecorder;
using partfix::TempDir;
using partfix::WhiteSprite;

// Compares exactly. That works because a decimal such as -9.8 in the text and the literal in the
// test round to the same float.
void ExpectVector(const CVector& v, float x, float y, float z, const std::string& what) {
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
}

int CountTokens(const std::string& text) {
    std::istringstream in(text);
    std::string token;
    int n = 0;
    while (in >> token) ++n;
    return n;
}

// Every option on, free key words, one value group a line.
const char* const kEverything =
    "ps_header\n"
    "count 250\n"
    "rate 12.5\n"
    "life 2\n"
    "size 0.75\n"
    "grow 1\n"
    "endsize 3.5\n"
    "scatter 1\n"
    "radius 0.25\n"
    "move 1\n"
    "vspread 1 0 -2\n"
    "vbase 0.5 10 -1\n"
    "aspread -1 0 0.5\n"
    "abase 0 -9.8 0\n"
    "tex base/title/spark.jpg\n"
    "rgb 1 0.5 0.25\n"
    "rgbspread 0.1 0 0.2\n"
    "fade 1\n"
    "fadergb 0 0 1\n"
    "a0 1\n"
    "a1 0\n"
    "depth 1\n";

// Key words such as grow and a0 differ from the ones the writer uses, so the reader has to go by
// position: a word, then its values. One value too many or too few would shift the fields that
// follow.
TEST(PstRead, EveryOptionOnFillsEveryValue) {
    TempDir dir;
    PstDefinition d;
    const PstReadResult read = ReadPstFile(dir.Write("all.pst", kEverything).c_str(), d);
    ASSERT_EQ(read.status, PstReadResult::kRead) << read.problem;
    EXPECT_TRUE(read.problem.empty());
    EXPECT_EQ(d.capacity, 250);
    EXPECT_EQ(d.emissionRate, 12.5f);
    EXPECT_EQ(d.lifetime, 2.0f);
    EXPECT_EQ(d.startSize, 0.75f);
    EXPECT_TRUE(d.sizeChanges);
    EXPECT_EQ(d.endSize, 3.5f);
    EXPECT_TRUE(d.emitterSpread);
    EXPECT_EQ(d.spreadRadius, 0.25f);
    EXPECT_TRUE(d.moves);
    ExpectVector(d.velocitySpread, 1, 0, -2, "velocity spread");
    ExpectVector(d.velocity, 0.5f, 10, -1, "velocity");
    ExpectVector(d.accelerationSpread, -1, 0, 0.5f, "acceleration spread");
    ExpectVector(d.acceleration, 0, -9.8f, 0, "acceleration");
    EXPECT_EQ(d.texture, "base/title/spark.jpg");
    ExpectVector(d.colour, 1, 0.5f, 0.25f, "colour");
    ExpectVector(d.colourSpread, 0.1f, 0, 0.2f, "colour spread");
    EXPECT_TRUE(d.colourFades);
    ExpectVector(d.fadeColour, 0, 0, 1, "fade colour");
    EXPECT_EQ(d.startAlpha, 1.0f);
    EXPECT_EQ(d.endAlpha, 0.0f);
    EXPECT_TRUE(d.depthTested);
}

TEST(PstRead, ClearFlagsHaveNoFollowUpValuesAndLinesDoNotMatter) {
    TempDir dir;
    PstDefinition d;
    // A 0 flag is followed at once by the next key word: g 0 by sc, m 0 by t with no motion
    // vectors between, f 0 by a. The colour spread hangs on no flag and stays in the text even
    // when it is zero.
    const std::string text =
        "h n 7 r 3 l 0.5 s 2 g 0 sc 0 m 0 t sprite.jpg c 0.25 0.5 1 cs 0 0 0 f 0 a 0.5 b 0.5 d 0";
    ASSERT_EQ(ReadPstFile(dir.Write("off.pst", text).c_str(), d).status, PstReadResult::kRead);
    EXPECT_EQ(d.capacity, 7);
    EXPECT_EQ(d.emissionRate, 3.0f);
    EXPECT_EQ(d.lifetime, 0.5f);
    EXPECT_EQ(d.startSize, 2.0f);
    EXPECT_FALSE(d.sizeChanges);
    EXPECT_FALSE(d.emitterSpread);
    EXPECT_FALSE(d.moves);
    EXPECT_EQ(d.texture, "sprite.jpg");
    ExpectVector(d.colour, 0.25f, 0.5f, 1, "colour");
    EXPECT_FALSE(d.colourFades);
    EXPECT_EQ(d.startAlpha, 0.5f);
    EXPECT_EQ(d.endAlpha, 0.5f);
    EXPECT_FALSE(d.depthTested);
}

// Flags count when non-zero, except the scatter flag, which must be exactly
// 1; a flag that does not count has no follow-up value in the file.
TEST(PstRead, FlagValues) {
    // The flags as written and how they are to be taken. A spread flag of 2 or -1 reads as off
    // although it is not 0, while 7 and -1 switch the size change on.
    struct Case {
        int sizeFlag;
        int spreadFlag;
        bool sizeChanges;
        bool emitterSpread;
    };
    const Case cases[] = {
        {1, 1, true, true}, {7, 2, true, false}, {-1, -1, true, false}, {0, 0, false, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The follow-up value is added just where the flag counts. A reader that judged a flag
        // differently would take a key word for a number, or a number for a key word, and go wrong
        // further on.
        std::string text = "h n 1 r 1 l 1 s 1 g " + std::to_string(c.sizeFlag);
        if (c.sizeChanges) text += " e 4";
        text += " sc " + std::to_string(c.spreadFlag);
        if (c.emitterSpread) text += " rad 3";
        text += " m 0 t x.jpg c 1 1 1 cs 0 0 0 f 0 a 1 b 1 d 5";
        const std::string context = text;
        // A fresh definition for each case: a skipped end size or radius is expected to keep its
        // initial 0, not the value of the case before.
        PstDefinition d;
        ASSERT_EQ(ReadPstFile(dir.Write("flags.pst", text).c_str(), d).status,
                  PstReadResult::kRead)
            << context;
        EXPECT_EQ(d.sizeChanges, c.sizeChanges) << context;
        EXPECT_EQ(d.endSize, c.sizeChanges ? 4.0f : 0.0f) << context;
        EXPECT_EQ(d.emitterSpread, c.emitterSpread) << context;
        EXPECT_EQ(d.spreadRadius, c.emitterSpread ? 3.0f : 0.0f) << context;
        EXPECT_TRUE(d.depthTested) << context;
    }
}

TEST(PstWrite, LayoutWithEveryOptionOn) {
    TempDir dir;
    PstDefinition d;
    const PstReadResult read = ReadPstFile(dir.Write("all.pst", kEverything).c_str(), d);
    ASSERT_EQ(read.status, PstReadResult::kRead);
    const std::string out = dir.File("out/written.pst");
    ASSERT_TRUE(WritePstFile(out, d));
    // Opened in binary, so line ends are compared as they stand on disk, without translation.
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The writer puts its own key words in place of the ones read, and keeps numbers short: -9.8
    // is written as such, although the nearest float has more digits.
    EXPECT_EQ(text,
              "[particle_system]\n"
              "max_particles 250\n"
              "emission_rate 12.5\n"
              "life 2\n"
              "size 0.75\n"
              "size_change 1\n"
              "end_size 3.5\n"
              "emitter_spread 1\n"
              "spread_radius 0.25\n"
              "moves 1\n"
              "velocity_spread 1 0 -2\n"
              "velocity 0.5 10 -1\n"
              "acceleration_spread -1 0 0.5\n"
              "acceleration 0 -9.8 0\n"
              "texture base/title/spark.jpg\n"
              "colour 1 0.5 0.25\n"
              "colour_spread 0.1 0 0.2\n"
              "colour_fade 1\n"
              "fade_colour 0 0 1\n"
              "start_alpha 1\n"
              "end_alpha 0\n"
              "depth_test 1\n");
}

// Equality is exact, so the writer must give enough digits to tell neighbouring floats apart: 1/3
// cut to 0.333333 would read back as another value. Tiny, huge and negative numbers exercise
// exponent and sign.
TEST(PstWrite, RoundTripsEveryValue) {
    TempDir dir;
    PstDefinition on;
    on.capacity = PstDefinition::kMaxCapacity;
    on.emissionRate = 1.0f / 3.0f;
    on.lifetime = 2.7182817f;
    on.startSize = 1e-7f;
    on.sizeChanges = true;
    on.endSize = -4.25f;
    on.emitterSpread = true;
    on.spreadRadius = 0.1f;
    on.moves = true;
    on.velocitySpread = CVector(0.3f, -0.7f, 1e8f);
    on.velocity = CVector(-1.5f, 2.5f, 3.5f);
    on.accelerationSpread = CVector(-0.01f, 0.0f, 0.02f);
    on.acceleration = CVector(0.0f, -98.1f, 1.0f);
    on.texture = "base/world/heart.jpg";
    on.colour = CVector(0.9f, 0.8f, 0.7f);
    on.colourSpread = CVector(0.05f, 0.0f, -0.05f);
    on.colourFades = true;
    on.fadeColour = CVector(0.1f, 0.2f, 0.3f);
    on.startAlpha = 0.6f;
    on.endAlpha = 0.01f;
    on.depthTested = true;
    // With options off, the values behind the flags are not in the text, so endSize and its like
    // match because the definition read back keeps the same defaults.
    PstDefinition off = partfix::PlainDefinition("sprite.jpg");

    for (const PstDefinition& d : {on, off}) {
        // Both rounds use one path, so the second write has to replace the first text completely.
        const std::string path = dir.File("round.pst");
        ASSERT_TRUE(WritePstFile(path, d));
        PstDefinition back;
        ASSERT_EQ(ReadPstFile(path.c_str(), back).status, PstReadResult::kRead);
        EXPECT_EQ(back.capacity, d.capacity);
        EXPECT_EQ(back.emissionRate, d.emissionRate);
        EXPECT_EQ(back.lifetime, d.lifetime);
        EXPECT_EQ(back.startSize, d.startSize);
        EXPECT_EQ(back.sizeChanges, d.sizeChanges);
        EXPECT_EQ(back.endSize, d.endSize);
        EXPECT_EQ(back.emitterSpread, d.emitterSpread);
        EXPECT_EQ(back.spreadRadius, d.spreadRadius);
        EXPECT_EQ(back.moves, d.moves);
        const std::pair<CVector, CVector> vectors[] = {
            {back.velocitySpread, d.velocitySpread},
            {back.velocity, d.velocity},
            {back.accelerationSpread, d.accelerationSpread},
            {back.acceleration, d.acceleration},
            {back.colour, d.colour},
            {back.colourSpread, d.colourSpread},
            {back.fadeColour, d.fadeColour},
        };
        for (const auto& [got, want] : vectors) ExpectVector(got, want.x, want.y, want.z, "vector");
        EXPECT_EQ(back.texture, d.texture);
        EXPECT_EQ(back.colourFades, d.colourFades);
        EXPECT_EQ(back.startAlpha, d.startAlpha);
        EXPECT_EQ(back.endAlpha, d.endAlpha);
        EXPECT_EQ(back.depthTested, d.depthTested);
    }
}

// What is refused here would fail or change on reading. An empty texture would make the next key
// word the texture name, and a b.jpg would be split at the space. A NaN end size is refused even
// with size changes off, when it would not be written.
TEST(PstWrite, RefusesDefinitionsTheReaderCouldNotTakeBack) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, which is why nan and
        // inf are passed in as arguments.
        void (*spoil)(PstDefinition&, float, float);
    };
    const Case cases[] = {
        {"negative pool", [](PstDefinition& d, float, float) { d.capacity = -1; }},
        {"pool too large",
         [](PstDefinition& d, float, float) { d.capacity = PstDefinition::kMaxCapacity + 1; }},
        {"nan rate", [](PstDefinition& d, float n, float) { d.emissionRate = n; }},
        {"infinite colour", [](PstDefinition& d, float, float i) { d.colour.y = i; }},
        {"nan unused end size", [](PstDefinition& d, float n, float) { d.endSize = n; }},
        {"empty texture", [](PstDefinition& d, float, float) { d.texture.clear(); }},
        {"texture with a space", [](PstDefinition& d, float, float) { d.texture = "a b.jpg"; }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        PstDefinition d = partfix::PlainDefinition("sprite.jpg");
        c.spoil(d, nan, inf);
        const std::string path = dir.File("refused.pst");
        EXPECT_FALSE(WritePstFile(path, d)) << c.what;
        // A refusal must leave nothing on disk, not even an empty file. The cases share one path,
        // so a leftover would fail the ones after it too.
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
}

// The ASSERT leaves this helper before the first message is read from an empty list. It ends the
// helper alone; the calling test goes on.
void ExpectOneReport(const MessageRecorder& messages, const std::string& fragment,
                     const std::string& context) {
    ASSERT_EQ(messages.Messages().size(), 1u) << context;
    EXPECT_EQ(messages.Messages()[0].first, "Error") << context;
    const std::string& text = messages.Messages()[0].second;
    // Searching backwards from position 0 can match at the very beginning only, so this tests the
    // prefix.
    EXPECT_EQ(text.rfind("Zub Error (CPart_System::constructor) : ", 0), 0u) << context << ": " << text;
    EXPECT_NE(text.find(fragment), std::string::npos) << context << ": " << text;
}

// Without a pool, time passing creates nothing. The first update sets the start; the ones at 1 and
// 100 s would bring out whatever the system still emits.
void ExpectInert(CPart_System& system, const std::string& context) {
    EXPECT_EQ(system.capacity, 0u) << context;
    EXPECT_TRUE(system.particles.empty()) << context;
    SceneClock clock;
    // The system keeps a pointer to this local clock, so it must not be updated after the helper
    // returns: this check comes last in a test.
    system.SetClock(&clock);
    for (float t : {0.0f, 1.0f, 100.0f}) {
        clock.elapsed = t;
        system.Update();
    }
    EXPECT_EQ(system.aliveCount, 0u) << context;
    EXPECT_EQ(system.emittedTotal, 0u) << context;
}

TEST(PstLoad, MissingFileIsReportedAndGivesAnInertSystem) {
    TempDir dir;
    // The recorder has to exist before the system, because the report comes from the constructor.
    MessageRecorder messages;
    CPart_System system(dir.File("nowhere.pst").c_str());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].first, "Error");
    EXPECT_EQ(messages.Messages()[0].second,
              "Zub Error (CPart_System::constructor) : file unfound !");
    ExpectInert(system, "missing file");
}

// Cuts the text at each length from 0 to its full size, inside words and numbers too. A cut number
// such as 1. for 1.5 may still parse, but later tokens are then lacking, so the load fails all the
// same.
TEST(PstLoad, EveryPrefixOfAFileIsEitherWholeOrReported) {
    ASSERT_TRUE(EnsureGLTestContext());
    TempDir dir;
    // Ends in a one-character token, so a prefix holds every token exactly
    // when nothing was cut off.
    const std::string full = "h n 4 r 2 l 1.5 s 1 g 1 e 2 sc 1 rad 0.5 m 1 vs 1 1 1 v 0 1 0 "
                             "as -1 0 0 a 0 -1 0 t " + WhiteSprite(dir) +
                             " c 1 1 1 cs 0.5 0 0 f 1 fc 0 0 0 a0 1 a1 0 d 1";
    const int tokens = CountTokens(full);
    for (size_t length = 0; length <= full.size(); ++length) {
        const std::string prefix = full.substr(0, length);
        const std::string context = "prefix of " + std::to_string(length) + " characters";
        MessageRecorder messages;
        CPart_System system(dir.Write("cut.pst", prefix).c_str());
        if (CountTokens(prefix) == tokens) {
            EXPECT_TRUE(messages.Messages().empty()) << context;
            EXPECT_EQ(system.capacity, 4u) << context;
            EXPECT_NE(system.texture[0], 0u) << context;
            continue;
        }
        // The complaint changes with the length, so just the file name and separator are looked
        // for.
        ExpectOneReport(messages, "cut.pst : ", context);
        // The texture id stays 0 even where the cut comes after the sprite's name, so a half-read
        // definition leaves no image behind.
        EXPECT_EQ(system.texture[0], 0u) << context;
        ExpectInert(system, context);
    }
}

TEST(PstLoad, UnusableValuesAreReportedAndGiveAnInertSystem) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    // Each text also breaks off early, yet one report is expected: reading stops at the first
    // fault. The report quotes the offending token as written, and for a vector it tells which
    // value is lacking, so vs 1 2 names the third.
    const Case cases[] = {
        {"h n ten r 1", "the pool size is not a whole number ('ten')"},
        {"h n -3 r 1", "the pool size is negative (-3)"},
        {"h n 3 r fast", "the emission rate is not a usable number ('fast')"},
        {"h n 3 r 1 l nan", "the life is not a usable number ('nan')"},
        {"h n 3 r 1 l 1 s inf", "the size is not a usable number ('inf')"},
        {"h n 3 r 1 l 1 s 1 g 1.5", "the size-change flag is not a whole number ('1.5')"},
        {"h n 3 r 1 l 1 s 1 g 0 sc 1 rad", "truncated, the spread radius is missing"},
        {"h n 3 r 1 l 1 s 1 g 0 sc 0 m 1 vs 1 2", "truncated, the velocity spread (third value) is missing"},
        {"h n 3 r 1 l 1 s 1 g 0 sc 0 m 0 t", "truncated, the texture is missing"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        MessageRecorder messages;
        CPart_System system(dir.Write("bad.pst", c.text).c_str());
        ExpectOneReport(messages, std::string("bad.pst : ") + c.fragment, c.text);
        ExpectInert(system, c.text);
    }
}

// A pool above the limit does not stop the load as a negative one does. It is cut to 65536 with
// one report, and the rest of the text is still used, as the emission rate shows.
TEST(PstLoad, OversizedPoolIsCutToTheLimitAndReported) {
    ASSERT_TRUE(EnsureGLTestContext());
    TempDir dir;
    const std::string text = "h n 1000000 r 1 l 1 s 1 g 0 sc 0 m 0 t " + WhiteSprite(dir) +
                             " c 1 1 1 cs 0 0 0 f 0 a 1 b 1 d 0";
    MessageRecorder messages;
    CPart_System system(dir.Write("huge.pst", text).c_str());
    ExpectOneReport(messages, "huge.pst : a pool of 1000000 particles, only 65536 are kept",
                    "oversized pool");
    EXPECT_EQ(system.capacity, 65536u);
    EXPECT_EQ(system.particles.size(), 65536u);
    EXPECT_EQ(system.emissionRate, 1.0f);
}

}  // namespace
