/*
 * Keeps the launcher's items as a table of plain values and turns cursor positions into hovered
 * flags, on/off states and a launcher state. HoverLauncherItems and ClickLauncherItem change the
 * table and queue a rectangle for each change of look, which TakeRepaints hands to the window.
 * Press finds the item under the cursor, forwards the point to ClickLauncherItem and, for Launch,
 * copies the choices into the global DemoSettings. LauncherShapePixels stands apart and works on
 * its argument alone.
 */
#include "launcher/LauncherPanel.h"

#include <algorithm>

namespace {

// A hit box is 101 x 16 pixels (both bounds inclusive); a label's repaint
// box reaches 22 pixels down to take in the letters' descenders.
constexpr int kHitWidth = 100;
constexpr int kHitHeight = 15;
constexpr int kLabelBoxHeight = 22;
// A press on a label acts at this offset inside the item's toggle.
constexpr int kToggleAim = 5;

struct Resolution {
    int width, height;
};
// The order follows items 0 to 2, since ChosenSettings uses the item's index here.
constexpr Resolution kResolutions[3] = {{1152, 864}, {1024, 768}, {800, 600}};

bool IsRadio(int i) { return i >= 0 && i <= 4; }

}  // namespace

void LauncherPanel::Reset() {
    using K = LauncherItemKind;
    // The row order carries meaning: 0 to 2 and 3 to 4 are the radio groups, 5 and 6 the switches,
    // 7 and 8 the commands, and the index tests below rely on it. Each radio group must start with
    // exactly one item on.
    const LauncherItem table[kLauncherItemCount] = {
        {K::Resolution, 260, 110, 260, 110, "1152x864", 280, 110, false, false},
        {K::Resolution, 260, 130, 260, 130, "1024x768", 280, 130, false, false},
        {K::Resolution, 260, 150, 260, 150, "800x600", 280, 150, true, false},
        {K::ColourDepth, 260, 225, 260, 225, "32 bits", 280, 225, false, false},
        {K::ColourDepth, 260, 245, 260, 245, "16 bits", 280, 245, true, false},
        {K::Switch, 260, 315, 260, 315, "fullscreen", 280, 315, true, false},
        {K::Switch, 260, 335, 260, 335, "design", 280, 335, true, false},
        {K::Command, 0, 0, 50, 430, "Launch", 70, 430, false, false},
        {K::Command, 0, 0, 290, 430, "Exit", 310, 430, false, false},
    };
    std::copy(std::begin(table), std::end(table), items_);
    repaints_.clear();
}

bool LauncherPanel::InHitBox(int i, int x, int y) const {
    const LauncherItem& item = items_[i];
    return item.hitX <= x && x <= item.hitX + kHitWidth && item.hitY <= y &&
           y <= item.hitY + kHitHeight;
}

int LauncherPanel::HoverLauncherItems(int x, int y) {
    int hovered = -1;
    for (int i = 0; i < kLauncherItemCount; ++i) {
        LauncherItem& item = items_[i];
        bool now = InHitBox(i, x, y);
        // Moving about inside one label changes no flag and so queues no repaint.
        if (now != item.hovered) {
            item.hovered = now;
            Changed({item.hitX, item.hitY, item.hitX + kHitWidth, item.hitY + kLabelBoxHeight});
        }
        if (now) hovered = i;
    }
    return hovered;
}

LauncherRect LauncherPanel::ToggleRect(int i) const {
    const LauncherItem& item = items_[i];
    return {item.toggleX, item.toggleY, item.toggleX + kLauncherToggleSize,
            item.toggleY + kLauncherToggleSize};
}

bool LauncherPanel::ClickLauncherItem(int x, int y) {
    for (int i = 0; i <= 6; ++i) {
        const LauncherItem& item = items_[i];
        // Both bounds count, so a toggle at x = 260 accepts 260 to 276.
        if (x < item.toggleX || x > item.toggleX + kLauncherToggleSize || y < item.toggleY ||
            y > item.toggleY + kLauncherToggleSize)
            continue;
        // A radio item that is on cannot be pressed off, which keeps each group from ending up
        // without a choice.
        if (IsRadio(i) && item.on) return true;
        items_[i].on = !item.on;
        Changed(ToggleRect(i));
        // The rest of the item's radio group goes off.
        int first = -1, last = -1;
        // For a switch, `first` stays -1 and the loop below does not run.
        if (i <= 2) first = 0, last = 2;
        else if (i <= 4) first = 3, last = 4;
        for (int k = first; first >= 0 && k <= last; ++k) {
            if (k == i || !items_[k].on) continue;
            items_[k].on = false;
            Changed(ToggleRect(k));
        }
        return true;
    }
    return false;
}

int LauncherPanel::Press(int x, int y) {
    int hovered = -1;
    // The hit boxes are tested afresh, so the answer does not depend on an earlier
    // HoverLauncherItems call.
    for (int i = 0; i < kLauncherItemCount; ++i)
        if (InHitBox(i, x, y)) hovered = i;

    int state = LauncherRunning;
    int px = x, py = y;
    if (hovered >= 0 && hovered <= 6) {
        // A press at (330, 140) lies in the box of "1024x768" and becomes (265, 135), inside that
        // item's toggle.
        px = items_[hovered].toggleX + kToggleAim;
        py = items_[hovered].toggleY + kToggleAim;
    } else if (hovered == kLauncherLaunch) {
        DemoSettings = ChosenSettings();
        state = LauncherLaunch;
    } else if (hovered == kLauncherExit) {
        state = LauncherExit;
    }
    // Points outside the label boxes are tried too, because a toggle box reaches one row lower: y
    // = 126 still hits the first toggle, while its label box ends at 125. Launch and Exit lie
    // clear of the toggles, so nothing flips for them.
    ClickLauncherItem(px, py);
    return state;
}

DemoSettingsRecord LauncherPanel::ChosenSettings() const {
    // `stretch` and `desktop` have no item on the panel and keep the record's defaults.
    DemoSettingsRecord s;
    for (int i = 0; i < 3; ++i)
        if (items_[i].on) {
            s.width = kResolutions[i].width;
            s.height = kResolutions[i].height;
        }
    if (items_[3].on) s.colorBits = 32;
    if (items_[4].on) s.colorBits = 16;
    s.fullscreen = items_[5].on;
    s.design = items_[6].on;
    return s;
}

std::vector<LauncherRect> LauncherPanel::TakeRepaints() {
    std::vector<LauncherRect> out;
    // Swapping with an empty list hands the rectangles over and clears the member in one step.
    out.swap(repaints_);
    return out;
}

std::vector<uint8_t> LauncherShapePixels(const std::vector<uint8_t>& mask) {
    constexpr int kMaskSide = kLauncherSkinSize / 2;
    const int n = kLauncherSkinSize;
    std::vector<uint8_t> inside(static_cast<size_t>(n) * n, 0);
    const size_t usable = std::min(mask.size(), static_cast<size_t>(kMaskSide) * kMaskSide);
    for (size_t k = 0; k < usable; ++k) {
        if (!mask[k]) continue;
        // Byte 257 is row 1, column 1, and fills x = 2 to 5, y = 2 to 3.
        const int i = static_cast<int>(k) / kMaskSide, j = static_cast<int>(k) % kMaskSide;
        // Neighbouring columns overlap by two pixels. Column 255 starts at x = 510 and needs the
        // clip at 512; row 255 ends at y = 511 and needs none.
        for (int y = 2 * i; y < 2 * i + 2; ++y)
            for (int x = 2 * j; x < std::min(n, 2 * j + 4); ++x)
                inside[static_cast<size_t>(y) * n + x] = 1;
    }
    return inside;
}
