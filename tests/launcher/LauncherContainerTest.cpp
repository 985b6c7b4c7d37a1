// The data set's container, as the generator writes it, opened the way the
// program opens it on Launch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "archive/RarArchive.h"
#include "archive/RarTestUtil.h"
#include "content/PackContainer.h"
#include "launcher/Container.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Four files lie under base/ and two do not, so the pack also shows what is left out. The empty
// picture covers an entry without data.
const std::vector<content::PackFile> kPack = {
    {"base/font.jpg", Bytes("font picture")},
    {"base/picts/screen.jpg", Bytes("vignette")},
    {"base/picts/empty.jpg", {}},
    {"base/world/forest/forest.map", Bytes("map 1 2 3")},
    {"res/skin.zub", Bytes("mask")},
    {"mirel_lune.ogg", Bytes("music")},
};

TEST(LauncherContainer, GeneratedContainerUnpacksWithItsSettings) {
    std::vector<content::PackFile> made = content::MakeContainerFiles(kPack);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].path, "mirel.mrv");
    EXPECT_EQ(made[1].path, "mirel.cfg");

    rartest::TempDir dir;
    fs::path root = dir.Path();
    // Both files go into one folder because the settings are looked up from the container's own
    // path.
    for (const content::PackFile& f : made) WriteFile(root / f.path, f.bytes);

    // The settings file names an 8-character password and the constant; the
    // container starts with the RAR marker shifted by that constant.
    ContainerSettings settings = LoadContainerSettings((root / "mirel.mrv").string());
    EXPECT_EQ(settings.password.size(), 8u);
    // A zero constant would let the marker check below pass on a container that was never shifted.
    EXPECT_NE(settings.scramble, 0);
    const uint8_t marker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    // The cast brings the difference back into a byte. With a constant of 0xF0, for example, 0x52
    // is stored as 0x42, and 0x42 - 0xF0 is -174, which wraps to 82, or 0x52 again.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(static_cast<uint8_t>(made[0].bytes[i] - settings.scramble), marker[i]);

    ASSERT_TRUE(UnscrambleFile((root / "mirel.mrv").string(), (root / "mirel.tmp").string(),
                               settings.scramble));
    archive::RarArchive rar;
    ASSERT_TRUE(rar.Open((root / "mirel.tmp").string()));
    EXPECT_TRUE(rar.Damage().empty());
    // Directories first, each before what it holds; files stored and encrypted.
    std::vector<std::string> names;
    // Once a file has been seen no directory may follow, so unpacking in archive order finds each
    // listed directory made before the files.
    bool seenFile = false;
    for (const archive::RarEntry& e : rar.Entries()) {
        names.push_back(e.name);
        if (e.directory) {
            EXPECT_FALSE(seenFile) << e.name;
            EXPECT_EQ(e.attributes, 0x10u) << e.name;
        } else {
            seenFile = true;
            EXPECT_TRUE(e.encrypted) << e.name;
            EXPECT_EQ(e.method, 0x30) << e.name;
            EXPECT_EQ(e.unpackVersion, 20) << e.name;
            // (An empty file has nothing to decrypt and nothing to check.)
            if (e.unpackedSize > 0) {
                // A wrong password must be noticed as a failure, not handed back as garbled bytes.
                EXPECT_FALSE(rar.Extract(e, "wrongpass")) << e.name;
            }
        }
    }
    // The pack lists screen.jpg before empty.jpg while the archive has them the other way round:
    // the entries follow sorted names, not the order of the input. Names inside the archive use
    // backslashes.
    EXPECT_EQ(names, (std::vector<std::string>{"base", "base\\picts", "base\\world", "base\\world\\forest",
                                               "base\\font.jpg", "base\\picts\\empty.jpg",
                                               "base\\picts\\screen.jpg",
                                               "base\\world\\forest\\forest.map"}));

    // Only the base tree travels in the container.
    fs::path out = root / "out";
    fs::create_directories(out);
    // Counts the four files, the empty one included; the directories do not add to it.
    EXPECT_EQ(ExtractArchive((root / "mirel.tmp").string(), settings.password, out.string()), 4);
    std::map<std::string, std::vector<uint8_t>> unpacked;
    // Paths are made relative to the output folder and given forward slashes so that they match
    // the form used in kPack. Comparing whole maps then catches missing, extra and altered files
    // alike.
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) unpacked[fs::relative(e.path(), out).generic_string()] = ReadFile(e.path());
    std::map<std::string, std::vector<uint8_t>> expected;
    for (const content::PackFile& f : kPack)
        if (f.path.rfind("base/", 0) == 0) expected[f.path] = f.bytes;
    EXPECT_EQ(unpacked, expected);
}

// Two runs over equal input must agree byte for byte, so the container may not depend on the clock
// or on random values.
TEST(LauncherContainer, SameFilesGiveTheSameContainer) {
    std::vector<content::PackFile> a = content::MakeContainerFiles(kPack);
    std::vector<content::PackFile> b = content::MakeContainerFiles(kPack);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].bytes == b[i].bytes) << a[i].path;
    // Without a base tree the container is an archive with no entries.
    std::vector<content::PackFile> none = content::MakeContainerFiles({{"res/skin.bmp", Bytes("x")}});
    ASSERT_EQ(none.size(), 2u);
    std::vector<uint8_t> archive = none[0].bytes;
    // The shift is undone by hand here with the generator's own constant, so the bytes can be
    // opened from memory without a settings file.
    for (uint8_t& v : archive) v = static_cast<uint8_t>(v - content::PackContainerSettings().scramble);
    archive::RarArchive rar;
    ASSERT_TRUE(rar.OpenBytes(archive));
    EXPECT_TRUE(rar.Entries().empty());
}

}  // namespace
