// The window-system side of the launcher: bitmaps, text, a window cut to a
// shape, and its messages. Coordinates are pixels of the window's face, its
// top-left corner at (0, 0); the window has no frame or caption, so the face
// is exactly the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// ---- pictures ---------------------------------------------------------------

// A picture in memory (32-bit RGB).
struct Picture;

// Loads a Windows bitmap file (1 to 32 bits a pixel); null when it is missing
// or unreadable.
Picture* LoadBitmapFile(const std::string& path);
// A black picture.
Picture* CreatePicture(int width, int height);
void FreePicture(Picture* picture);
int PictureWidth(const Picture* picture);
int PictureHeight(const Picture* picture);
// Copies all of `source` to (x, y) of `target`, clipped to it.
void CopyPicture(Picture* target, int x, int y, const Picture* source);
// The colour of one pixel; black outside the picture.
void PixelAt(const Picture* picture, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b);

// ---- text -------------------------------------------------------------------

struct Font;

// The launcher's face for labels: a sans-serif TrueType face of the system
// (Liberation Sans Bold, or the first of a few close relatives); "" when
// none is installed.
std::string FindLabelFontFile();
// Null when the file cannot be opened as a font.
Font* OpenFont(const std::string& path, int pixelSize);
void CloseFont(Font* font);
// Writes text with its top-left corner at (x, y): the letters only, over
// what is there (no background).
void DrawText(Picture* target, Font* font, const char* text, int x, int y, uint8_t r, uint8_t g,
              uint8_t b);
// Width in pixels of the text; 0 without a font.
int TextWidth(Font* font, const char* text);

// ---- the shaped window --------------------------------------------------------

struct ShapedWindow;

// Size of the desktop; false when it cannot be read.
bool GetScreenSize(int& width, int& height);
// A hidden window of the given size at (x, y) on the screen, without frame or
// caption, that can take a shape. Where the window system has no shaped
// windows it is a plain rectangular window. Null on failure.
ShapedWindow* CreateShapedWindow(const char* title, int x, int y, int width, int height);
void DestroyShapedWindow(ShapedWindow* window);
// Cuts the window to the pixels whose `inside` byte (row-major, width x
// height of the window) is non-zero. False when the window system cannot
// shape windows; the window then stays rectangular.
bool SetShape(ShapedWindow* window, const std::vector<uint8_t>& inside);
void SetIcon(ShapedWindow* window, const Picture* icon);
void ShowShapedWindow(ShapedWindow* window);
// Shows `face` in the window, its top-left corner at the window's.
void PresentFace(ShapedWindow* window, const Picture* face);
void GetWindowPosition(const ShapedWindow* window, int& x, int& y);
// Moves the window's top-left corner to (x, y) on the screen.
void MoveWindow(ShapedWindow* window, int x, int y);

enum class LauncherEventKind {
    Paint,        // the window needs repainting
    Close,        // the user asked to close the window
    Quit,         // the system asks the program to end
    ButtonDown,   // left button pressed over the window
    ButtonUp,     // left button released
    Motion,       // the cursor moved
    Other,
};

struct LauncherEvent {
    LauncherEventKind kind = LauncherEventKind::Other;
    // The cursor on the face: where a mouse message happened, or for other
    // messages where it was last seen over the window; (-1, -1) when it has
    // left the window.
    int x = 0, y = 0;
    // The cursor on the screen for mouse messages, as the window system
    // reported it with the message (not derived from the window's place,
    // which may have changed since).
    int screenX = 0, screenY = 0;
};

// Waits for the next message of the window system for the window (looking
// for one every 10 ms).
void WaitLauncherEvent(ShapedWindow* window, LauncherEvent& out);
// Drops every input and window message still waiting (the launcher's last
// clicks must not reach the next window).
void DropWaitingInput();

}  // namespace platform
