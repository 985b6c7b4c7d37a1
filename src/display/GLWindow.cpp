/*
 * Owns the show's single window and its GL context, and turns platform events into resizing and
 * stop requests. CreateGLWindow comes first, then InitGL, which makes the context, sets the
 * projection and fixed state and loads the extension functions; DestroyGLWindow undoes this. All
 * of them work on g_gl, whose null window means that none is open. Events go one at a time through
 * DispatchOneMessage to WindowProcedure, which raises g_abortFlag when the show should stop.
 */
#include "display/GLWindow.h"

#include <cstring>
#include <string>

#include "display/OffscreenPasses.h"
#include "display/PictureRect.h"
#include "launcher/DemoSettings.h"
#include "textures/SharedPictures.h"

// Raised by Escape, by a close or quit event, and by a mouse button during a fullscreen show.
// InitGL lowers it again, so a stop request does not carry over into a newly initialised window.
bool g_abortFlag = false;
bool g_showRunning = false;

namespace ext {
// These stay null until InitExtensions has run with a current context. The program and framebuffer
// functions can remain null afterwards, so callers have to test them before use.
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
PFNGLFOGCOORDFEXTPROC glFogCoordfEXT = nullptr;
PFNGLGENPROGRAMSARBPROC glGenProgramsARB = nullptr;
PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB = nullptr;
PFNGLBINDPROGRAMARBPROC glBindProgramARB = nullptr;
PFNGLPROGRAMSTRINGARBPROC glProgramStringARB = nullptr;
PFNGLGETPROGRAMIVARBPROC glGetProgramivARB = nullptr;
PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers = nullptr;
PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D = nullptr;
PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers = nullptr;
PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers = nullptr;
PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer = nullptr;
PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage = nullptr;
PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer = nullptr;

// One missing function is enough for false, since off-screen drawing needs the whole set.
bool HasFramebuffers() {
    return glGenFramebuffers && glDeleteFramebuffers && glBindFramebuffer &&
           glCheckFramebufferStatus && glFramebufferRenderbuffer && glFramebufferTexture2D &&
           glGenRenderbuffers && glDeleteRenderbuffers && glBindRenderbuffer &&
           glRenderbufferStorage && glBlitFramebuffer;
}
}  // namespace ext

namespace {

// Points `entry` at the GL's function `name` where the GL has it, at null
// where `present` says it has not.
template <typename Proc>
void Load(Proc& entry, const char* name, bool present = true) {
    // Writing null when the feature is absent also removes a pointer left from an earlier context.
    entry = present ? reinterpret_cast<Proc>(platform::GetProcAddress(name)) : nullptr;
}

struct GLWindowState {
    platform::Window* window = nullptr;
    bool fullscreen = false;
    bool modeWanted = false;             // SetFullscreenMode found a mode
    // Holds a chosen mode only while modeWanted is true.
    platform::DisplayMode mode;
    int clientWidth = 0, clientHeight = 0;
};

GLWindowState g_gl;

}  // namespace

// Only looks for a mode and records it; the display changes when CreateGLWindow passes it on. If
// the current mode cannot be read, the show continues without a mode change, whereas a size with
// no matching mode also posts a quit.
void SetFullscreenMode(int width, int height) {
    platform::DisplayMode current;
    if (!platform::GetCurrentDisplayMode(current)) {
        ShowGLWindowMessage("Error", "Could Not Enum Display Settings");
        return;
    }
    platform::DisplayMode mode;
    if (!platform::FindDisplayMode(width, height, current.refreshRate, mode)) {
        ShowGLWindowMessage("Error", "Display Mode Not Compatible");
        platform::PostQuit();
        return;
    }
    g_gl.mode = mode;
    g_gl.modeWanted = true;
}

bool CreateGLWindow(const char* title, int width, int height, bool fullscreen) {
    // Has to come before SetFullscreenMode, which writes its result into this record. It also
    // drops the old handle, so an earlier window must already have been destroyed.
    g_gl = GLWindowState{};
    g_gl.fullscreen = fullscreen;
    // Desktop fullscreen keeps the display as it is: no mode to look for.
    const bool desktop = fullscreen && DemoSettings.desktop;
    if (fullscreen && !desktop) SetFullscreenMode(width, height);
    // Made at the desktop's size from the start, so the frame buffer has it
    // from the first frame on.
    platform::DisplayMode current;
    // If the desktop's size cannot be read, the requested size stands.
    if (desktop && platform::GetCurrentDisplayMode(current)) {
        width = current.width;
        height = current.height;
    }

    platform::WindowDesc desc;
    desc.title = title;
    desc.x = 0;
    desc.y = 0;
    desc.width = width;
    desc.height = height;
    // Desktop fullscreen skips SetFullscreenMode and so leaves modeWanted false; this and
    // desktopFullscreen are therefore never both set.
    desc.fullscreen = fullscreen && g_gl.modeWanted;
    desc.desktopFullscreen = desktop;
    // Without the display mode the show goes on in a bare window of the
    // requested size at the current resolution.
    desc.borderless = fullscreen;
    desc.fullscreenMode = g_gl.mode;
    desc.pixelFormat = platform::PixelFormatForColorBits(DemoSettings.colorBits);
    g_gl.window = platform::CreateWindow(desc);
    if (!g_gl.window) return false;
    // The window exists even when its mode did not take, so the call still returns true and leaves
    // the ending to the posted quit.
    if (desc.fullscreen && !platform::FullscreenModeApplied(g_gl.window)) {
        ShowGLWindowMessage("Error", "Display Mode Not Compatible");
        platform::PostQuit();
    }
    if (fullscreen) platform::ShowCursor(false);
    platform::FocusWindow(g_gl.window);
    return true;
}

// The format was requested with the window, so this checks that outcome first and then makes the
// context. Either failure shows a message and makes CreateGLContext post a quit.
bool SetupPixelFormat() {
    if (!platform::PixelFormatChosen(g_gl.window)) {
        ShowGLWindowMessage("Error", "ChoosePixelFormat failed");
        return false;
    }
    if (!platform::CreateContext(g_gl.window)) {
        ShowGLWindowMessage("Error", "SetPixelFormat failed");
        return false;
    }
    return true;
}

void CreateGLContext(int width, int height) {
    if (!SetupPixelFormat()) {
        platform::PostQuit();
        return;
    }
    // Reached only with a context, because resizing issues GL calls.
    ResizeGLScene(width, height);
}

bool InitGL() {
    // The client area can differ from the size asked for, so the viewport is based on the measured
    // one.
    platform::GetClientSize(g_gl.window, g_gl.clientWidth, g_gl.clientHeight);
    CreateGLContext(g_gl.clientWidth, g_gl.clientHeight);
    // CreateGLContext returns nothing; a missing context is how its failure shows here.
    if (!platform::HasContext(g_gl.window)) return false;

    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The farthest depth, so that with GL_LESS the first surface drawn at a pixel passes.
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    g_abortFlag = false;
    // Runs before the first frame is begun because it loads the framebuffer functions and forgets
    // targets of an older context. A false result means that a required texture extension is
    // missing.
    const bool extensions = InitExtensions();
    BeginSupersampledFrame();
    return extensions;
}

void ResizeGLScene(int width, int height) {
    SupersampledFrameSize(width, height);  // until the next frame is made at the new size
    // A window can be reported with no height, which would leave the aspect ratio dividing by
    // zero.
    if (height == 0) height = 1;
    // The picture's rectangle in a window of this size: the whole window when
    // stretched or 4:3.
    const PictureRect picture = FitPicture(width, height, DemoSettings.stretch);
    glViewport(picture.x, picture.y, picture.width, picture.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect is that of the fitted picture, not of the window, so bars beside the picture do
    // not distort it. Anything nearer than 0.5 or farther than 2000 is clipped.
    gluPerspective(45.0, picture.Aspect(), 0.5, 2000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Compares whole entries of a newline-separated list. Looking for "GL_EXT_texture" does not stop
// at "GL_EXT_texture_env_combine", because the lengths 14 and 26 differ, as a plain substring
// search would.
bool HasExtension(const char* list, const char* name) {
    if (!list || !name) return false;
    const size_t nameLength = std::strlen(name);
    const char* word = list;
    while (true) {
        const char* end = std::strchr(word, '\n');
        size_t length = end ? static_cast<size_t>(end - word) : std::strlen(word);
        if (length == nameLength && std::strncmp(word, name, nameLength) == 0) return true;
        if (!end) return false;
        word = end + 1;
    }
}

bool InitExtensions() {
    const char* raw = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // GL returns null here without a usable context; the empty list then fails the required
    // extensions below.
    std::string list = raw ? raw : "";
    // GL separates the names with spaces, while HasExtension splits at newlines.
    for (char& c : list)
        if (c == ' ') c = '\n';

    // The two extensions the show cannot do without; the return comes before any function is
    // loaded.
    if (!HasExtension(list.c_str(), "GL_ARB_multitexture") ||
        !HasExtension(list.c_str(), "GL_EXT_texture_env_combine"))
        return false;

    Load(ext::glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
    Load(ext::glActiveTextureARB, "glActiveTextureARB");
    Load(ext::glFogCoordfEXT, "glFogCoordfEXT");

    // Fragment programs only make some layers cheaper: without them the
    // layers are drawn one by one.
    const bool programs = HasExtension(list.c_str(), "GL_ARB_fragment_program");
    Load(ext::glGenProgramsARB, "glGenProgramsARB", programs);
    Load(ext::glDeleteProgramsARB, "glDeleteProgramsARB", programs);
    Load(ext::glBindProgramARB, "glBindProgramARB", programs);
    Load(ext::glProgramStringARB, "glProgramStringARB", programs);
    Load(ext::glGetProgramivARB, "glGetProgramivARB", programs);

    // Framebuffer objects are core from GL 3.0 on, an extension before.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Only the first character is tested: "4.6" passes, while "2.1" has to list the extension. A
    // null version falls through to the extension test as well.
    const bool framebuffers = (version && version[0] >= '3' && version[0] <= '9') ||
                              HasExtension(list.c_str(), "GL_ARB_framebuffer_object");
    Load(ext::glGenFramebuffers, "glGenFramebuffers", framebuffers);
    Load(ext::glDeleteFramebuffers, "glDeleteFramebuffers", framebuffers);
    Load(ext::glBindFramebuffer, "glBindFramebuffer", framebuffers);
    Load(ext::glCheckFramebufferStatus, "glCheckFramebufferStatus", framebuffers);
    Load(ext::glFramebufferRenderbuffer, "glFramebufferRenderbuffer", framebuffers);
    Load(ext::glFramebufferTexture2D, "glFramebufferTexture2D", framebuffers);
    Load(ext::glGenRenderbuffers, "glGenRenderbuffers", framebuffers);
    Load(ext::glDeleteRenderbuffers, "glDeleteRenderbuffers", framebuffers);
    Load(ext::glBindRenderbuffer, "glBindRenderbuffer", framebuffers);
    Load(ext::glRenderbufferStorage, "glRenderbufferStorage", framebuffers);
    Load(ext::glBlitFramebuffer, "glBlitFramebuffer", framebuffers);
    ForgetOffscreenTargets();  // any from a context before this one

    // Fog coordinates are judged by the loaded pointer rather than by the extension list. The
    // result is still true in this case, and the posted quit ends the program.
    if (!ext::glFogCoordfEXT) {
        ShowGLWindowMessage("Error", "Your current config does not support volumetric fog !");
        platform::PostQuit();
    }
    return true;
}

void DestroyGLWindow() {
    // Makes a second call, or one after a failed creation, do nothing.
    if (!g_gl.window) return;
    ForgetSharedPictures();  // their textures go with the context
    ForgetOffscreenTargets();
    platform::DeleteContext(g_gl.window);
    // Matches the hidden cursor of CreateGLWindow, and must precede DestroyWindow because
    // restoring the display still needs the handle.
    if (g_gl.fullscreen) {
        platform::RestoreDisplayMode(g_gl.window);
        platform::ShowCursor(true);
    }
    platform::DestroyWindow(g_gl.window);
    g_gl = GLWindowState{};
}

void WindowProcedure(const platform::Event& event) {
    if (event.escapeDown) g_abortFlag = true;
    // In a window a click leaves the show running; in fullscreen it stops it, but only once the
    // show has started.
    if (g_showRunning && DemoSettings.fullscreen && event.mouseButtonDown) g_abortFlag = true;

    switch (event.kind) {
        case platform::EventKind::Resize:
            // In fullscreen the size set up by InitGL is kept and resize events are ignored.
            if (!DemoSettings.fullscreen) {
                ResizeGLScene(event.width, event.height);
                platform::GetClientSize(g_gl.window, g_gl.clientWidth, g_gl.clientHeight);
            }
            break;
        case platform::EventKind::Close:
            platform::PostQuit();
            // Raised at once, so the show need not wait for the quit event to come round.
            g_abortFlag = true;
            break;
        case platform::EventKind::Quit:
            // The system asks the program to end (the last window closed, or
            // an interrupt from the terminal): stop the show like a close.
            g_abortFlag = true;
            break;
        case platform::EventKind::Paint:
        case platform::EventKind::Other:
            break;
    }
}

// Handles at most one event and returns false when none is waiting, so a caller can loop on it to
// empty the queue.
bool DispatchOneMessage() {
    platform::Event event;
    if (!platform::PollEvent(event)) return false;
    WindowProcedure(event);
    return true;
}

void SwapGLWindow() { platform::SwapBuffers(g_gl.window); }

void GetGLClientSize(int& width, int& height) {
    // Asks the platform each time, as the size kept in g_gl is not refreshed by fullscreen resize
    // events.
    platform::GetClientSize(g_gl.window, width, height);
}

platform::Window* GLWindowHandle() { return g_gl.window; }

// Can be called before a window exists, as SetFullscreenMode does; the owner passed on is then
// null.
void ShowGLWindowMessage(const char* caption, const char* text) {
    platform::ShowMessage(caption, text, g_gl.window);
}
