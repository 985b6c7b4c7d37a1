// The skinned launcher window: a 512 x 512 window cut to the shape of the
// mask "skin.zub", painted from the skin and toggle bitmaps of the program's
// resource folder, with the nine labels written over them. It runs until
// Launch (LauncherState 2, DemoSettings filled) or Exit or a close
// (LauncherState 1).
#pragma once

#include <string>
#include <vector>

#include "launcher/LauncherPanel.h"
#include "platform/LauncherWindow.h"

// Where the launcher's bitmaps and mask are found: the first folder of
//   <data>/res       (with --data DIR: DIR/res)
//   <exe>/res        (next to the program)
//   <exe>/data/res   (a build folder, where the data set is generated)
// that exists; the first candidate when none does.
std::string LauncherResourceFolder(const std::string& dataDir, const std::string& exeDir);
// The folder of the running program; "" when it cannot be found.
std::string ExecutableFolder();

class Launcher {
public:
    Launcher() = default;
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Loads skin.bmp, bup.bmp, bdown.bmp, cup.bmp and cdown.bmp from the
    // folder, in this order, and resets the items. False (and nothing kept)
    // when one is missing.
    bool LoadLauncherBitmaps(const std::string& resourceFolder);
    void FreeLauncherBitmaps();

    // Creates the hidden window titled "Mirelune", centred on the screen.
    bool CreateLauncherWindow(int width, int height);
    // Creates, shapes and shows the window; when no window can be made it
    // shows "create_window error" and ends the process with exit code 0.
    void OpenLauncher();
    // Cuts the window to the shape of "skin.zub" of the resource folder;
    // with a missing mask, or one without a non-zero byte, the window stays
    // rectangular.
    void ApplyLauncherShape();
    // Runs the launcher's messages until LauncherState leaves 0 or the
    // program is asked to quit.
    void RunMessageLoop();
    // Destroys the window.
    void CloseLauncher();

    // The face: the skin, each toggle's picture for its state, then the
    // labels (hovered ones in gold, the others in black).
    void PaintLauncher(platform::Picture* face) const;
    void DrawLauncherLabels(platform::Picture* face);
    // Paints the face again and shows it at once.
    void RedrawLauncherArea(const LauncherRect& area);

    LauncherPanel& Panel() { return panel_; }
    const std::string& ResourceFolder() const { return folder_; }

private:
    void WindowProcedure(const platform::LauncherEvent& event);
    void Repaint();

    std::string folder_;
    // skin, bup, bdown, cup, cdown
    platform::Picture* bitmaps_[5] = {};
    platform::Picture* face_ = nullptr;
    platform::Font* font_ = nullptr;
    bool fontTried_ = false;
    platform::ShapedWindow* window_ = nullptr;
    LauncherPanel panel_;
    bool dragging_ = false;
    int grabX_ = 0, grabY_ = 0;
};
