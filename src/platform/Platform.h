// The window-system layer: the only code that talks to SDL and the GL
// entry-point loader. Everything above it sees plain values and handles.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// ---- video system -----------------------------------------------------------

// Starts the video system. Headless runs use SDL's offscreen driver (EGL on
// Mesa): no window appears on screen and no display server is needed.
bool InitVideo(bool headless);
void QuitVideo();
bool IsHeadless();

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The display's current mode; false when it cannot be read.
bool GetCurrentDisplayMode(DisplayMode& out);
// A mode of exactly width x height at the given refresh rate (any rate when
// no mode matches it); false when the display offers no such size.
bool FindDisplayMode(int width, int height, int refreshRate, DisplayMode& out);

// What the GL window asks of its frame buffer. Sizes are bits per component.
struct PixelFormat {
    int red = 0, green = 0, blue = 0, alpha = 0;
    int depth = 0;
    int stencil = 0;
    int accum = 0;
    bool doubleBuffer = true;
};

// The RGBA, double-buffered request for a colour depth of 16 (5/6/5) or 32
// (8/8/8/8) bits, with as many depth bits as colour bits.
PixelFormat PixelFormatForColorBits(int colorBits);

struct Window;

struct WindowDesc {
    std::string title;
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool fullscreen = false;           // switch the display to fullscreenMode
    bool desktopFullscreen = false;    // cover the screen at the desktop's resolution
    bool borderless = false;           // a bare popup window, not resizable
    DisplayMode fullscreenMode;        // used when fullscreen
    PixelFormat pixelFormat;
};

// Creates and shows the window. Like a pixel-format chooser, it takes the
// closest frame-buffer format the driver offers when the exact request is
// refused; PixelFormatChosen tells whether any GL format was found. Null on
// failure.
Window* CreateWindow(const WindowDesc& desc);
void DestroyWindow(Window* window);
bool PixelFormatChosen(const Window* window);
// Whether switching the display to the requested fullscreen mode worked.
bool FullscreenModeApplied(const Window* window);
// Leaves fullscreen and gives the display its previous mode back.
void RestoreDisplayMode(Window* window);
void GetClientSize(const Window* window, int& width, int& height);
// Asks for a new client size, as a user dragging the window's frame would.
void SetClientSize(Window* window, int width, int height);
void FocusWindow(Window* window);

// Creates the GL context for the window and makes it current.
bool CreateContext(Window* window);
// Makes no context current and deletes the window's context.
void DeleteContext(Window* window);
bool HasContext(const Window* window);
// The frame buffer the context actually got.
PixelFormat ActualPixelFormat();
void SwapBuffers(Window* window);
void* GetProcAddress(const char* name);

void ShowCursor(bool visible);

// ---- messages ---------------------------------------------------------------

enum class EventKind { Resize, Paint, Close, Quit, Other };

struct Event {
    EventKind kind = EventKind::Other;
    int width = 0, height = 0;       // Resize: new client size
    // Input state sampled when the event was taken from the queue.
    bool escapeDown = false;
    bool mouseButtonDown = false;    // left, middle or right
};

// Removes one waiting event from the queue; false when there is none.
bool PollEvent(Event& out);
// Posts a quit request: QuitRequested stays true from then on. The system's
// own request to quit (the last window closed, an interrupt) arrives as a
// Quit event and sets it too.
void PostQuit();
bool QuitRequested();
void ClearQuitRequest();

// ---- message boxes ----------------------------------------------------------

// Shows a blocking message box (none in headless runs) and always writes the
// message to stderr.
void ShowMessage(const char* caption, const char* text, Window* owner = nullptr);
// Observer for every message shown; tests use it to see what was reported.
using MessageObserver = void (*)(const char* caption, const char* text);
void SetMessageObserver(MessageObserver observer);
// Whether message boxes appear on screen (default: yes unless headless).
void SetInteractiveMessages(bool interactive);

// ---- pictures ---------------------------------------------------------------

// Writes RGBA pixels, rows bottom-up as glReadPixels returns them, to a PNG.
bool SavePng(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp);
// The same to a baseline JPEG of this quality (1-100): the same pixels give
// the same bytes.
bool SaveJpeg(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp, int quality);

}  // namespace platform
