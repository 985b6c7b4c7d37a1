// The one window the show is drawn in, its GL context and its messages.
#pragma once

#include "platform/GL.h"
#include "platform/Platform.h"

// Set once the user asked to stop (Escape, closing the window, a mouse button
// in fullscreen once the show runs); every scene loop ends on it.
extern bool g_abortFlag;
// Set by the first scene on every frame; enables the mouse-button abort.
extern bool g_showRunning;

// Extension entry points, fetched by InitExtensions.
namespace ext {
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
extern PFNGLFOGCOORDFEXTPROC glFogCoordfEXT;
// Fragment programs: optional, null where the GL has none.
extern PFNGLGENPROGRAMSARBPROC glGenProgramsARB;
extern PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB;
extern PFNGLBINDPROGRAMARBPROC glBindProgramARB;
extern PFNGLPROGRAMSTRINGARBPROC glProgramStringARB;
extern PFNGLGETPROGRAMIVARBPROC glGetProgramivARB;
// Framebuffer objects (core since GL 3.0): optional, null where the GL has
// none; off-screen passes then draw into the back buffer.
extern PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers;
extern PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers;
extern PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer;
extern PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus;
extern PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer;
extern PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D;
extern PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers;
extern PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers;
extern PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer;
extern PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage;
extern PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer;
// True when all of the framebuffer entry points above were found.
bool HasFramebuffers();
}  // namespace ext

// Creates and shows the window (switching the display in fullscreen, or
// covering it at the desktop's resolution with DemoSettings.desktop); false
// when no window could be made.
bool CreateGLWindow(const char* title, int width, int height, bool fullscreen);
void SetFullscreenMode(int width, int height);
// Context, viewport, projection, start state and extensions; true when both
// required extensions are present.
bool InitGL();
void CreateGLContext(int width, int height);
bool SetupPixelFormat();
// Viewport on the picture's rectangle in a window of this size
// (PictureRect.h) and the 45-degree projection of its aspect.
void ResizeGLScene(int width, int height);
bool InitExtensions();
// Whole-word test of a line-feed separated extension list.
bool HasExtension(const char* list, const char* name);
void DestroyGLWindow();

// The window procedure: abort handling, resize, paint, close.
void WindowProcedure(const platform::Event& event);
// Takes one waiting message and dispatches it; false when none was waiting.
bool DispatchOneMessage();

void SwapGLWindow();
void GetGLClientSize(int& width, int& height);
platform::Window* GLWindowHandle();
// Reports an error in a message box owned by the GL window.
void ShowGLWindowMessage(const char* caption, const char* text);
