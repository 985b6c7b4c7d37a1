// The six particle systems of the show and their sprites: the title's spark
// trail and the glowing dust that stays where the spark writes the title,
// the sparks leaving the spirit, the hearts rising over the embrace, the
// sparks circling the walking lovers and a glow standing over their path.
#include <cmath>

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

PstDefinition Base(const std::string& texture, int capacity, float rate, float life) {
    PstDefinition d;
    d.texture = texture;
    d.capacity = capacity;
    d.emissionRate = rate;
    d.lifetime = life;
    return d;
}

// ---- the title: drawn in eye space, the word spanning about 80 units at
// a distance of 100.
std::vector<PackFile> TitleSystems() {
    std::vector<PackFile> files;
    PstDefinition trail = Base("base/title/spark.jpg", 220, 90, 1.4f);
    trail.startSize = 0.9f;
    trail.sizeChanges = true;
    trail.endSize = 0.15f;
    trail.emitterSpread = true;
    trail.spreadRadius = 0.4f;
    trail.moves = true;
    trail.velocitySpread = CVector(2.0f, 2.0f, 2.0f);
    trail.velocity = CVector(0.0f, -1.5f, 0.0f);
    trail.accelerationSpread = CVector(0.0f, -1.0f, 0.0f);
    trail.acceleration = CVector(0.0f, -3.0f, 0.0f);
    trail.colour = CVector(1.0f, 0.76f, 0.36f);
    trail.colourSpread = CVector(0.1f, 0.15f, 0.1f);
    trail.colourFades = true;
    trail.fadeColour = CVector(0.6f, 0.12f, 0.05f);
    trail.startAlpha = 1.0f;
    trail.endAlpha = 0.0f;
    trail.depthTested = false;
    files.push_back(PstFile("base/title/title.pst", trail));

    // The letters: glowing dust left along the strokes, lasting to the end.
    PstDefinition letters = Base("base/title/dust.jpg", 480, 30, 14.0f);
    letters.startSize = 1.5f;
    letters.sizeChanges = true;
    letters.endSize = 1.0f;
    letters.emitterSpread = true;
    letters.spreadRadius = 0.2f;
    letters.moves = true;
    letters.velocitySpread = CVector(0.05f, 0.05f, 0.05f);
    letters.velocity = CVector(0.0f, 0.03f, 0.0f);
    letters.colour = CVector(1.0f, 0.86f, 0.56f);
    letters.colourSpread = CVector(0.0f, 0.1f, 0.1f);
    letters.colourFades = true;
    letters.fadeColour = CVector(0.9f, 0.36f, 0.16f);
    letters.startAlpha = 1.0f;
    letters.endAlpha = 0.3f;
    letters.depthTested = false;
    files.push_back(PstFile("base/title/title2.pst", letters));

    files.push_back(JpegFile("base/title/spark.jpg", SoftSprite(64, Rgb{1.0f, 0.97f, 0.86f}, Rgb{1.0f, 0.62f, 0.28f} * 0.55f, 0.2f, 2.2f), 95));
    files.push_back(JpegFile("base/title/dust.jpg", SoftSprite(64, Rgb{1.0f, 0.94f, 0.8f}, Rgb{0.9f, 0.6f, 0.3f} * 0.45f, 0.26f, 2.6f), 95));
    return files;
}

// ---- the reunion: in world space over the valley, depth tested.
std::vector<PackFile> ReunionSystems() {
    std::vector<PackFile> files;
    // Sparks leaving the spirit's surface, rising and scattering.
    PstDefinition gus = Base("base/gus/spark.jpg", 160, 70, 1.6f);
    gus.startSize = 2.2f;
    gus.sizeChanges = true;
    gus.endSize = 0.3f;
    gus.emitterSpread = true;
    gus.spreadRadius = 2.0f;
    gus.moves = true;
    gus.velocitySpread = CVector(12.0f, 6.0f, 12.0f);
    gus.velocity = CVector(0.0f, 10.0f, 0.0f);
    gus.accelerationSpread = CVector(3.0f, 0.0f, 3.0f);
    gus.acceleration = CVector(0.0f, 6.0f, 0.0f);
    gus.colour = CVector(0.55f, 0.8f, 1.0f);
    gus.colourSpread = CVector(0.1f, 0.1f, 0.0f);
    gus.colourFades = true;
    gus.fadeColour = CVector(0.2f, 0.3f, 0.8f);
    gus.startAlpha = 1.0f;
    gus.endAlpha = 0.0f;
    gus.depthTested = true;
    files.push_back(PstFile("base/gus/gus.pst", gus));

    // Hearts rising around and above the embrace.
    PstDefinition love = Base("base/world/heart.jpg", 60, 9, 4.5f);
    love.startSize = 5.0f;
    love.sizeChanges = true;
    love.endSize = 8.0f;
    love.emitterSpread = true;
    love.spreadRadius = 40.0f;
    love.moves = true;
    love.velocitySpread = CVector(3.0f, 4.0f, 3.0f);
    love.velocity = CVector(0.0f, 14.0f, 0.0f);
    love.accelerationSpread = CVector(0.5f, 0.0f, 0.5f);
    love.acceleration = CVector(0.0f, 1.0f, 0.0f);
    love.colour = CVector(1.0f, 0.38f, 0.52f);
    love.colourSpread = CVector(0.0f, 0.15f, 0.15f);
    love.colourFades = true;
    love.fadeColour = CVector(0.8f, 0.2f, 0.6f);
    love.startAlpha = 0.95f;
    love.endAlpha = 0.0f;
    love.depthTested = true;
    files.push_back(PstFile("base/world/love.pst", love));

    // Sparks trailing the point that circles the walking lovers.
    PstDefinition circle = Base("base/world/spark.jpg", 120, 60, 1.5f);
    circle.startSize = 2.5f;
    circle.sizeChanges = true;
    circle.endSize = 0.4f;
    circle.emitterSpread = true;
    circle.spreadRadius = 1.0f;
    circle.moves = true;
    circle.velocitySpread = CVector(4.0f, 4.0f, 4.0f);
    circle.velocity = CVector(0.0f, -3.0f, 0.0f);
    circle.acceleration = CVector(0.0f, -4.0f, 0.0f);
    circle.colour = CVector(1.0f, 0.86f, 0.46f);
    circle.colourSpread = CVector(0.0f, 0.1f, 0.2f);
    circle.colourFades = true;
    circle.fadeColour = CVector(1.0f, 0.3f, 0.1f);
    circle.startAlpha = 1.0f;
    circle.endAlpha = 0.0f;
    circle.depthTested = true;
    files.push_back(PstFile("base/world/end1.pst", circle));

    // A glow standing still over the path: large, slow, overlapping sprites.
    PstDefinition glow = Base("base/world/halo.jpg", 30, 6, 3.0f);
    glow.startSize = 18.0f;
    glow.sizeChanges = true;
    glow.endSize = 30.0f;
    glow.emitterSpread = true;
    glow.spreadRadius = 3.0f;
    glow.colour = CVector(0.9f, 0.72f, 0.52f);
    glow.colourSpread = CVector(0.05f, 0.05f, 0.05f);
    glow.colourFades = true;
    glow.fadeColour = CVector(0.8f, 0.42f, 0.62f);
    glow.startAlpha = 0.22f;
    glow.endAlpha = 0.0f;
    glow.depthTested = true;
    files.push_back(PstFile("base/world/end2.pst", glow));

    files.push_back(JpegFile("base/gus/spark.jpg", SoftSprite(64, Rgb{0.9f, 0.96f, 1.0f}, Rgb{0.4f, 0.6f, 1.0f} * 0.55f, 0.2f, 2.2f), 95));
    files.push_back(JpegFile("base/world/heart.jpg", HeartSprite(128), 95));
    files.push_back(JpegFile("base/world/spark.jpg", SoftSprite(64, Rgb{1.0f, 0.97f, 0.86f}, Rgb{1.0f, 0.7f, 0.35f} * 0.55f, 0.2f, 2.2f), 95));
    files.push_back(JpegFile("base/world/halo.jpg", SoftSprite(128, Rgb{1.0f, 0.95f, 0.88f} * 0.8f, Rgb{1.0f, 0.78f, 0.6f} * 0.7f, 0.16f, 1.8f), 95));
    return files;
}

}  // namespace

std::vector<ModelJob> ParticleJobs() {
    return {{"base/title/title.pst", TitleSystems}, {"base/gus/gus.pst", ReunionSystems}};
}

}  // namespace content
