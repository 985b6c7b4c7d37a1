#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/Bmp.h"
#include "launcher/Launcher.h"
#include "platform/LauncherWindow.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

constexpr Rgb kSkin{10, 20, 30};
constexpr Rgb kBup{200, 0, 0};
constexpr Rgb kBdown{0, 200, 0};
constexpr Rgb kCup{0, 0, 200};
constexpr Rgb kCdown{200, 200, 0};
constexpr Rgb kGold{227, 156, 43};

fs::path TempDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("mirelune-launcher-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Flat24(int size, Rgb c) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < size * size; ++i) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    return content::EncodeBmp24(size, size, rgb);
}

// A resource folder of flat pictures: an 8-bit skin of one colour and four
// toggles of four others.
fs::path MakeResources(const std::string& name) {
    fs::path dir = TempDir(name);
    std::array<content::PaletteEntry, 256> palette{};
    palette[3] = {kSkin.r, kSkin.g, kSkin.b};
    Write(dir / "skin.bmp", content::EncodeBmp8(512, 512, std::vector<uint8_t>(512 * 512, 3), palette));
    Write(dir / "bup.bmp", Flat24(16, kBup));
    Write(dir / "bdown.bmp", Flat24(16, kBdown));
    Write(dir / "cup.bmp", Flat24(16, kCup));
    Write(dir / "cdown.bmp", Flat24(16, kCdown));
    return dir;
}

Rgb At(const platform::Picture* p, int x, int y) {
    Rgb c{};
    platform::PixelAt(p, x, y, c.r, c.g, c.b);
    return c;
}

// The toggle picture each of items 0..6 shows.
void ExpectToggles(const platform::Picture* face, const Rgb (&expected)[7]) {
    const int ys[7] = {110, 130, 150, 225, 245, 315, 335};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(At(face, 260, ys[i]) == expected[i]);
        EXPECT_TRUE(At(face, 275, ys[i] + 15) == expected[i]);
        EXPECT_TRUE(At(face, 259, ys[i]) == kSkin);
        EXPECT_TRUE(At(face, 276, ys[i] + 8) == kSkin);
        EXPECT_TRUE(At(face, 268, ys[i] + 16) == kSkin);
    }
}

TEST(LauncherFace, SkinAndTogglePicturesFollowTheStates) {
    fs::path res = MakeResources("paint");
    Launcher launcher;
    ASSERT_TRUE(launcher.LoadLauncherBitmaps(res.string()));
    platform::Picture* face = platform::CreatePicture(512, 512);
    launcher.PaintLauncher(face);
    EXPECT_TRUE(At(face, 0, 0) == kSkin);
    EXPECT_TRUE(At(face, 511, 511) == kSkin);
    EXPECT_TRUE(At(face, 300, 115) == kSkin);  // labels are not part of this step
    ExpectToggles(face, {kBup, kBup, kBdown, kBup, kBdown, kCdown, kCdown});

    LauncherPanel& panel = launcher.Panel();
    panel.Press(300, 115);  // 1152x864
    panel.Press(300, 230);  // 32 bits
    panel.Press(300, 320);  // fullscreen off
    launcher.PaintLauncher(face);
    ExpectToggles(face, {kBdown, kBup, kBup, kBdown, kBup, kCup, kCdown});
    platform::FreePicture(face);
    fs::remove_all(res);
}

bool IsGold(Rgb c) { return c == kGold; }
bool IsBlack(Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; }

struct LabelInk {
    int black = 0, gold = 0, other = 0;
};

// What the letters left in the box of item i (101 x 22 from its label's
// corner, over the flat skin).
LabelInk InkIn(const platform::Picture* face, int x0, int y0) {
    LabelInk ink;
    for (int y = y0; y < y0 + 22; ++y)
        for (int x = x0; x < x0 + 101; ++x) {
            Rgb c = At(face, x, y);
            if (c == kSkin) continue;
            if (IsBlack(c)) ++ink.black;
            else if (IsGold(c)) ++ink.gold;
            else ++ink.other;
        }
    return ink;
}

TEST(LauncherFace, LabelsInBlackAndTheHoveredOneInGold) {
    if (platform::FindLabelFontFile().empty()) GTEST_SKIP() << "no label font installed";
    fs::path res = MakeResources("labels");
    Launcher launcher;
    ASSERT_TRUE(launcher.LoadLauncherBitmaps(res.string()));
    platform::Picture* face = platform::CreatePicture(512, 512);
    launcher.Panel().HoverLauncherItems(60, 440);  // Launch
    launcher.PaintLauncher(face);
    launcher.DrawLauncherLabels(face);

    for (int i = 0; i < kLauncherItemCount; ++i) {
        SCOPED_TRACE(i);
        const LauncherItem& item = launcher.Panel().Item(i);
        LabelInk ink = InkIn(face, item.labelX, item.labelY);
        if (i == kLauncherLaunch) {
            EXPECT_GT(ink.gold, 20);
            EXPECT_EQ(ink.black, 0);
        } else {
            EXPECT_GT(ink.black, 20);
            EXPECT_EQ(ink.gold, 0);
        }
    }
    // The letters stay in their boxes: the face is the bare skin elsewhere,
    // and the space just left of each label shows its toggle or the skin.
    int stray = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            bool inLabel = false;
            for (int i = 0; i < kLauncherItemCount; ++i) {
                const LauncherItem& item = launcher.Panel().Item(i);
                if (x >= item.labelX && x <= item.labelX + 100 && y >= item.labelY && y < item.labelY + 22)
                    inLabel = true;
                if (i <= 6 && x >= item.toggleX && x < item.toggleX + 16 && y >= item.toggleY &&
                    y < item.toggleY + 16)
                    inLabel = true;
            }
            if (!inLabel && !(At(face, x, y) == kSkin)) ++stray;
        }
    EXPECT_EQ(stray, 0);
    // The labels start at their positions: some ink within the first few
    // columns and rows of "1152x864".
    LabelInk start = InkIn(face, 280, 110);
    EXPECT_GT(start.black, 0);
    int early = 0;
    for (int y = 110; y < 126; ++y)
        for (int x = 280; x < 286; ++x) early += At(face, x, y) == kSkin ? 0 : 1;
    EXPECT_GT(early, 0);
    platform::FreePicture(face);
    fs::remove_all(res);
}

TEST(LauncherFace, AnyMissingBitmapFailsTheLoad) {
    for (const char* name : {"skin.bmp", "bup.bmp", "bdown.bmp", "cup.bmp", "cdown.bmp"}) {
        SCOPED_TRACE(name);
        fs::path res = MakeResources(std::string("missing-") + name);
        fs::remove(res / name);
        Launcher launcher;
        EXPECT_FALSE(launcher.LoadLauncherBitmaps(res.string()));
        fs::remove_all(res);
    }
    // A file that is no bitmap counts as missing.
    fs::path res = MakeResources("broken");
    Write(res / "cup.bmp", {'B', 'M', 0, 0});
    Launcher launcher;
    EXPECT_FALSE(launcher.LoadLauncherBitmaps(res.string()));
    // And the same launcher loads again from a good folder.
    Write(res / "cup.bmp", Flat24(16, kCup));
    EXPECT_TRUE(launcher.LoadLauncherBitmaps(res.string()));
    fs::remove_all(res);
}

TEST(LauncherResources, FolderRule) {
    fs::path root = TempDir("rule");
    fs::path data = root / "data", exe = root / "bin";
    fs::create_directories(exe);
    fs::create_directories(data);
    auto rule = [&](const std::string& d) { return fs::path(LauncherResourceFolder(d, exe.string())); };

    // Nothing exists: the first candidate is named (and its bitmaps missing).
    EXPECT_EQ(rule(data.string()), data / "res");
    EXPECT_EQ(rule(""), exe / "res");
    // A build folder: <exe>/data/res.
    fs::create_directories(exe / "data" / "res");
    EXPECT_EQ(rule(""), exe / "data" / "res");
    EXPECT_EQ(rule(data.string()), exe / "data" / "res");
    // Next to the program: <exe>/res comes first.
    fs::create_directories(exe / "res");
    EXPECT_EQ(rule(""), exe / "res");
    // --data DIR with its own res wins over both.
    fs::create_directories(data / "res");
    EXPECT_EQ(rule(data.string()), data / "res");
    fs::remove_all(root);

    EXPECT_FALSE(ExecutableFolder().empty());
    EXPECT_TRUE(fs::is_directory(ExecutableFolder()));
}

}  // namespace
