/*
 * Compares two glyphs through the integer bit patterns of their floats, covering metrics,
 * contours, triangles and side points. Plain float equality would accept 0 against -0, whose bits
 * are 0x00000000 and 0x80000000, and reject a NaN against itself.
 */
#include "support/GlyphCompare.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

std::vector<uint32_t> Bits(const std::vector<float>& values) {
    std::vector<uint32_t> bits;
    for (float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
    return bits;
}

}  // namespace

void ExpectSameGlyph(const OutlineGlyph& a, const OutlineGlyph& b, const std::string& what) {
    const GlyphMetricsFloat& m = a.metrics;
    const GlyphMetricsFloat& n = b.metrics;
    EXPECT_EQ(Bits({m.blackBoxX, m.blackBoxY, m.originX, m.originY, m.cellIncX, m.cellIncY}),
              Bits({n.blackBoxX, n.blackBoxY, n.originX, n.originY, n.cellIncX, n.cellIncY}))
        << what;
    // The loop indexes both lists by a's count, so a size mismatch must leave the function here.
    ASSERT_EQ(a.contours.size(), b.contours.size()) << what;
    for (size_t i = 0; i < a.contours.size(); ++i) EXPECT_EQ(Bits(a.contours[i]), Bits(b.contours[i])) << what;
    EXPECT_EQ(Bits(a.triangles), Bits(b.triangles)) << what;
    ASSERT_EQ(a.sides.size(), b.sides.size()) << what;
    for (size_t i = 0; i < a.sides.size(); ++i) EXPECT_EQ(Bits(a.sides[i].points), Bits(b.sides[i].points)) << what;
}
