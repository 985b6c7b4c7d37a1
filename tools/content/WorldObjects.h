// The objects placed on the terrain worlds: conifers and broad-leaved trees
// of a trunk and cut-out leaf cards, bushes, ferns, tufts of reeds or
// flowers, rocks, glowing cards and lamps carrying a spot light. Each comes
// with the soft spheres that stand for it in the shade bake.
#pragma once

#include <cstdint>
#include <string>

#include "content/WorldArt.h"
#include "content/WorldKit.h"

namespace content::worlds {

// Materials name the texture under base/ (the mesh reader adds "base/").
struct TreeMaterials {
    std::string bark;
    std::string foliage;  // an atlas of PaintFoliage, cut out by its mask
};

// A conifer of tiers of drooping branch cards (atlas quarter `frond`).
ObjectKind MakeConifer(const std::string& file, uint32_t seed, float height, float radius, const TreeMaterials& m,
                       int frond);
// A broad-leaved tree: a trunk, a few boughs and a crown of crossed leaf
// cards, lit ones (quarter `lit`) above and shaded ones (`shaded`) below.
ObjectKind MakeBroadleaf(const std::string& file, uint32_t seed, float height, float crown, const TreeMaterials& m,
                         int lit, int shaded);
// A low clump of crossed cards.
ObjectKind MakeBush(const std::string& file, uint32_t seed, float size, const std::string& foliage, int quarter);
// Fronds arching out of the ground.
ObjectKind MakeFern(const std::string& file, uint32_t seed, float size, const std::string& foliage, int quarter);
// Crossed upright cards standing on the ground (reeds, flowers, grass).
ObjectKind MakeTuft(const std::string& file, uint32_t seed, float height, const std::string& foliage, int quarter,
                    int cards);
// A lumpy stone.
ObjectKind MakeRock(const std::string& file, uint32_t seed, V3 size, const std::string& material);
// Glowing crossed cards (drawn added) floating `lift` above the ground.
ObjectKind MakeGlow(const std::string& file, uint32_t seed, float radius, float lift, const std::string& material,
                    models::UvRect uv, int clusters);
// A slender stone post with a glowing orb on top and a spot light of the
// given colour and reach shining down from it.
ObjectKind MakeLamp(const std::string& file, uint32_t seed, float height, const std::string& stone,
                    const std::string& orbs, int orbQuarter, const float colour[3], float range);

models::UvRect Uv(int quarter);

}  // namespace content::worlds
