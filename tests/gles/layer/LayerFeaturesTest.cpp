// Each drawing of Features.h made through the layer on OpenGL ES 3 and
// compared with the desktop GL's picture of it (gles_features_gl, run once
// per test program into a temporary directory): the pixels within the
// drawing's tolerance, the numbers it read back the same.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gles/layer/Features.h"
#include "support/GLTestContext.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing picture shows up in the size
// check of the test and not here.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before the
// function returns.
void WriteWhole(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The lines of `a` and `b` that differ, side by side.
std::string LineDifferences(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb, out;
    while (true) {
        // Both texts are read in every round, so they advance in step, and the loop ends only when
        // both have run out. "1\n2\n" against "1\n" gives one difference: 2 on the desktop side,
        // (none) on the layer's.
        const bool ga = static_cast<bool>(std::getline(sa, la)), gb = static_cast<bool>(std::getline(sb, lb));
        if (!ga && !gb) break;
        if (!ga) la = "(none)";
        if (!gb) lb = "(none)";
        if (la != lb) out += "  desktop: " + la + "\n  layer:   " + lb + "\n";
    }
    return out;
}

class LayerFeature : public testing::TestWithParam<size_t> {
public:
    static void SetUpTestSuite() {
        // mkdtemp writes the name it chose over the X's, so this must be a writable array. On
        // failure reference_ stays empty and each test stops at its first assertion.
        char pattern[] = "/tmp/gles_features_XXXXXX";
        if (!mkdtemp(pattern)) return;
        const std::string command = std::string("'") + MIRELUNE_FEATURES_GL + "' " + pattern;
        const int status = std::system(command.c_str());
        // The exit code means something only after a normal exit. reference_ is set on success
        // alone, so a half-written set of pictures is never compared.
        if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) reference_ = pattern;
        else std::filesystem::remove_all(pattern);
    }
    static void TearDownTestSuite() {
        // Kept when a picture differed, with the layer's beside it.
        if (!reference_.empty() && !keep_) std::filesystem::remove_all(reference_);
    }

protected:
    // GoogleTest makes a new fixture object for each test, so what must last from the suite's
    // set-up to its tear-down is static.
    static inline std::string reference_;
    static inline bool keep_ = false;
};

TEST_P(LayerFeature, MatchesTheDesktopGL) {
    const Feature& feature = Features()[GetParam()];
    ASSERT_FALSE(reference_.empty()) << "gles_features_gl made no reference pictures";
    ASSERT_TRUE(EnsureGLTestContext()) << "no OpenGL ES context";
    const std::filesystem::path dir = reference_;
    const std::string expected = ReadWhole(dir / (std::string(feature.name) + ".rgba"));
    const std::string expectedValues = ReadWhole(dir / (std::string(feature.name) + ".values"));
    // 128 x 128 x 4 = 65536 bytes. The loop below indexes `expected` with offsets into `pixels`,
    // so a short file has to stop the test here.
    ASSERT_EQ(expected.size(), static_cast<size_t>(kFeatureSize) * kFeatureSize * 4);

    std::string values;
    const std::vector<uint8_t> pixels = DrawFeature(feature, values);
    int largest = 0, differing = 0, firstX = -1, firstY = -1;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        int worst = 0;
        // A pixel counts once, by its worst channel: differences of 2, 0, 5 and 1 make 5. The cast
        // to uint8_t matters where char is signed, as a byte of 255 would otherwise read as -1.
        for (size_t k = 0; k < 4; ++k)
            worst = std::max(worst, std::abs(static_cast<int>(pixels[i + k]) -
                                             static_cast<int>(static_cast<uint8_t>(expected[i + k]))));
        largest = std::max(largest, worst);
        if (worst > feature.tolerance) {
            if (differing++ == 0) {
                // Byte offset 1032 is pixel 258, which is column 2 of row 2, counted from the
                // bottom.
                firstX = static_cast<int>(i / 4) % kFeatureSize;
                firstY = static_cast<int>(i / 4) / kFeatureSize;
            }
        }
    }
    const bool same = differing <= feature.pixelsAllowed && values == expectedValues;
    if (!same) {
        keep_ = true;
        WriteWhole(dir / (std::string(feature.name) + ".layer.rgba"), pixels.data(), pixels.size());
        WriteWhole(dir / (std::string(feature.name) + ".layer.values"), values.data(), values.size());
    }
    EXPECT_LE(differing, feature.pixelsAllowed) << differing << " pixels differ by more than " << feature.tolerance
                            << "; the largest difference is " << largest << ", the first at (" << firstX << ", "
                            << firstY << "); pictures in " << reference_;
    EXPECT_TRUE(values == expectedValues) << "read back differently:\n" << LineDifferences(expectedValues, values);
}

// The parameter is an index into Features(), with the end excluded. The drawing's name becomes
// part of the test's name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Features, LayerFeature, testing::Range<size_t>(0, Features().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(Features()[info.param].name);
                         });

}  // namespace
