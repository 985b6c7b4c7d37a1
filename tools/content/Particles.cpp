// The six particle systems of the show and their sprites: the title's spark
// trail and the glowing dust that stays where the spark writes the title,
// the sparks leaving the spirit, the hearts rising over the embrace, the
// sparks circling the walking lovers and a glow standing over their path.
#include <cmath>
#include <span>

#include "content/Noise.h"
#include "content/WorldKit.h"
#include "content/Worlds.h"
#include "particles/PstFile.h"

namespace content {

namespace {

using worlds::JpegFile;
using worlds::PaintSprite;

PackFile PstFile(const std::string& path, const PstDefinition& d) {
    models::ScratchFolder out;
    models::Require(WritePstFile(out / path, d), path);
    std::vector<PackFile> files = out.Collect();
    models::Require(files.size() == 1, path);
    return files[0];
}

// A soft round sprite: a hot core in a wide halo, both fading to black
// before the edge.
Image SoftSprite(int size, Rgb core, Rgb halo, float coreSize, float haloPower) {
    return PaintSprite(size, [&](float x, float y) {
        const float r = std::hypot(x, y);
        const float c = std::exp(-(r * r) / (coreSize * coreSize));
        const float h = std::pow(Clamp01(1 - r), haloPower);
        return core * c + halo * h;
    });
}

// A glowing heart: a bright filled heart in a soft pink glow.
Image HeartSprite(int size) {
    // Coverage of the heart shape, (x^2 + y^2 - 1)^3 - x^2 y^3 < 0, with y up.
    auto inside = [](float x, float y) {
        const float a = x * x + y * y - 1;
        return a * a * a - x * x * y * y * y;
    };
    Grey heart(size, size);
    const int samples = 4;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            int hits = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const float x = ((px + (sx + 0.5f) / samples) / size * 2 - 1) * 1.55f;
                    const float y = -((py + (sy + 0.5f) / samples) / size * 2 - 1) * 1.55f + 0.12f;
                    if (inside(x, y) < 0) ++hits;
                }
            heart.At(px, py) = static_cast<float>(hits) / (samples * samples);
        }
    Grey glow = heart;
    Blur(glow, size * 0.08f, Edge::Clamp);
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float h = heart.At(x, y), g = glow.At(x, y);
            const float dx = (x + 0.5f) / size - 0.42f, dy = (y + 0.5f) / size - 0.36f;
            const float shine = std::exp(-(dx * dx + dy * dy) / 0.01f);
            Rgb c = Rgb{1.0f, 0.55f, 0.68f} * (0.9f * g) + Rgb{1.0f, 0.82f, 0.88f} * (0.7f * h) + Rgb{1, 1, 1} * (0.35f * shine * h);
            img.At(x, y) = c;
        }
    for (int k = 0; k < size; ++k) img.At(k, 0) = img.At(k, size - 1) = img.At(0, k) = img.At(size - 1, k) = Rgb{};
    return img;
}

// One particle system: its file, its sprite and how its particles live.
// Every system's particles change size over their life, are emitted over a
// ball round the emitter and fade from one colour to another.
struct SystemRow {
    const char* file = "";
    const char* sprite = "";        // the texture
    Image (*paint)() = nullptr;     // paints the texture
    int capacity = 0;
    float rate = 0, life = 0;       // particles a second; seconds
    float startSize = 0, endSize = 0;
    float spreadRadius = 0;
    bool moves = false;
    CVector velocitySpread{}, velocity{}, accelerationSpread{}, acceleration{};
    CVector colour{}, colourSpread{}, fadeColour{};
    float startAlpha = 0, endAlpha = 0;
    bool depthTested = false;
};

PstDefinition Definition(const SystemRow& s) {
    PstDefinition d;
    d.texture = s.sprite;
    d.capacity = s.capacity;
    d.emissionRate = s.rate;
    d.lifetime = s.life;
    d.startSize = s.startSize;
    d.sizeChanges = true;
    d.endSize = s.endSize;
    d.emitterSpread = true;
    d.spreadRadius = s.spreadRadius;
    d.moves = s.moves;
    d.velocitySpread = s.velocitySpread;
    d.velocity = s.velocity;
    d.accelerationSpread = s.accelerationSpread;
    d.acceleration = s.acceleration;
    d.colour = s.colour;
    d.colourSpread = s.colourSpread;
    d.colourFades = true;
    d.fadeColour = s.fadeColour;
    d.startAlpha = s.startAlpha;
    d.endAlpha = s.endAlpha;
    d.depthTested = s.depthTested;
    return d;
}

// The systems' files, then their sprites.
std::vector<PackFile> SystemFiles(std::span<const SystemRow> systems) {
    std::vector<PackFile> files;
    for (const SystemRow& s : systems) files.push_back(PstFile(s.file, Definition(s)));
    for (const SystemRow& s : systems) files.push_back(JpegFile(s.sprite, s.paint(), 95));
    return files;
}

// ---- the title: drawn in eye space, the word spanning about 80 units at
// a distance of 100.
const SystemRow kTitleSystems[] = {
    // The spark writing the title, shedding sparks that fall away.
    {.file = "base/title/title.pst",
     .sprite = "base/title/spark.jpg",
     .paint = [] { return SoftSprite(64, Rgb{1.0f, 0.97f, 0.86f}, Rgb{1.0f, 0.62f, 0.28f} * 0.55f, 0.2f, 2.2f); },
     .capacity = 220, .rate = 90, .life = 1.4f,
     .startSize = 0.9f, .endSize = 0.15f, .spreadRadius = 0.4f,
     .moves = true,
     .velocitySpread = {2.0f, 2.0f, 2.0f}, .velocity = {0.0f, -1.5f, 0.0f},
     .accelerationSpread = {0.0f, -1.0f, 0.0f}, .acceleration = {0.0f, -3.0f, 0.0f},
     .colour = {1.0f, 0.76f, 0.36f}, .colourSpread = {0.1f, 0.15f, 0.1f}, .fadeColour = {0.6f, 0.12f, 0.05f},
     .startAlpha = 1.0f, .endAlpha = 0.0f,
     .depthTested = false},
    // The letters: glowing dust left along the strokes, lasting to the end.
    {.file = "base/title/title2.pst",
     .sprite = "base/title/dust.jpg",
     .paint = [] { return SoftSprite(64, Rgb{1.0f, 0.94f, 0.8f}, Rgb{0.9f, 0.6f, 0.3f} * 0.45f, 0.26f, 2.6f); },
     .capacity = 480, .rate = 30, .life = 14.0f,
     .startSize = 1.5f, .endSize = 1.0f, .spreadRadius = 0.2f,
     .moves = true,
     .velocitySpread = {0.05f, 0.05f, 0.05f}, .velocity = {0.0f, 0.03f, 0.0f},
     .colour = {1.0f, 0.86f, 0.56f}, .colourSpread = {0.0f, 0.1f, 0.1f}, .fadeColour = {0.9f, 0.36f, 0.16f},
     .startAlpha = 1.0f, .endAlpha = 0.3f,
     .depthTested = false},
};

// ---- the reunion: in world space over the valley, depth tested.
const SystemRow kReunionSystems[] = {
    // Sparks leaving the spirit's surface, rising and scattering.
    {.file = "base/gus/gus.pst",
     .sprite = "base/gus/spark.jpg",
     .paint = [] { return SoftSprite(64, Rgb{0.9f, 0.96f, 1.0f}, Rgb{0.4f, 0.6f, 1.0f} * 0.55f, 0.2f, 2.2f); },
     .capacity = 160, .rate = 70, .life = 1.6f,
     .startSize = 2.2f, .endSize = 0.3f, .spreadRadius = 2.0f,
     .moves = true,
     .velocitySpread = {12.0f, 6.0f, 12.0f}, .velocity = {0.0f, 10.0f, 0.0f},
     .accelerationSpread = {3.0f, 0.0f, 3.0f}, .acceleration = {0.0f, 6.0f, 0.0f},
     .colour = {0.55f, 0.8f, 1.0f}, .colourSpread = {0.1f, 0.1f, 0.0f}, .fadeColour = {0.2f, 0.3f, 0.8f},
     .startAlpha = 1.0f, .endAlpha = 0.0f,
     .depthTested = true},
    // Hearts rising around and above the embrace.
    {.file = "base/world/love.pst",
     .sprite = "base/world/heart.jpg",
     .paint = [] { return HeartSprite(128); },
     .capacity = 60, .rate = 9, .life = 4.5f,
     .startSize = 5.0f, .endSize = 8.0f, .spreadRadius = 40.0f,
     .moves = true,
     .velocitySpread = {3.0f, 4.0f, 3.0f}, .velocity = {0.0f, 14.0f, 0.0f},
     .accelerationSpread = {0.5f, 0.0f, 0.5f}, .acceleration = {0.0f, 1.0f, 0.0f},
     .colour = {1.0f, 0.38f, 0.52f}, .colourSpread = {0.0f, 0.15f, 0.15f}, .fadeColour = {0.8f, 0.2f, 0.6f},
     .startAlpha = 0.95f, .endAlpha = 0.0f,
     .depthTested = true},
    // Sparks trailing the point that circles the walking lovers.
    {.file = "base/world/end1.pst",
     .sprite = "base/world/spark.jpg",
     .paint = [] { return SoftSprite(64, Rgb{1.0f, 0.97f, 0.86f}, Rgb{1.0f, 0.7f, 0.35f} * 0.55f, 0.2f, 2.2f); },
     .capacity = 120, .rate = 60, .life = 1.5f,
     .startSize = 2.5f, .endSize = 0.4f, .spreadRadius = 1.0f,
     .moves = true,
     .velocitySpread = {4.0f, 4.0f, 4.0f}, .velocity = {0.0f, -3.0f, 0.0f},
     .acceleration = {0.0f, -4.0f, 0.0f},
     .colour = {1.0f, 0.86f, 0.46f}, .colourSpread = {0.0f, 0.1f, 0.2f}, .fadeColour = {1.0f, 0.3f, 0.1f},
     .startAlpha = 1.0f, .endAlpha = 0.0f,
     .depthTested = true},
    // A glow standing still over the path: large, slow, overlapping sprites.
    {.file = "base/world/end2.pst",
     .sprite = "base/world/halo.jpg",
     .paint = [] { return SoftSprite(128, Rgb{1.0f, 0.95f, 0.88f} * 0.8f, Rgb{1.0f, 0.78f, 0.6f} * 0.7f, 0.16f, 1.8f); },
     .capacity = 30, .rate = 6, .life = 3.0f,
     .startSize = 18.0f, .endSize = 30.0f, .spreadRadius = 3.0f,
     .colour = {0.9f, 0.72f, 0.52f}, .colourSpread = {0.05f, 0.05f, 0.05f}, .fadeColour = {0.8f, 0.42f, 0.62f},
     .startAlpha = 0.22f, .endAlpha = 0.0f,
     .depthTested = true},
};

}  // namespace

std::vector<ModelJob> ParticleJobs() {
    return {{"base/title/title.pst", [] { return SystemFiles(kTitleSystems); }},
            {"base/gus/gus.pst", [] { return SystemFiles(kReunionSystems); }}};
}

}  // namespace content
