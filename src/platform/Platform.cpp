#include "platform/Platform.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/GL.h"

#ifdef MIRELUNE_GL_LAYER
#include "gles/Layer.h"
#endif

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

// The renderer's fence calls (GL 3.2 or GL_ARB_sync); null where the GL
// has none.
struct FrameFences {
    PFNGLFENCESYNCPROC fence = nullptr;
    PFNGLCLIENTWAITSYNCPROC wait = nullptr;
    PFNGLDELETESYNCPROC remove = nullptr;
};

struct Window {
    SDL_Window* sdl = nullptr;
    SDL_GLContext context = nullptr;
    bool formatChosen = false;
    bool fullscreen = false;
    bool modeApplied = false;
    FrameFences fences;
    GLsync lastFrame = nullptr;  // the end of the frame presented last
};

namespace {

bool g_videoUp = false;
bool g_headless = false;
bool g_quitRequested = false;
bool g_interactiveMessages = true;
MessageObserver g_messageObserver = nullptr;

// The kind of context the engine draws on: GL 2.1 with the fixed-function
// pipeline, or, built over the GL 1.x layer, OpenGL ES 3.0.
void RequestContextKind() {
#ifdef MIRELUNE_GL_LAYER
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
#endif
}

#ifdef MIRELUNE_GL_LAYER
void* LoadGLFunction(const char* name) { return SDL_GL_GetProcAddress(name); }
#endif

void ApplyGLAttributes(const PixelFormat& f) {
    SDL_GL_ResetAttributes();
    RequestContextKind();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencil);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, f.accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, f.accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, f.accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, f.accum);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doubleBuffer ? 1 : 0);
}

// The exact request first, then ever looser ones, the way a pixel-format
// chooser settles for the closest format the driver has: fewer depth bits
// first, then other colour layouts, finally whatever the driver likes best.
std::vector<PixelFormat> FormatCandidates(const PixelFormat& wanted) {
    std::vector<PixelFormat> list{wanted};
    auto add = [&](int r, int g, int b, int a, int depth) {
        PixelFormat f = wanted;
        f.red = r; f.green = g; f.blue = b; f.alpha = a; f.depth = depth;
        list.push_back(f);
    };
    const int depths[] = {32, 24, 16};
    for (int d : depths)
        if (d < wanted.depth) add(wanted.red, wanted.green, wanted.blue, wanted.alpha, d);
    for (int d : depths) add(8, 8, 8, 8, d);
    for (int d : depths) add(8, 8, 8, 0, d);
    for (int d : depths) add(5, 6, 5, 0, d);
    add(0, 0, 0, 0, 1);
    return list;
}

}  // namespace

bool InitVideo(bool headless) {
    if (g_videoUp) return true;
    g_headless = headless;
    if (headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        g_interactiveMessages = false;
    }
    // Without a display SDL falls back on its offscreen driver by itself: a
    // window there is never seen, and the launcher would wait for a click
    // that cannot come. Only --headless, or a driver named by the user, plays
    // without a screen.
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool driverNamed = named != nullptr && named[0] != '\0';
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "mirelune: cannot start the video system: %s\n", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!headless && !driverNamed && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr,
                     "mirelune: no display to open a window on (--headless plays without one)\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    RequestContextKind();  // EGL picks its client library by it
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        std::fprintf(stderr, "mirelune: cannot load OpenGL: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_videoUp = true;
    g_quitRequested = false;
    return true;
}

void QuitVideo() {
    if (!g_videoUp) return;
    SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoUp = false;
}

bool IsHeadless() { return g_headless; }

bool GetCurrentDisplayMode(DisplayMode& out) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    out = {mode.w, mode.h, mode.refresh_rate};
    return true;
}

bool FindDisplayMode(int width, int height, int refreshRate, DisplayMode& out) {
    int count = SDL_GetNumDisplayModes(0);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        if (mode.w != width || mode.h != height) continue;
        if (!found || mode.refresh_rate == refreshRate) {
            out = {mode.w, mode.h, mode.refresh_rate};
            found = true;
            if (mode.refresh_rate == refreshRate) break;
        }
    }
    return found;
}

PixelFormat PixelFormatForColorBits(int colorBits) {
    PixelFormat f;
    if (colorBits == 16) {
        f.red = 5; f.green = 6; f.blue = 5; f.alpha = 0;
    } else {
        f.red = 8; f.green = 8; f.blue = 8; f.alpha = 0;  // the frame needs no alpha plane
    }
    f.depth = colorBits;
    f.stencil = 0;
    f.accum = 0;
    f.doubleBuffer = true;
    return f;
}

Window* CreateWindow(const WindowDesc& desc) {
    auto* window = new Window;
    window->fullscreen = desc.fullscreen;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (desc.desktopFullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    else if (desc.fullscreen || desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    else flags |= SDL_WINDOW_RESIZABLE;

    for (const PixelFormat& f : FormatCandidates(desc.pixelFormat)) {
        ApplyGLAttributes(f);
        window->sdl = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, desc.width,
                                       desc.height, flags);
        if (!window->sdl) continue;
        // On EGL the format is only fixed when the context is made: make sure
        // this one can be made before settling for it.
        SDL_GLContext probe = SDL_GL_CreateContext(window->sdl);
        if (probe) {
            window->context = probe;
            window->formatChosen = true;
            break;
        }
        SDL_DestroyWindow(window->sdl);
        window->sdl = nullptr;
    }
    if (!window->sdl) {
        // No GL format at all: a plain window, so the caller can report it.
        window->sdl = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, desc.width,
                                       desc.height, SDL_WINDOW_HIDDEN);
        if (!window->sdl) {
            delete window;
            return nullptr;
        }
    }

    if (desc.fullscreen) {
        SDL_DisplayMode mode{};
        mode.w = desc.fullscreenMode.width;
        mode.h = desc.fullscreenMode.height;
        mode.refresh_rate = desc.fullscreenMode.refreshRate;
        window->modeApplied = SDL_SetWindowDisplayMode(window->sdl, &mode) == 0 &&
                              SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) == 0;
    }
    SDL_ShowWindow(window->sdl);
    return window;
}

void DestroyWindow(Window* window) {
    if (!window) return;
    DeleteContext(window);
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    delete window;
}

bool PixelFormatChosen(const Window* window) { return window && window->formatChosen; }

bool FullscreenModeApplied(const Window* window) { return window && window->modeApplied; }

void RestoreDisplayMode(Window* window) {
    if (window && window->sdl && window->fullscreen) {
        SDL_SetWindowFullscreen(window->sdl, 0);
        window->modeApplied = false;
    }
}

void GetClientSize(const Window* window, int& width, int& height) {
    width = height = 0;
    if (window && window->sdl) SDL_GL_GetDrawableSize(window->sdl, &width, &height);
}

void SetClientSize(Window* window, int width, int height) {
    if (window && window->sdl) SDL_SetWindowSize(window->sdl, width, height);
}

void FocusWindow(Window* window) {
    if (window && window->sdl) SDL_RaiseWindow(window->sdl);
}

bool CreateContext(Window* window) {
    if (!window || !window->sdl || !window->formatChosen) return false;
    if (!window->context) window->context = SDL_GL_CreateContext(window->sdl);
    if (!window->context) return false;
    if (SDL_GL_MakeCurrent(window->sdl, window->context) != 0) return false;
    window->fences = FrameFences{};
#ifdef MIRELUNE_GL_LAYER
    std::string error;
    if (!gles::StartLayer(LoadGLFunction, error)) {
        std::fprintf(stderr, "mirelune: cannot draw with OpenGL ES: %s\n", error.c_str());
        return false;
    }
    const bool sync = true;  // fences are ES 3.0's own
#else
    const bool sync = SDL_GL_ExtensionSupported("GL_ARB_sync");
#endif
    if (sync) {
        window->fences.fence = reinterpret_cast<PFNGLFENCESYNCPROC>(SDL_GL_GetProcAddress("glFenceSync"));
        window->fences.wait =
            reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(SDL_GL_GetProcAddress("glClientWaitSync"));
        window->fences.remove = reinterpret_cast<PFNGLDELETESYNCPROC>(SDL_GL_GetProcAddress("glDeleteSync"));
        if (!window->fences.fence || !window->fences.wait || !window->fences.remove)
            window->fences = FrameFences{};
    }
    return true;
}

void DeleteContext(Window* window) {
    if (!window || !window->context) return;
    if (window->lastFrame) window->fences.remove(window->lastFrame);
    window->lastFrame = nullptr;
    window->fences = FrameFences{};
#ifdef MIRELUNE_GL_LAYER
    gles::StopLayer();  // its objects go while the context is current
#endif
    SDL_GL_MakeCurrent(window->sdl, nullptr);
    SDL_GL_DeleteContext(window->context);
    window->context = nullptr;
}

bool HasContext(const Window* window) { return window && window->context; }

PixelFormat ActualPixelFormat() {
    PixelFormat f;
    int v = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &f.red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &f.green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &f.blue);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &f.alpha);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &f.depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &f.stencil);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &v);
    f.doubleBuffer = v != 0;
    return f;
}

// A display's swap holds the program back once the renderer is a frame or
// two behind. An offscreen surface never does, nor does a window without
// vertical sync, and a software renderer then keeps every frame handed to it
// queued, with all the memory that frame's drawing takes, for as long as it
// draws more slowly than the frames come (on two cores the loading console
// alone queued gigabytes). So after each swap the program waits until the
// frame before this one is drawn: this frame is drawn while the next is
// prepared, and no more than that is ever queued. What is drawn does not
// change.
void SwapBuffers(Window* window) {
    if (!window || !window->sdl) return;
    SDL_GL_SwapWindow(window->sdl);
    const FrameFences& f = window->fences;
    if (!window->context || !f.fence) return;
    GLsync previous = window->lastFrame;
    window->lastFrame = f.fence(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!previous) return;
    constexpr GLuint64 kWaitNanoseconds = 100000000;  // a slice; the wait goes on until done
    GLenum state = GL_TIMEOUT_EXPIRED;
    while (state == GL_TIMEOUT_EXPIRED) state = f.wait(previous, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
    f.remove(previous);
}

void* GetProcAddress(const char* name) {
#ifdef MIRELUNE_GL_LAYER
    return gles::LayerProcAddress(name);  // the engine's extensions are the layer's
#else
    return SDL_GL_GetProcAddress(name);
#endif
}

void ShowCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool PollEvent(Event& out) {
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return false;
    out = Event{};
    switch (e.type) {
        case SDL_QUIT:
            g_quitRequested = true;
            out.kind = EventKind::Quit;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.kind = EventKind::Resize;
                    out.width = e.window.data1;
                    out.height = e.window.data2;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    out.kind = EventKind::Paint;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = EventKind::Close;
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    // The input state as of now; a press that this very event reports counts
    // as held even when its release was queued right behind it (SDL updates
    // the state for every queued event at once).
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    out.escapeDown = (keys && keys[SDL_SCANCODE_ESCAPE]) ||
                     (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE);
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    bool pressed = e.type == SDL_MOUSEBUTTONDOWN &&
                   (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_MIDDLE ||
                    e.button.button == SDL_BUTTON_RIGHT);
    out.mouseButtonDown =
        pressed || (buttons & (SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK)) != 0;
    return true;
}

void PostQuit() { g_quitRequested = true; }

bool QuitRequested() { return g_quitRequested; }

void ClearQuitRequest() { g_quitRequested = false; }

void ShowMessage(const char* caption, const char* text, Window* owner) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    if (g_messageObserver) g_messageObserver(caption, text);
    if (!g_interactiveMessages || g_headless) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text,
                             owner ? owner->sdl : nullptr);
}

void SetMessageObserver(MessageObserver observer) { g_messageObserver = observer; }

void SetInteractiveMessages(bool interactive) { g_interactiveMessages = interactive; }

namespace {

// The pixels as a surface, rows top-down; null when none could be made.
SDL_Surface* TopDownSurface(int width, int height, const uint8_t* rgbaBottomUp) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return nullptr;
    const int rowBytes = width * 4;
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + y * surface->pitch, rgbaBottomUp + (height - 1 - y) * rowBytes, rowBytes);
    return surface;
}

}  // namespace

bool SavePng(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp) {
    SDL_Surface* surface = TopDownSurface(width, height, rgbaBottomUp);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

bool SaveJpeg(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp, int quality) {
    SDL_Surface* surface = TopDownSurface(width, height, rgbaBottomUp);
    if (!surface) return false;
    bool ok = IMG_SaveJPG(surface, path.c_str(), quality) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace platform
