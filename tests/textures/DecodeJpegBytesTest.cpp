// The JPEG decoder on bytes in memory against the same decoder on a file:
// the web pack's pictures are made from bytes, the show reads files.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "textures/JpegWriter.h"
#include "textures/TextureFixtures.h"
#include "textures/TextureTable.h"

namespace {

using texfix::Bytes;

// Encodes or damages small pictures in memory, then hands the same bytes to both decoders, once
// through a temporary file and once directly. Each case states whether decoding must succeed, so
// two decoders that are wrong in the same way still fail. Where a picture comes out, size, row
// length and pixels must match exactly.
TEST(DecodeJpegBytes, GivesWhatTheFileGivesOrRefusesAlike) {
    texfix::TempDir dir("jpeg-bytes");
    Bytes source;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) source.insert(source.end(), {uint8_t(x * 6), uint8_t(y * 10), uint8_t(x + y)});
    const Bytes colour = EncodeJpeg(40, 24, 3, source.data(), 85);
    const Bytes tiny = texfix::TinyGreyJpeg();
    Bytes extraneous = tiny;  // decodes with a warning, and is kept
    // Offset 71 skips the 2-byte SOI and the quantisation table (5 header bytes, 64 entries), so
    // the zeros fall between segments, not inside one.
    extraneous.insert(extraneous.begin() + 2 + 5 + 64, {0x00, 0x00});

    struct Case {
        const char* name;
        Bytes bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"colour", colour, true},
        {"grey", tiny, true},
        {"extraneous-bytes", extraneous, true},
        {"empty", {}, false},
        {"text", Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, false},
        {"cut-in-half", Bytes(colour.begin(), colour.begin() + static_cast<long>(colour.size() / 2)), false},
        {"no-end-marker", Bytes(colour.begin(), colour.end() - 2), false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(std::string(c.name) + ".jpg", c.bytes);
        testing::internal::CaptureStderr();  // the warning, shown by both
        const auto fromFile = DecodeJpegFile(path.c_str());
        // For "empty" the size is 0 and data() may be null.
        const auto fromBytes = DecodeJpegBytes(c.bytes.data(), c.bytes.size());
        // Ends the capture before the assertions, which can leave the test early; the text itself
        // is not compared.
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(fromFile != nullptr, c.decodes) << c.name;
        ASSERT_EQ(fromBytes != nullptr, c.decodes) << c.name;
        // Refused cases have null pictures, which the comparisons below would dereference.
        if (!c.decodes) continue;
        EXPECT_EQ(fromBytes->width, fromFile->width) << c.name;
        EXPECT_EQ(fromBytes->height, fromFile->height) << c.name;
        EXPECT_EQ(fromBytes->rowBytes, fromFile->rowBytes) << c.name;
        EXPECT_TRUE(fromBytes->pixels == fromFile->pixels) << c.name;
    }
}

}  // namespace
