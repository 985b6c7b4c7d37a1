#include "platform/LauncherWindow.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>

namespace platform {

struct Picture {
    SDL_Surface* surface = nullptr;
};

struct Font {
    TTF_Font* ttf = nullptr;
};

struct ShapedWindow {
    SDL_Window* sdl = nullptr;
    bool shapeable = false;
    // Whether the window system's own pointer messages (X11) come through:
    // they carry the cursor's screen position, which SDL's lack, and they
    // report every motion of a drag, where SDL drops those that leave the
    // cursor at the same place in the window.
    bool systemPointer = false;
};

namespace {

constexpr Uint32 kPictureFormat = SDL_PIXELFORMAT_RGB888;
// How long the launcher sleeps when no message waits.
constexpr Uint32 kIdleMilliseconds = 10;

Picture* Wrap(SDL_Surface* surface) {
    if (!surface) return nullptr;
    auto* picture = new Picture;
    picture->surface = surface;
    return picture;
}

}  // namespace

// ---- pictures ---------------------------------------------------------------

Picture* LoadBitmapFile(const std::string& path) {
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, kPictureFormat, 0);
    SDL_FreeSurface(loaded);
    return Wrap(converted);
}

Picture* CreatePicture(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kPictureFormat);
    if (surface) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    return Wrap(surface);
}

void FreePicture(Picture* picture) {
    if (!picture) return;
    SDL_FreeSurface(picture->surface);
    delete picture;
}

int PictureWidth(const Picture* picture) { return picture ? picture->surface->w : 0; }

int PictureHeight(const Picture* picture) { return picture ? picture->surface->h : 0; }

void CopyPicture(Picture* target, int x, int y, const Picture* source) {
    if (!target || !source) return;
    SDL_Rect where{x, y, source->surface->w, source->surface->h};
    SDL_SetSurfaceBlendMode(source->surface, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source->surface, nullptr, target->surface, &where);
}

void PixelAt(const Picture* picture, int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = g = b = 0;
    if (!picture) return;
    SDL_Surface* s = picture->surface;
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return;
    SDL_LockSurface(s);
    Uint32 value = *reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) +
                                                    y * s->pitch + x * 4);
    SDL_UnlockSurface(s);
    SDL_GetRGB(value, s->format, &r, &g, &b);
}

// ---- text -------------------------------------------------------------------

std::string FindLabelFontFile() {
    static const char* const kCandidates[] = {
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
        "/usr/share/fonts/liberation2/LiberationSans-Bold.ttf",
        "/usr/share/fonts/liberation/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
    };
    for (const char* path : kCandidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

Font* OpenFont(const std::string& path, int pixelSize) {
    if (path.empty() || TTF_Init() != 0) return nullptr;
    TTF_Font* ttf = TTF_OpenFont(path.c_str(), pixelSize);
    if (!ttf) {
        TTF_Quit();
        return nullptr;
    }
    TTF_SetFontHinting(ttf, TTF_HINTING_NORMAL);
    auto* font = new Font;
    font->ttf = ttf;
    return font;
}

void CloseFont(Font* font) {
    if (!font) return;
    TTF_CloseFont(font->ttf);
    TTF_Quit();
    delete font;
}

void DrawText(Picture* target, Font* font, const char* text, int x, int y, uint8_t r, uint8_t g,
              uint8_t b) {
    if (!target || !font || !text || !*text) return;
    SDL_Surface* letters = TTF_RenderUTF8_Blended(font->ttf, text, SDL_Color{r, g, b, 255});
    if (!letters) return;
    SDL_SetSurfaceBlendMode(letters, SDL_BLENDMODE_BLEND);
    SDL_Rect where{x, y, letters->w, letters->h};
    SDL_BlitSurface(letters, nullptr, target->surface, &where);
    SDL_FreeSurface(letters);
}

int TextWidth(Font* font, const char* text) {
    int w = 0, h = 0;
    if (!font || !text || TTF_SizeUTF8(font->ttf, text, &w, &h) != 0) return 0;
    return w;
}

// ---- the shaped window --------------------------------------------------------

bool GetScreenSize(int& width, int& height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    width = mode.w;
    height = mode.h;
    return true;
}

ShapedWindow* CreateShapedWindow(const char* title, int x, int y, int width, int height) {
    auto* window = new ShapedWindow;
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    window->sdl = SDL_CreateShapedWindow(title, static_cast<unsigned>(x), static_cast<unsigned>(y),
                                         static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), flags);
    window->shapeable = window->sdl != nullptr;
    if (!window->sdl) window->sdl = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!window->sdl) {
        delete window;
        return nullptr;
    }
    // A shaped window is made off screen and waits for its shape; put it in
    // its place now, whether a shape follows or not.
    SDL_SetWindowPosition(window->sdl, x, y);
    return window;
}

void DestroyShapedWindow(ShapedWindow* window) {
    if (!window) return;
    SDL_DestroyWindow(window->sdl);
    delete window;
}

bool SetShape(ShapedWindow* window, const std::vector<uint8_t>& inside) {
    if (!window || !window->shapeable) return false;
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    SDL_GetWindowPosition(window->sdl, &x, &y);
    if (inside.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return false;
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return false;
    SDL_LockSurface(mask);
    for (int row = 0; row < h; ++row) {
        auto* line = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(mask->pixels) + row * mask->pitch);
        for (int col = 0; col < w; ++col)
            line[col] = inside[static_cast<size_t>(row) * w + col] ? 0xFFFFFFFFu : 0x00000000u;
    }
    SDL_UnlockSurface(mask);
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    bool ok = SDL_SetWindowShape(window->sdl, mask, &mode) == 0;
    SDL_FreeSurface(mask);
    // Shaping may move the window to where it was asked for at creation;
    // keep it where it is.
    SDL_SetWindowPosition(window->sdl, x, y);
    if (!ok) std::fprintf(stderr, "mirelune: the launcher keeps its rectangle: %s\n", SDL_GetError());
    return ok;
}

void SetIcon(ShapedWindow* window, const Picture* icon) {
    if (window && icon) SDL_SetWindowIcon(window->sdl, icon->surface);
}

void ShowShapedWindow(ShapedWindow* window) {
    if (!window) return;
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
}

void PresentFace(ShapedWindow* window, const Picture* face) {
    if (!window || !face) return;
    // The face goes to the window through the window system's own image
    // transfer: a GL-backed surface would make SDL build the window anew,
    // without its shape and away from its place.
    const char* before = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    std::string saved = before ? before : "";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* screen = SDL_GetWindowSurface(window->sdl);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, before ? saved.c_str() : nullptr);
    if (!screen) return;
    SDL_SetSurfaceBlendMode(face->surface, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(face->surface, nullptr, screen, nullptr);
    SDL_UpdateWindowSurface(window->sdl);
}

void GetWindowPosition(const ShapedWindow* window, int& x, int& y) {
    x = y = 0;
    if (window) SDL_GetWindowPosition(window->sdl, &x, &y);
}

void MoveWindow(ShapedWindow* window, int x, int y) {
    if (!window) return;
    SDL_SetWindowPosition(window->sdl, x, y);
}

namespace {

// Turns a pointer message of the X window system into a launcher message;
// false for other messages.
bool FromSystemMessage(ShapedWindow* window, const SDL_SysWMmsg* msg, LauncherEvent& out) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window || !msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = msg->msg.x11.event;
    switch (x.type) {
        case MotionNotify:
            out.kind = LauncherEventKind::Motion;
            out.x = x.xmotion.x;
            out.y = x.xmotion.y;
            out.screenX = x.xmotion.x_root;
            out.screenY = x.xmotion.y_root;
            break;
        case ButtonPress:
        case ButtonRelease:
            out.kind = x.xbutton.button != Button1   ? LauncherEventKind::Other
                       : x.type == ButtonPress ? LauncherEventKind::ButtonDown
                                               : LauncherEventKind::ButtonUp;
            out.x = x.xbutton.x;
            out.y = x.xbutton.y;
            out.screenX = x.xbutton.x_root;
            out.screenY = x.xbutton.y_root;
            break;
        default:
            return false;
    }
    window->systemPointer = true;
    return true;
#else
    (void)window;
    (void)msg;
    (void)out;
    return false;
#endif
}

}  // namespace

void WaitLauncherEvent(ShapedWindow* window, LauncherEvent& out) {
    out = LauncherEvent{};
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    for (;;) {
        // Polled rather than waited for: SDL wakes a waiting thread with a
        // message sent to the window over a second connection, which can
        // reach the display after the window is gone (and the program then
        // dies of that error).
        SDL_Event e;
        while (!SDL_PollEvent(&e)) SDL_Delay(kIdleMilliseconds);
        if (e.type == SDL_SYSWMEVENT) {
            if (FromSystemMessage(window, e.syswm.msg, out)) return;
            continue;
        }
        // The window system's own messages stand for SDL's button messages
        // (they come first), and for its motion messages while the button
        // is held.
        if (window && window->systemPointer) {
            if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) continue;
            if (e.type == SDL_MOUSEMOTION && (e.motion.state & SDL_BUTTON_LMASK)) continue;
        }
        // Away from the window the cursor is nowhere on the face.
        out.x = out.y = -1;
        if (SDL_GetMouseFocus()) SDL_GetMouseState(&out.x, &out.y);
        switch (e.type) {
            case SDL_QUIT:
                out.kind = LauncherEventKind::Quit;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) out.kind = LauncherEventKind::Paint;
                else if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.kind = LauncherEventKind::Close;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                out.x = e.button.x;
                out.y = e.button.y;
                if (e.button.button == SDL_BUTTON_LEFT)
                    out.kind = e.type == SDL_MOUSEBUTTONDOWN ? LauncherEventKind::ButtonDown
                                                             : LauncherEventKind::ButtonUp;
                break;
            case SDL_MOUSEMOTION:
                out.x = e.motion.x;
                out.y = e.motion.y;
                out.kind = LauncherEventKind::Motion;
                break;
            default:
                break;
        }
        int left = 0, top = 0;
        GetWindowPosition(window, left, top);
        out.screenX = left + out.x;
        out.screenY = top + out.y;
        return;
    }
}

void DropWaitingInput() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_WINDOWEVENT, SDL_SYSWMEVENT);
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MULTIGESTURE);
}

}  // namespace platform
