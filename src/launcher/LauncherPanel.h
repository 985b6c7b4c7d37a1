// What the launcher offers and how it answers the mouse: nine items with
// their places on the skin, their on/off states and hovered flags, the hit
// tests, the radio groups and switches, and the settings that Launch gives.
// Plain values only; the window that shows them is in Launcher.h.
//
// Every position here is in skin pixels, origin at the top-left corner of
// the skin. The launcher window has neither frame nor caption, so the skin
// fills it exactly: a cursor's skin position is its screen position minus the
// window's top-left corner, and the window's shape is cut from the mask at
// those same pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "launcher/DemoSettings.h"

enum class LauncherItemKind { Resolution, ColourDepth, Switch, Command };

struct LauncherItem {
    LauncherItemKind kind;
    int toggleX, toggleY;  // where its 16 x 16 toggle picture goes (items 0..6)
    int hitX, hitY;        // origin of its hit box
    const char* label;
    int labelX, labelY;
    bool on;               // items 0..6
    bool hovered;
};

struct LauncherRect {
    int left, top, right, bottom;  // right and bottom exclusive
};

constexpr int kLauncherItemCount = 9;
constexpr int kLauncherLaunch = 7;
constexpr int kLauncherExit = 8;
constexpr int kLauncherSkinSize = 512;
constexpr int kLauncherToggleSize = 16;

class LauncherPanel {
public:
    LauncherPanel() { Reset(); }

    // Items, states and hit boxes as at start: 800x600, 16 bits, fullscreen
    // and design on, nothing hovered.
    void Reset();

    const LauncherItem& Item(int i) const { return items_[i]; }
    // Whether item `i`'s hit box (101 x 16 pixels, bounds inclusive) holds
    // the skin point.
    bool InHitBox(int i, int x, int y) const;

    // Updates every hovered flag for the cursor at skin (x, y) and returns
    // the highest hovered item, or -1. Each label whose flag changed is
    // marked for repainting.
    int HoverLauncherItems(int x, int y);

    // A press at skin (x, y) on a toggle box (17 x 17 pixels, bounds
    // inclusive): a radio item that is off comes on and turns the others of
    // its group off; one that is on stays so; a switch flips. True when the
    // point hit a toggle box.
    bool ClickLauncherItem(int x, int y);

    // The message loop's answer to the left button going down with the
    // cursor at skin (x, y): a press in an item's label box acts on its
    // toggle, Launch fills DemoSettings and gives LauncherLaunch, Exit gives
    // LauncherExit. Returns the launcher state afterwards (LauncherRunning
    // when the launcher goes on).
    int Press(int x, int y);

    // The settings the items stand for now.
    DemoSettingsRecord ChosenSettings() const;

    // Areas to repaint since the last call (label boxes and toggles whose
    // look changed); empties the list.
    std::vector<LauncherRect> TakeRepaints();

private:
    void Changed(const LauncherRect& area) { repaints_.push_back(area); }
    LauncherRect ToggleRect(int i) const;

    LauncherItem items_[kLauncherItemCount];
    std::vector<LauncherRect> repaints_;
};

// The window's shape from the raw mask "skin.zub" (256 rows of 256 bytes):
// every non-zero byte at row i, column j puts the pixels x = 2j .. 2j + 3,
// y = 2i .. 2i + 1 of the skin inside (4 wide, 2 high), clipped to the skin.
// Returns skin-size x skin-size bytes, 1 inside and 0 outside; all 0 when
// the mask has no non-zero byte. A mask shorter than 65536 bytes counts as
// zero-filled to that length; bytes past it are ignored.
std::vector<uint8_t> LauncherShapePixels(const std::vector<uint8_t>& mask);
