// The window-system layer in the browser: the page's canvas as the window, a
// WebGL 2 context under the GL 1.x layer (src/gles/), html5 key and mouse
// callbacks as the event queue, and pictures handed to the page. The show's
// loops block; SwapBuffers gives the browser its turn (ASYNCIFY) until the
// next animation frame.
#include "platform/Platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display/Screenshots.h"
#include "gles/Layer.h"

namespace platform {

struct Window {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool formatChosen = false;
    PixelFormat format;
};

namespace {

constexpr const char* kCanvas = "#canvas";

bool g_videoUp = false;
bool g_headless = false;
bool g_quitRequested = false;
MessageObserver g_messageObserver = nullptr;
// Input as the browser reported it, waiting for PollEvent.
std::deque<Event> g_events;
bool g_escapeDown = false;
int g_buttonsDown = 0;  // a bit for each of the left, middle and right buttons
Window* g_current = nullptr;  // the window whose context is current

void Queue(EventKind kind) {
    Event e;
    e.kind = kind;
    e.escapeDown = g_escapeDown;
    e.mouseButtonDown = g_buttonsDown != 0;
    g_events.push_back(e);
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* key, void*) {
    if (std::strcmp(key->key, "Escape") != 0 && std::strcmp(key->code, "Escape") != 0) return EM_FALSE;
    g_escapeDown = type == EMSCRIPTEN_EVENT_KEYDOWN;
    Queue(EventKind::Other);
    return EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* mouse, void*) {
    if (mouse->button > 2) return EM_FALSE;
    const int bit = 1 << mouse->button;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) g_buttonsDown |= bit;
    else g_buttonsDown &= ~bit;
    // A press shows as held in the event that reports it, as natively.
    Event e;
    e.escapeDown = g_escapeDown;
    e.mouseButtonDown = g_buttonsDown != 0 || type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    g_events.push_back(e);
    return EM_FALSE;
}

// WebGL 2 has no buffer mapping. The layer maps only to write a range it then
// draws from; here a mapping is a block of memory that unmapping copies into
// the buffer (bufferSubData), which is what the layer's write amounts to.
struct BufferMapping {
    std::vector<uint8_t> bytes;
    GLenum target = 0;
    GLintptr offset = 0;
    bool mapped = false;
};
BufferMapping g_mapping;
using BufferSubDataFunction = void (*)(GLenum, GLintptr, GLsizeiptr, const void*);
BufferSubDataFunction g_bufferSubData = nullptr;

void* MapBufferRangeByCopy(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
    if (g_mapping.mapped || !(access & GL_MAP_WRITE_BIT) || (access & GL_MAP_READ_BIT) || length <= 0)
        return nullptr;
    g_mapping.bytes.resize(static_cast<size_t>(length));
    g_mapping.target = target;
    g_mapping.offset = offset;
    g_mapping.mapped = true;
    return g_mapping.bytes.data();
}

GLboolean UnmapBufferByCopy(GLenum target) {
    if (!g_mapping.mapped || g_mapping.target != target) return GL_FALSE;
    g_mapping.mapped = false;
    g_bufferSubData(target, g_mapping.offset, static_cast<GLsizeiptr>(g_mapping.bytes.size()),
                    g_mapping.bytes.data());
    return GL_TRUE;
}

void* LoadWebGLFunction(const char* name) {
    if (std::strcmp(name, "glMapBufferRange") == 0)
        return reinterpret_cast<void*>(MapBufferRangeByCopy);
    if (std::strcmp(name, "glUnmapBuffer") == 0) return reinterpret_cast<void*>(UnmapBufferByCopy);
    return emscripten_webgl_get_proc_address(name);
}

}  // namespace

// Resolves at the browser's next animation frame; the program sleeps until
// then, and the page draws what the frame left in the canvas.
// The page hears of each frame with the part of the show it belongs to (-2:
// none yet) and its time there, which its tests hold the music against.
EM_ASYNC_JS(void, mirelune_wait_frame, (int scene, float time), {
    if (Module.onFrame) Module.onFrame(scene, time);
    await new Promise(r => requestAnimationFrame(r));
});

// Hands RGBA rows (top row first) to the page, which stores the picture
// under `name` (web/main.js). True when the page took it.
EM_JS(int, mirelune_save_picture, (const char* name, const char* type, int quality, int width,
                                   int height, const uint8_t* rgba), {
    if (!Module.savePicture) return 0;
    const bytes = HEAPU8.slice(rgba, rgba + width * height * 4);
    return Module.savePicture(UTF8ToString(name), UTF8ToString(type), quality / 100, width, height,
                              bytes) ? 1 : 0;
});

EM_JS(int, mirelune_screen_width, (), { return screen.width | 0; });
EM_JS(int, mirelune_screen_height, (), { return screen.height | 0; });

bool InitVideo(bool headless) {
    if (g_videoUp) return true;
    g_headless = headless;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnKey);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
    g_videoUp = true;
    g_quitRequested = false;
    return true;
}

void QuitVideo() {
    if (!g_videoUp) return;
    emscripten_html5_remove_all_event_listeners();
    g_events.clear();
    g_videoUp = false;
}

bool IsHeadless() { return g_headless; }

bool GetCurrentDisplayMode(DisplayMode& out) {
    out = {mirelune_screen_width(), mirelune_screen_height(), 60};
    return out.width > 0 && out.height > 0;
}

// The page cannot change the display's mode: only the current one exists.
bool FindDisplayMode(int width, int height, int refreshRate, DisplayMode& out) {
    DisplayMode current;
    if (!GetCurrentDisplayMode(current) || current.width != width || current.height != height)
        return false;
    out = current;
    (void)refreshRate;
    return true;
}

PixelFormat PixelFormatForColorBits(int colorBits) {
    PixelFormat f;
    if (colorBits == 16) {
        f.red = 5; f.green = 6; f.blue = 5; f.alpha = 0;
    } else {
        f.red = 8; f.green = 8; f.blue = 8; f.alpha = 0;
    }
    f.depth = colorBits;
    f.doubleBuffer = true;
    return f;
}

// The canvas is the window: it takes the requested size in pixels (the page
// scales it to fit), and the WebGL context is made at once, as natively,
// to know whether any format can be had.
Window* CreateWindow(const WindowDesc& desc) {
    auto* window = new Window;
    emscripten_set_canvas_element_size(kCanvas, desc.width, desc.height);
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = desc.pixelFormat.alpha > 0;
    attrs.depth = desc.pixelFormat.depth > 0;
    attrs.stencil = desc.pixelFormat.stencil > 0;
    attrs.antialias = false;
    // Screenshots read the frame after it is drawn; the browser must not
    // clear it first.
    attrs.preserveDrawingBuffer = true;
    window->context = emscripten_webgl_create_context(kCanvas, &attrs);
    window->formatChosen = window->context > 0;
    window->format = desc.pixelFormat;
    // WebGL gives 8 bits a colour component and 24 depth bits whatever is asked.
    window->format.red = window->format.green = window->format.blue = 8;
    window->format.alpha = attrs.alpha ? 8 : 0;
    window->format.depth = attrs.depth ? 24 : 0;
    window->format.accum = 0;
    return window;
}

void DestroyWindow(Window* window) {
    if (!window) return;
    DeleteContext(window);
    delete window;
}

bool PixelFormatChosen(const Window* window) { return window && window->formatChosen; }

bool FullscreenModeApplied(const Window*) { return false; }

void RestoreDisplayMode(Window*) {}

void GetClientSize(const Window* window, int& width, int& height) {
    width = height = 0;
    if (window) emscripten_get_canvas_element_size(kCanvas, &width, &height);
}

void SetClientSize(Window* window, int width, int height) {
    if (window) emscripten_set_canvas_element_size(kCanvas, width, height);
}

void FocusWindow(Window*) {}

bool CreateContext(Window* window) {
    if (!window || !window->context) return false;
    if (emscripten_webgl_make_context_current(window->context) != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
    g_current = window;
    g_bufferSubData =
        reinterpret_cast<BufferSubDataFunction>(emscripten_webgl_get_proc_address("glBufferSubData"));
    g_mapping = BufferMapping{};
    std::string error;
    if (!gles::StartLayer(LoadWebGLFunction, error)) {
        std::fprintf(stderr, "mirelune: cannot draw with WebGL 2: %s\n", error.c_str());
        return false;
    }
    return true;
}

void DeleteContext(Window* window) {
    if (!window || !window->context) return;
    gles::StopLayer();  // its objects go while the context is current
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(window->context);
    window->context = 0;
    if (g_current == window) g_current = nullptr;
}

bool HasContext(const Window* window) { return window && window->context; }

PixelFormat ActualPixelFormat() { return g_current ? g_current->format : PixelFormat{}; }

// The browser shows the canvas when the program gives it its turn; the
// program goes on at the next animation frame.
void SwapBuffers(Window* window) {
    if (!window || !window->context) return;
    int scene = -2;
    float time = 0.0f;
    CurrentShowPosition(scene, time);
    mirelune_wait_frame(scene, time);
}

void* GetProcAddress(const char* name) { return gles::LayerProcAddress(name); }

void ShowCursor(bool) {}

bool PollEvent(Event& out) {
    if (g_events.empty()) return false;
    out = g_events.front();
    g_events.pop_front();
    return true;
}

void PostQuit() { g_quitRequested = true; }

bool QuitRequested() { return g_quitRequested; }

void ClearQuitRequest() { g_quitRequested = false; }

// No message boxes in a page: the console has the message.
void ShowMessage(const char* caption, const char* text, Window*) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    if (g_messageObserver) g_messageObserver(caption, text);
}

void SetMessageObserver(MessageObserver observer) { g_messageObserver = observer; }

void SetInteractiveMessages(bool) {}

namespace {

std::vector<uint8_t> TopDown(int width, int height, const uint8_t* rgbaBottomUp) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.data() + static_cast<size_t>(y) * rowBytes,
                    rgbaBottomUp + static_cast<size_t>(height - 1 - y) * rowBytes, rowBytes);
    return rows;
}

// The page knows a picture by its file name: there are no folders to write to.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SavePicture(const std::string& path, const char* type, int quality, int width, int height,
                 const uint8_t* rgbaBottomUp) {
    if (width <= 0 || height <= 0 || !rgbaBottomUp) return false;
    const std::vector<uint8_t> rows = TopDown(width, height, rgbaBottomUp);
    return mirelune_save_picture(BaseName(path).c_str(), type, quality, width, height, rows.data()) != 0;
}

}  // namespace

bool SavePng(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp) {
    return SavePicture(path, "image/png", 100, width, height, rgbaBottomUp);
}

bool SaveJpeg(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp, int quality) {
    return SavePicture(path, "image/jpeg", quality, width, height, rgbaBottomUp);
}

}  // namespace platform
