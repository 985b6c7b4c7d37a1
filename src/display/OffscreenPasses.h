// Off-screen passes and the supersampled frame.
//
// A pass draws a picture of its own size (a cut's freeze-frame, a scene's
// end picture, a glow, an inset, a trail) and copies it into a texture. It
// draws into the lower left corner of the back buffer, as the show always
// did, where that corner lies inside the window. Where it does not, and the
// GL has framebuffer objects, the pass draws into one of its own size in the
// window's own pixel format, so a window of any size, even one smaller than
// the pass, gives the whole picture.
//
// Passes nest (a glow pass inside a cut's capture frame): each one ends back
// on the target the one around it draws into.
#pragma once

// Draws into a width x height target from here on and sets the viewport on
// it. A framebuffer object is bound and cleared (as the frame's clear would
// have cleared the corner); for the corner only the viewport is set.
void BeginOffscreenPass(int width, int height);
// Back to the target drawn into before the pass; the viewport is the
// caller's to set.
void EndOffscreenPass();
// Which passes draw into framebuffer objects. By default only those that do
// not fit in the window (or the supersampled frame): on the software
// renderer a framebuffer object's picture differs from the back buffer's in a
// few pixels along edges (its rows run the other way up), so a window that
// has room draws every pass as it always did.
enum class PassFramebuffers { WhereTooSmall, Always, Never };
void UsePassFramebuffers(PassFramebuffers rule);
// True when a pass of this size begun now would draw into a framebuffer
// object.
bool PassDrawsIntoFramebuffer(int width, int height);

// Supersampling: with a factor of 2 to 4 every frame is drawn at that many
// times the window's size into a framebuffer object and filtered down into
// the back buffer (the mean of each factor x factor block) before it is
// read for a screenshot or a recording and shown. 1 (the default) draws
// straight into the back buffer.
void SetSupersampleFactor(int factor);
// The factor in effect: the requested one while a supersampled frame is
// being drawn, 1 without framebuffer objects or when the target could not
// be made.
int ActiveSupersampleFactor();
// The supersampled frame's size while one is being drawn; false otherwise.
bool SupersampledFrameSize(int& width, int& height);
// Binds the frame's target (after the context is made and after each swap);
// nothing without supersampling.
void BeginSupersampledFrame();
// Filters the frame down into the back buffer and binds the back buffer, so
// what reads or shows the frame finds it there.
void ResolveSupersampledFrame();
// How many target pixels one picture pixel is wide where drawing happens
// now: the supersampling factor on the frame, 1 inside a pass. Line widths
// meant in pixels of the picture are multiplied by it.
int DrawPixelScale();
// glLineWidth in pixels of the picture.
void SetPictureLineWidth(float width);

// For what must draw on the window itself mid-frame (the benchmark's fill
// test): binds the window's framebuffer, then back to the frame's target.
void DrawIntoWindow();
void DrawIntoFrame();

// Drops every target; with the GL context they belong to.
void ForgetOffscreenTargets();

// The box filter the resolve uses: rgba is (width * factor) x (height *
// factor) pixels of four bytes; out gets width x height, each the rounded
// mean of its block.
void BoxFilterDown(const unsigned char* rgba, int width, int height, int factor,
                   unsigned char* out);
