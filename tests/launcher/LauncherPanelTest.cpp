#include "launcher/LauncherPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Skin points inside each item's label box (away from its toggle).
struct Spot {
    int x, y;
};
constexpr Spot kLabel[kLauncherItemCount] = {{330, 115}, {330, 135}, {330, 155}, {330, 230}, {330, 250},
                                             {330, 320}, {330, 340}, {90, 435}, {330, 435}};

std::vector<bool> States(const LauncherPanel& panel) {
    std::vector<bool> on;
    for (int i = 0; i <= 6; ++i) on.push_back(panel.Item(i).on);
    return on;
}

int OnCount(const LauncherPanel& panel, int first, int last) {
    int n = 0;
    for (int i = first; i <= last; ++i) n += panel.Item(i).on ? 1 : 0;
    return n;
}

TEST(LauncherPanel, TableAndDefaults) {
    LauncherPanel panel;
    const char* labels[] = {"1152x864", "1024x768", "800x600", "32 bits", "16 bits",
                            "fullscreen", "design", "Launch", "Exit"};
    const int hitY[] = {110, 130, 150, 225, 245, 315, 335, 430, 430};
    for (int i = 0; i < kLauncherItemCount; ++i) {
        SCOPED_TRACE(i);
        const LauncherItem& item = panel.Item(i);
        EXPECT_EQ(std::string(item.label), labels[i]);
        EXPECT_EQ(item.hitY, hitY[i]);
        EXPECT_EQ(item.labelY, hitY[i]);
        EXPECT_EQ(item.labelX, item.hitX + 20);
        EXPECT_FALSE(item.hovered);
        if (i <= 6) {
            EXPECT_EQ(item.toggleX, 260);
            EXPECT_EQ(item.toggleY, hitY[i]);
            EXPECT_EQ(item.hitX, 260);
        }
    }
    EXPECT_EQ(panel.Item(7).hitX, 50);
    EXPECT_EQ(panel.Item(8).hitX, 290);
    EXPECT_EQ(States(panel), (std::vector<bool>{false, false, true, false, true, true, true}));
}

TEST(LauncherPanel, LaunchWithNoChangeGivesTheDefaults) {
    LauncherPanel panel;
    DemoSettings = {1152, 864, 32, false, false};
    EXPECT_EQ(panel.Press(kLabel[kLauncherLaunch].x, kLabel[kLauncherLaunch].y), LauncherLaunch);
    EXPECT_EQ(DemoSettings.width, 800);
    EXPECT_EQ(DemoSettings.height, 600);
    EXPECT_EQ(DemoSettings.colorBits, 16);
    EXPECT_TRUE(DemoSettings.fullscreen);
    EXPECT_TRUE(DemoSettings.design);
}

TEST(LauncherPanel, LaunchGivesWhatWasChosen) {
    struct Case {
        std::vector<int> presses;  // items pressed on their labels, in order
        int width, height, bits;
        bool fullscreen, design;
    } cases[] = {
        {{0}, 1152, 864, 16, true, true},
        {{1, 3}, 1024, 768, 32, true, true},
        {{0, 2, 5}, 800, 600, 16, false, true},
        {{6, 4, 3, 5, 5}, 800, 600, 32, true, false},
        {{1, 0, 1, 3, 4, 6, 6, 5}, 1024, 768, 16, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.presses));
        LauncherPanel panel;
        for (int item : c.presses) EXPECT_EQ(panel.Press(kLabel[item].x, kLabel[item].y), LauncherRunning);
        DemoSettings = {};
        ASSERT_EQ(panel.Press(kLabel[kLauncherLaunch].x, kLabel[kLauncherLaunch].y), LauncherLaunch);
        EXPECT_EQ(DemoSettings.width, c.width);
        EXPECT_EQ(DemoSettings.height, c.height);
        EXPECT_EQ(DemoSettings.colorBits, c.bits);
        EXPECT_EQ(DemoSettings.fullscreen, c.fullscreen);
        EXPECT_EQ(DemoSettings.design, c.design);
    }
}

TEST(LauncherPanel, ExitLeavesTheSettingsAlone) {
    LauncherPanel panel;
    panel.Press(kLabel[0].x, kLabel[0].y);
    DemoSettings = {640, 480, 32, false, false};
    EXPECT_EQ(panel.Press(kLabel[kLauncherExit].x, kLabel[kLauncherExit].y), LauncherExit);
    EXPECT_EQ(DemoSettings.width, 640);
    EXPECT_FALSE(DemoSettings.design);
    // Elsewhere on the face nothing happens.
    EXPECT_EQ(panel.Press(200, 480), LauncherRunning);
    EXPECT_EQ(panel.Press(10, 10), LauncherRunning);
}

TEST(LauncherPanel, RadioGroupsKeepExactlyOneOn) {
    LauncherPanel panel;
    const int order[] = {0, 1, 1, 2, 0, 3, 3, 4, 4, 2, 3, 1, 4};
    for (int item : order) {
        SCOPED_TRACE(item);
        panel.TakeRepaints();
        bool wasOn = panel.Item(item).on;
        panel.Press(kLabel[item].x, kLabel[item].y);
        EXPECT_TRUE(panel.Item(item).on);
        EXPECT_EQ(OnCount(panel, 0, 2), 1);
        EXPECT_EQ(OnCount(panel, 3, 4), 1);
        // The switches are never touched by the radio items.
        EXPECT_TRUE(panel.Item(5).on);
        EXPECT_TRUE(panel.Item(6).on);
        // A radio item that is on already changes nothing and repaints nothing.
        if (wasOn) EXPECT_TRUE(panel.TakeRepaints().empty());
        else EXPECT_EQ(panel.TakeRepaints().size(), 2u);  // it and the one that went off
    }
}

TEST(LauncherPanel, SwitchesFlipOnEveryPress) {
    LauncherPanel panel;
    for (int item : {5, 6}) {
        for (int k = 0; k < 4; ++k) {
            bool before = panel.Item(item).on;
            panel.TakeRepaints();
            panel.Press(kLabel[item].x, kLabel[item].y);
            EXPECT_EQ(panel.Item(item).on, !before);
            std::vector<LauncherRect> repaint = panel.TakeRepaints();
            ASSERT_EQ(repaint.size(), 1u);
            EXPECT_EQ(repaint[0].left, 260);
            EXPECT_EQ(repaint[0].top, panel.Item(item).toggleY);
            EXPECT_EQ(repaint[0].right, 276);
            EXPECT_EQ(repaint[0].bottom, panel.Item(item).toggleY + 16);
        }
    }
    EXPECT_EQ(States(panel), (std::vector<bool>{false, false, true, false, true, true, true}));
}

TEST(LauncherPanel, PressAnywhereInTheLabelBoxHitsTheToggle) {
    // The box is 101 x 16 pixels, both bounds inclusive.
    struct Case {
        int dx, dy;
        bool hits;
    } cases[] = {
        {0, 0, true},   {100, 0, true},  {0, 15, true},    {100, 15, true}, {50, 7, true},
        {101, 7, false}, {-1, 7, false}, {50, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        LauncherPanel panel;
        panel.Press(260 + c.dx, 335 + c.dy);  // "design", on at start
        EXPECT_EQ(panel.Item(6).on, !c.hits);
    }
    // The last row of a toggle (y + 16) lies below the label box but still
    // inside the toggle's own box, which a press also hits.
    LauncherPanel panel;
    panel.Press(276, 126);
    EXPECT_TRUE(panel.Item(0).on);
    EXPECT_FALSE(panel.Item(2).on);
    panel.Press(277, 146);  // right of item 1's toggle, under its label box
    EXPECT_FALSE(panel.Item(1).on);
}

TEST(LauncherPanel, ClickOnlyAnswersOnToggleBoxes) {
    LauncherPanel panel;
    EXPECT_FALSE(panel.ClickLauncherItem(300, 115));  // on a label, not its toggle
    EXPECT_FALSE(panel.ClickLauncherItem(259, 110));
    EXPECT_FALSE(panel.ClickLauncherItem(260, 127));
    EXPECT_TRUE(panel.ClickLauncherItem(276, 110));   // a radio item that is off
    EXPECT_TRUE(panel.Item(0).on);
    EXPECT_TRUE(panel.ClickLauncherItem(265, 115));   // already on: true, unchanged
    EXPECT_TRUE(panel.Item(0).on);
    EXPECT_TRUE(panel.ClickLauncherItem(260, 351));   // design's box, bottom row
    EXPECT_FALSE(panel.Item(6).on);
    // The Launch and Exit labels have no toggle.
    EXPECT_FALSE(panel.ClickLauncherItem(55, 435));
    EXPECT_FALSE(panel.ClickLauncherItem(295, 435));
}

TEST(LauncherPanel, HoverBoxesAreInclusiveAndRepaintOnlyOnChange) {
    LauncherPanel panel;
    // Two points 100 pixels apart hover the same label.
    EXPECT_EQ(panel.HoverLauncherItems(50, 430), kLauncherLaunch);
    EXPECT_TRUE(panel.Item(kLauncherLaunch).hovered);
    std::vector<LauncherRect> repaint = panel.TakeRepaints();
    ASSERT_EQ(repaint.size(), 1u);
    EXPECT_EQ(repaint[0].left, 50);
    EXPECT_EQ(repaint[0].top, 430);
    EXPECT_EQ(repaint[0].right, 150);
    EXPECT_EQ(repaint[0].bottom, 452);
    EXPECT_EQ(panel.HoverLauncherItems(150, 445), kLauncherLaunch);
    EXPECT_TRUE(panel.TakeRepaints().empty());
    // One step past either bound leaves it.
    EXPECT_EQ(panel.HoverLauncherItems(151, 445), -1);
    EXPECT_FALSE(panel.Item(kLauncherLaunch).hovered);
    EXPECT_EQ(panel.TakeRepaints().size(), 1u);
    EXPECT_EQ(panel.HoverLauncherItems(50, 446), -1);
    EXPECT_EQ(panel.HoverLauncherItems(49, 430), -1);
    EXPECT_TRUE(panel.TakeRepaints().empty());

    // Moving from one label to the next repaints both.
    EXPECT_EQ(panel.HoverLauncherItems(300, 112), 0);
    panel.TakeRepaints();
    EXPECT_EQ(panel.HoverLauncherItems(300, 132), 1);
    EXPECT_EQ(panel.TakeRepaints().size(), 2u);
    EXPECT_FALSE(panel.Item(0).hovered);
    EXPECT_TRUE(panel.Item(1).hovered);
    for (int i : {2, 3, 4, 5, 6, 7, 8}) EXPECT_FALSE(panel.Item(i).hovered);
    // Hovering never changes a state.
    EXPECT_EQ(States(panel), (std::vector<bool>{false, false, true, false, true, true, true}));
}

TEST(LauncherPanel, ResetBringsBackTheStart) {
    LauncherPanel panel;
    panel.Press(kLabel[0].x, kLabel[0].y);
    panel.Press(kLabel[5].x, kLabel[5].y);
    panel.HoverLauncherItems(kLabel[3].x, kLabel[3].y);
    panel.Reset();
    EXPECT_EQ(States(panel), (std::vector<bool>{false, false, true, false, true, true, true}));
    EXPECT_FALSE(panel.Item(3).hovered);
    EXPECT_TRUE(panel.TakeRepaints().empty());
}

// ---- the window's shape -------------------------------------------------------

int Inside(const std::vector<uint8_t>& pixels, int x, int y) { return pixels[static_cast<size_t>(y) * 512 + x]; }

int Count(const std::vector<uint8_t>& pixels) {
    int n = 0;
    for (uint8_t v : pixels) n += v ? 1 : 0;
    return n;
}

TEST(LauncherShape, EachByteCoversFourByTwoPixels) {
    std::vector<uint8_t> mask(65536, 0);
    mask[0] = 1;                 // row 0, column 0
    mask[10 * 256 + 20] = 0xFF;  // row 10, column 20: x 40..43, y 20..21
    mask[5 * 256 + 255] = 7;     // last column: x 510..511 only (clipped)
    std::vector<uint8_t> pixels = LauncherShapePixels(mask);
    ASSERT_EQ(pixels.size(), 512u * 512u);
    EXPECT_EQ(Count(pixels), 8 + 8 + 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Inside(pixels, x, y), 1);
    EXPECT_EQ(Inside(pixels, 4, 0), 0);
    EXPECT_EQ(Inside(pixels, 0, 2), 0);
    EXPECT_EQ(Inside(pixels, 40, 20), 1);
    EXPECT_EQ(Inside(pixels, 43, 21), 1);
    EXPECT_EQ(Inside(pixels, 39, 20), 0);
    EXPECT_EQ(Inside(pixels, 44, 20), 0);
    EXPECT_EQ(Inside(pixels, 40, 22), 0);
    EXPECT_EQ(Inside(pixels, 510, 10), 1);
    EXPECT_EQ(Inside(pixels, 511, 11), 1);
    EXPECT_EQ(Inside(pixels, 509, 10), 0);
}

TEST(LauncherShape, NeighbouringBytesOverlapIntoOneBand) {
    // A full row of bytes: the 4-pixel rectangles overlap into one band 512
    // wide; a full mask covers the whole skin.
    std::vector<uint8_t> mask(65536, 0);
    for (int j = 0; j < 256; ++j) mask[100 * 256 + j] = 1;
    std::vector<uint8_t> pixels = LauncherShapePixels(mask);
    EXPECT_EQ(Count(pixels), 512 * 2);
    EXPECT_EQ(Count(LauncherShapePixels(std::vector<uint8_t>(65536, 1))), 512 * 512);
}

TEST(LauncherShape, MissingShortAndLongMasks) {
    EXPECT_EQ(Count(LauncherShapePixels({})), 0);
    EXPECT_EQ(Count(LauncherShapePixels(std::vector<uint8_t>(65536, 0))), 0);
    // A short mask: the rows it has, nothing after them.
    std::vector<uint8_t> half(256 * 128, 1);
    std::vector<uint8_t> pixels = LauncherShapePixels(half);
    EXPECT_EQ(Count(pixels), 512 * 256);
    EXPECT_EQ(Inside(pixels, 100, 255), 1);
    EXPECT_EQ(Inside(pixels, 100, 256), 0);
    // Bytes past the 65536th change nothing.
    std::vector<uint8_t> longer(65536 + 100, 0);
    for (size_t k = 65536; k < longer.size(); ++k) longer[k] = 1;
    EXPECT_EQ(Count(LauncherShapePixels(longer)), 0);
}

}  // namespace
