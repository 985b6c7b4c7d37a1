/*
 * Finds the resource folder, loads the pictures, and runs the skinned window from opening to
 * closing. LoadLauncherBitmaps has to succeed before OpenLauncher, because painting needs the
 * bitmaps and the icon and mask are read from the folder it remembers. RunMessageLoop passes the
 * cursor and presses to the LauncherPanel, which holds the item states, and then each event to
 * WindowProcedure for painting, dragging and closing. A change of the global LauncherState ends
 * the loop. Painting composes the whole face off screen before it is presented.
 */
#include "launcher/Launcher.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "display/Messages.h"
#include "launcher/DemoSettings.h"
#include "platform/Platform.h"
#include "textures/TextureTable.h"

namespace fs = std::filesystem;

namespace {

// The order must match the enum below, whose values index both this table and bitmaps_.
constexpr const char* kBitmapFiles[5] = {"skin.bmp", "bup.bmp", "bdown.bmp", "cup.bmp", "cdown.bmp"};
enum { kSkin, kBup, kBdown, kCup, kCdown };

constexpr int kMaskBytes = 256 * 256;
// The labels' letters: about the height of a window system's default face.
constexpr int kLabelPixelSize = 13;

bool IsDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

std::string LauncherResourceFolder(const std::string& dataDir, const std::string& exeDir) {
    std::vector<fs::path> candidates;
    if (!dataDir.empty()) candidates.push_back(fs::path(dataDir) / "res");
    if (!exeDir.empty()) {
        candidates.push_back(fs::path(exeDir) / "res");
        candidates.push_back(fs::path(exeDir) / "data" / "res");
    }
    if (candidates.empty()) return "res";
    for (const fs::path& folder : candidates)
        if (IsDirectory(folder)) return folder.string();
    // With no folder present, the first candidate is still returned, so a later message about a
    // missing bitmap can name a real place to put it.
    return candidates.front().string();
}

std::string ExecutableFolder() {
    std::error_code ec;
    // This link to the running binary is provided by Linux. Where it cannot be read, the empty
    // result makes LauncherResourceFolder leave out the program's own folders.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

Launcher::~Launcher() {
    CloseLauncher();
    FreeLauncherBitmaps();
}

bool Launcher::LoadLauncherBitmaps(const std::string& resourceFolder) {
    // Releasing the previous set first allows loading again, from another folder for instance,
    // without losing track of the old pictures.
    FreeLauncherBitmaps();
    folder_ = resourceFolder;
    for (int i = 0; i < 5; ++i) {
        std::string path = (fs::path(folder_) / kBitmapFiles[i]).string();
        bitmaps_[i] = platform::LoadBitmapFile(path);
        if (!bitmaps_[i]) {
            std::fprintf(stderr, "mirelune: launcher bitmap %s is missing\n", path.c_str());
            // Pictures loaded before the missing one are released too, so bitmaps_ holds either
            // all five or none.
            FreeLauncherBitmaps();
            return false;
        }
    }
    panel_.Reset();
    return true;
}

void Launcher::FreeLauncherBitmaps() {
    for (platform::Picture*& bitmap : bitmaps_) {
        platform::FreePicture(bitmap);
        bitmap = nullptr;
    }
    platform::FreePicture(face_);
    face_ = nullptr;
    platform::CloseFont(font_);
    font_ = nullptr;
    // Clearing the flag lets the next paint look for the font again.
    fontTried_ = false;
}

bool Launcher::CreateLauncherWindow(int width, int height) {
    // These start at the window's own size, so if GetScreenSize leaves them untouched the window
    // lands at (0, 0). On a 1920 x 1080 screen the 512-pixel window goes to (704, 284).
    int screenWidth = width, screenHeight = height;
    platform::GetScreenSize(screenWidth, screenHeight);
    window_ = platform::CreateShapedWindow("Mirelune", (screenWidth - width) / 2,
                                           (screenHeight - height) / 2, width, height);
    return window_ != nullptr;
}

void Launcher::OpenLauncher() {
    if (!CreateLauncherWindow(kLauncherSkinSize, kLauncherSkinSize)) {
        ShowMessageBox("Error", "create_window error");
        std::exit(0);
    }
    platform::Picture* icon = platform::LoadBitmapFile((fs::path(folder_) / "icon.bmp").string());
    platform::SetIcon(window_, icon);
    platform::FreePicture(icon);
    // The shape is cut while the window is still hidden, so the bare rectangle does not flash up
    // first.
    ApplyLauncherShape();
    platform::ShowShapedWindow(window_);
    Repaint();
}

void Launcher::ApplyLauncherShape() {
    // The buffer starts at zero, so bytes that the load does not write count as outside the shape.
    std::vector<uint8_t> mask(kMaskBytes, 0);
    LoadRawFile((fs::path(folder_) / "skin.zub").string().c_str(), mask.size(), mask.data());
    std::vector<uint8_t> inside = LauncherShapePixels(mask);
    bool any = false;
    for (uint8_t v : inside)
        if (v) {
            any = true;
            break;
        }
    // A shape without a single inside pixel would leave nothing to see or click, so it is not
    // applied.
    if (any) platform::SetShape(window_, inside);
}

void Launcher::PaintLauncher(platform::Picture* face) const {
    platform::CopyPicture(face, 0, 0, bitmaps_[kSkin]);
    // Items 0 to 6 have a toggle picture; Launch and Exit are labels only. Switches use the
    // cup/cdown pair and radio items the bup/bdown pair.
    for (int i = 0; i <= 6; ++i) {
        const LauncherItem& item = panel_.Item(i);
        const platform::Picture* toggle = item.kind == LauncherItemKind::Switch
                                              ? bitmaps_[item.on ? kCdown : kCup]
                                              : bitmaps_[item.on ? kBdown : kBup];
        platform::CopyPicture(face, item.toggleX, item.toggleY, toggle);
    }
}

void Launcher::DrawLauncherLabels(platform::Picture* face) {
    // The flag is set whether or not a font is found, so a missing one is searched for and
    // reported once, not at each repaint.
    if (!fontTried_) {
        fontTried_ = true;
        std::string file = platform::FindLabelFontFile();
        font_ = platform::OpenFont(file, kLabelPixelSize);
        if (!font_) std::fprintf(stderr, "mirelune: no font for the launcher's labels\n");
    }
    for (int i = 0; i < kLauncherItemCount; ++i) {
        const LauncherItem& item = panel_.Item(i);
        if (item.hovered)
            platform::DrawText(face, font_, item.label, item.labelX, item.labelY, 227, 156, 43);
        else
            platform::DrawText(face, font_, item.label, item.labelX, item.labelY, 0, 0, 0);
    }
}

void Launcher::RedrawLauncherArea(const LauncherRect&) {
    // The whole face is painted again: it is small, and the labels and
    // toggles that changed are then certainly up to date.
    Repaint();
}

void Launcher::Repaint() {
    // The face is created by the first paint and reused until FreeLauncherBitmaps releases it.
    if (!face_) face_ = platform::CreatePicture(kLauncherSkinSize, kLauncherSkinSize);
    PaintLauncher(face_);
    DrawLauncherLabels(face_);
    platform::PresentFace(window_, face_);
}

void Launcher::RunMessageLoop() {
    using platform::LauncherEventKind;
    while (LauncherState == LauncherRunning && window_) {
        platform::LauncherEvent event;
        platform::WaitLauncherEvent(window_, event);
        // A Quit leaves LauncherState at LauncherRunning, so a caller can tell it from Exit and
        // Close, which both give LauncherExit.
        if (event.kind == LauncherEventKind::Quit) {
            platform::PostQuit();
            break;
        }
        // The face is the whole window: the cursor's skin position is its
        // place in the window.
        panel_.HoverLauncherItems(event.x, event.y);
        if (event.kind == LauncherEventKind::ButtonDown) {
            int state = panel_.Press(event.x, event.y);
            // Launch or Exit is stored here, and the loop then ends at its next test, after this
            // event has been handled.
            if (state != LauncherRunning) LauncherState = state;
        }
        WindowProcedure(event);
        std::vector<LauncherRect> changed = panel_.TakeRepaints();
        // One rectangle is enough because RedrawLauncherArea repaints everything. Once the
        // launcher is leaving, the repaint is skipped.
        if (!changed.empty() && LauncherState == LauncherRunning) RedrawLauncherArea(changed.front());
    }
}

void Launcher::WindowProcedure(const platform::LauncherEvent& event) {
    using platform::LauncherEventKind;
    switch (event.kind) {
        case LauncherEventKind::Paint:
            Repaint();
            break;
        case LauncherEventKind::Close:
            platform::PostQuit();
            LauncherState = LauncherExit;
            break;
        case LauncherEventKind::ButtonDown:
            // The launcher is dragged from anywhere on its face: the point
            // pressed stays under the cursor.
            dragging_ = true;
            grabX_ = event.x;
            grabY_ = event.y;
            break;
        case LauncherEventKind::Motion:
            // Pressed at (100, 40) in the window and with the cursor now at (700, 500) on the
            // screen, the window's corner moves to (600, 460).
            if (dragging_) platform::MoveWindow(window_, event.screenX - grabX_, event.screenY - grabY_);
            break;
        case LauncherEventKind::ButtonUp:
            dragging_ = false;
            break;
        default:
            break;
    }
}

void Launcher::CloseLauncher() {
    // The early return lets the destructor call this again after an explicit close.
    if (!window_) return;
    platform::DestroyShapedWindow(window_);
    window_ = nullptr;
    dragging_ = false;
    platform::DropWaitingInput();
}
