/*
 * Redirects drawing away from the window's own framebuffer: passes go to framebuffer objects of
 * their size where the rule asks for it, and a whole frame can be drawn enlarged and averaged
 * down. One PassTargets, reached through Targets(), holds the shared state; its `open` stack and
 * `frameBound` tell CurrentFramebuffer what to bind again when a pass ends. BeginOffscreenPass and
 * EndOffscreenPass come in pairs, within the frame that BeginSupersampledFrame opens and
 * ResolveSupersampledFrame closes. ForgetOffscreenTargets belongs with the loss of the GL context,
 * since the names kept here mean nothing in another one.
 */
#include "display/OffscreenPasses.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "display/GLWindow.h"
#include "display/PictureRect.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"

namespace {

// A framebuffer object with its colour and depth buffers.
struct Target {
    int width = 0;
    int height = 0;
    GLuint framebuffer = 0;
    GLuint color = 0;  // a renderbuffer, or a texture (the resolve target's)
    GLuint depth = 0;
    bool colorTexture = false;
    bool busy = false;  // a pass draws into it now
};

// The window's own pixel format, so a pass looks as it would in the corner.
struct TargetFormat {
    bool known = false;
    GLenum color = GL_RGBA8;
    GLenum depth = GL_DEPTH_COMPONENT24;
    GLenum depthAttachment = GL_DEPTH_ATTACHMENT;
};

constexpr size_t kCorner = SIZE_MAX;  // a pass in the back buffer's corner

struct PassTargets {
    // Grows when no idle target has the size asked for and is not trimmed, so the indices in
    // `open` stay good; a pointer into it would not survive a push_back.
    std::vector<Target> passes;
    std::vector<size_t> open;  // the passes drawn into now, innermost last
    Target frame;              // the supersampled frame
    Target resolved;           // the frame filtered down, blitted to the window
    // True from BeginSupersampledFrame to ResolveSupersampledFrame; until then the window itself
    // is the frame.
    bool frameBound = false;
    bool frameFailed = false;  // said once; the frame is drawn at 1x
    int factor = 1;
    PassFramebuffers rule = PassFramebuffers::WhereTooSmall;
    bool broken = false;  // a target could not be completed: corners from here on
    TargetFormat format;
    // The frame as read back and as filtered, kept between frames to spare the allocation. An 800
    // x 600 window at factor 2 needs 7,680,000 and 1,920,000 bytes.
    std::vector<uint8_t> big, small;
};

PassTargets& Targets() {
    static PassTargets targets;
    return targets;
}

// `broken` stops the passes only: the supersampled frame asks ext::HasFramebuffers itself and
// keeps its own `frameFailed`.
bool FramebuffersUsable() { return !Targets().broken && ext::HasFramebuffers(); }

// Walks from the innermost pass outwards and skips corner passes, which draw into whatever target
// is around them. With `open` holding {0, kCorner} the answer is the framebuffer of passes[0];
// with corners alone it is the supersampled frame's, or 0 for the window.
GLuint CurrentFramebuffer() {
    const PassTargets& t = Targets();
    for (auto it = t.open.rbegin(); it != t.open.rend(); ++it)
        if (*it != kCorner) return t.passes[*it].framebuffer;
    return t.frameBound ? t.frame.framebuffer : 0;
}

// Read from the window's framebuffer, whatever is bound now.
void LearnWindowFormat() {
    PassTargets& t = Targets();
    if (t.format.known) return;
    ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
    TargetFormat& f = t.format;
    if (r == 5 && g == 6 && b == 5 && a == 0) {
        f.color = GL_RGB565;
    } else if (r == 8 && g == 8 && b == 8) {
        f.color = a == 0 ? GL_RGB8 : GL_RGBA8;
    } else if (r == 10 && g == 10 && b == 10) {
        f.color = GL_RGB10_A2;
    } else {
        f.color = GL_RGBA8;
    }
    // Stencil bits come packed with the depth in one renderbuffer, which needs the combined
    // attachment point as well as another storage format.
    if (stencil > 0) {
        f.depth = GL_DEPTH24_STENCIL8;
        f.depthAttachment = GL_DEPTH_STENCIL_ATTACHMENT;
    } else {
        // Takes the smallest size that holds the window's depth bits: 16 or fewer give 16, 24
        // gives 24, 32 gives 32.
        f.depth = depth <= 16 ? GL_DEPTH_COMPONENT16
                  : depth <= 24 ? GL_DEPTH_COMPONENT24
                                : GL_DEPTH_COMPONENT32;
    }
    f.known = true;
}

// Zero names are skipped, so an empty or half-made target may be passed. The reset also zeroes the
// size, which makes BeginSupersampledFrame's size comparison fail and the frame be built anew.
void DeleteTarget(Target& target) {
    if (target.framebuffer) ext::glDeleteFramebuffers(1, &target.framebuffer);
    if (target.depth) ext::glDeleteRenderbuffers(1, &target.depth);
    if (target.color && target.colorTexture) glDeleteTextures(1, &target.color);
    if (target.color && !target.colorTexture) ext::glDeleteRenderbuffers(1, &target.color);
    target = Target{};
}

// A colour and depth target in the window's format; with a texture for its
// colour when `texture` (the resolve target, which is written from memory).
bool MakeTarget(Target& target, int width, int height, bool texture) {
    LearnWindowFormat();
    const TargetFormat& f = Targets().format;
    // Overwrites the old names without deleting them: a target that still owns GL objects has to
    // go through DeleteTarget first.
    target = Target{};
    target.width = width;
    target.height = height;
    target.colorTexture = texture;
    ext::glGenFramebuffers(1, &target.framebuffer);
    ext::glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (texture) {
        // The texture binding is saved and put back, because this can run between a caller's
        // glBindTexture and its drawing.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(1, &target.color);
        glBindTexture(GL_TEXTURE_2D, target.color);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Storage only, no pixels yet. It is RGBA8 whatever the window's format, to match the
        // four-byte pixels the resolve uploads, and it gets no depth buffer as nothing is drawn
        // into it with a depth test.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        ext::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
    } else {
        ext::glGenRenderbuffers(1, &target.color);
        ext::glBindRenderbuffer(GL_RENDERBUFFER, target.color);
        ext::glRenderbufferStorage(GL_RENDERBUFFER, f.color, width, height);
        ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
        ext::glGenRenderbuffers(1, &target.depth);
        ext::glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        ext::glRenderbufferStorage(GL_RENDERBUFFER, f.depth, width, height);
        ext::glFramebufferRenderbuffer(GL_FRAMEBUFFER, f.depthAttachment, GL_RENDERBUFFER, target.depth);
        ext::glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    const bool complete = ext::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
        // On failure the surrounding target is bound again and `target` ends up empty; on success
        // the new framebuffer is left bound, and the callers bind the one they want.
        ext::glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
        DeleteTarget(target);
    }
    return complete;
}

// The same target for the same size, unless a pass around this one has it.
size_t PassTarget(int width, int height) {
    PassTargets& t = Targets();
    // A busy target is passed over so that a pass nested in one of the same size does not draw
    // over it: the outer pass holds index 0, the inner one gets index 1, and both are reused in
    // the next frame.
    for (size_t i = 0; i < t.passes.size(); ++i) {
        const Target& p = t.passes[i];
        if (!p.busy && p.width == width && p.height == height) return i;
    }
    Target target;
    if (!MakeTarget(target, width, height, false)) {
        std::fprintf(stderr, "mirelune: no %d x %d framebuffer; passes draw into the back buffer\n",
                     width, height);
        t.broken = true;
        return kCorner;
    }
    t.passes.push_back(target);
    return t.passes.size() - 1;
}

// Asked before anything is allocated. The viewport limit counts too, because glViewport silently
// clamps a larger size and the picture would come out too small.
bool FitsTheGL(int width, int height) {
    GLint largest = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return width <= largest && height <= largest && width <= viewport[0] && height <= viewport[1];
}

}  // namespace

void BeginOffscreenPass(int width, int height) {
    PassTargets& t = Targets();
    const size_t index = PassDrawsIntoFramebuffer(width, height) ? PassTarget(width, height) : kCorner;
    // Corner passes are pushed as well, so that each EndOffscreenPass pops the entry of its own
    // Begin.
    t.open.push_back(index);
    if (index != kCorner) {
        Target& target = t.passes[index];
        target.busy = true;
        ext::glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, width, height);
        // The target is reused and still holds the last picture drawn into it.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glViewport(0, 0, width, height);
}

void EndOffscreenPass() {
    PassTargets& t = Targets();
    if (t.open.empty()) return;
    const size_t index = t.open.back();
    t.open.pop_back();
    // A corner pass changed no binding, so there is nothing to bind again.
    if (index == kCorner) return;
    // Popped above already, so CurrentFramebuffer now answers for the pass around this one.
    t.passes[index].busy = false;
    ext::glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
}

bool PassDrawsIntoFramebuffer(int width, int height) {
    const PassTargets& t = Targets();
    if (t.rule == PassFramebuffers::Never || !FramebuffersUsable()) return false;
    if (t.rule == PassFramebuffers::Always) return true;
    int frameWidth = 0, frameHeight = 0;
    // Without a supersampled frame the window's size decides. For an 800 x 600 window a 1024 x 512
    // pass is too wide and gets a framebuffer object; at factor 2 the frame is 1600 x 1200 and the
    // pass fits in its corner.
    if (!SupersampledFrameSize(frameWidth, frameHeight)) GetGLClientSize(frameWidth, frameHeight);
    return width > frameWidth || height > frameHeight;
}

void UsePassFramebuffers(PassFramebuffers rule) { Targets().rule = rule; }

void SetSupersampleFactor(int factor) { Targets().factor = std::clamp(factor, 1, 4); }

int ActiveSupersampleFactor() {
    const PassTargets& t = Targets();
    return t.frameBound ? t.factor : 1;
}

bool SupersampledFrameSize(int& width, int& height) {
    const PassTargets& t = Targets();
    if (!t.frameBound) return false;
    width = t.frame.width;
    height = t.frame.height;
    return true;
}

void BeginSupersampledFrame() {
    PassTargets& t = Targets();
    if (t.factor <= 1 || t.frameFailed || !ext::HasFramebuffers()) return;
    int width = 0, height = 0;
    GetGLClientSize(width, height);
    if (width <= 0 || height <= 0) return;
    const int bigWidth = width * t.factor;
    const int bigHeight = height * t.factor;
    bool remade = false;
    if (t.frame.width != bigWidth || t.frame.height != bigHeight) {
        // Both old targets go before the new ones are made, so their memory is free for them and
        // MakeTarget finds no names to overwrite.
        DeleteTarget(t.frame);
        DeleteTarget(t.resolved);
        const bool made = FitsTheGL(bigWidth, bigHeight) &&
                          MakeTarget(t.frame, bigWidth, bigHeight, false) &&
                          MakeTarget(t.resolved, width, height, true);
        if (!made) {
            std::fprintf(stderr,
                         "mirelune: no %d x %d framebuffer for %dx supersampling; frames are drawn "
                         "at the window's size\n",
                         bigWidth, bigHeight, t.factor);
            DeleteTarget(t.frame);
            // Stays set until ForgetOffscreenTargets, so the message is not repeated each frame.
            t.frameFailed = true;
            ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        remade = true;
    }
    t.open.clear();
    ext::glBindFramebuffer(GL_FRAMEBUFFER, t.frame.framebuffer);
    t.frameBound = true;
    // A new size (the first frame, or the window was resized): the viewport
    // set for the window's own size is set again for the frame's.
    if (remade) {
        const PictureRect picture = FitPicture(bigWidth, bigHeight, DemoSettings.stretch);
        glViewport(picture.x, picture.y, picture.width, picture.height);
    }
}

// Sums each channel over a block, one output row at a time, then divides with half the count added
// to round. At factor 2 the values 10, 10, 11, 11 give (42 + 2) / 4 = 11. The largest sum at
// factor 4 is 16 * 255 = 4080, far within an unsigned.
void BoxFilterDown(const unsigned char* rgba, int width, int height, int factor,
                   unsigned char* out) {
    const size_t bigRow = static_cast<size_t>(width) * factor * 4;
    const unsigned count = static_cast<unsigned>(factor * factor);
    std::vector<unsigned> sums(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            // Row dy of the block row y: with factor 2, y = 1 and dy = 1 this is source row 3.
            const unsigned char* row = rgba + (static_cast<size_t>(y) * factor + dy) * bigRow;
            for (int x = 0; x < width; ++x) {
                unsigned* s = &sums[static_cast<size_t>(x) * 4];
                const unsigned char* p = row + static_cast<size_t>(x) * factor * 4;
                for (int dx = 0; dx < factor; ++dx, p += 4) {
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                    s[3] += p[3];
                }
            }
        }
        unsigned char* o = out + static_cast<size_t>(y) * width * 4;
        for (size_t i = 0; i < sums.size(); ++i)
            o[i] = static_cast<unsigned char>((sums[i] + count / 2) / count);
    }
}

void ResolveSupersampledFrame() {
    PassTargets& t = Targets();
    if (!t.frameBound) return;
    t.open.clear();
    const int width = t.resolved.width;
    const int height = t.resolved.height;
    t.big.resize(static_cast<size_t>(t.frame.width) * t.frame.height * 4);
    t.small.resize(static_cast<size_t>(width) * height * 4);

    // Saves the caller's pixel store settings until glPopClientAttrib. Leftover row lengths or
    // skips would shift the read and the upload; rows of four-byte pixels need no padding at
    // alignment 4.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // Reads the framebuffer bound now, which has to be the frame's: passes are ended by then, and
    // a DrawIntoWindow has been followed by DrawIntoFrame.
    glReadPixels(0, 0, t.frame.width, t.frame.height, GL_RGBA, GL_UNSIGNED_BYTE, t.big.data());
    BoxFilterDown(t.big.data(), width, height, t.factor, t.small.data());

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, t.resolved.color);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, t.small.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glPopClientAttrib();

    // A blit writes the pixels as they are: no fragment operations but the
    // scissor test, which is off for it.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    ext::glBindFramebuffer(GL_READ_FRAMEBUFFER, t.resolved.framebuffer);
    ext::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    ext::glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The blit split the read and draw bindings; this joins them on the window, where screenshots
    // and the recorder read next.
    ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    t.frameBound = false;
}

int DrawPixelScale() {
    const PassTargets& t = Targets();
    // An open corner pass counts as a pass here too, although it shares the frame's pixels.
    return t.open.empty() ? ActiveSupersampleFactor() : 1;
}

void SetPictureLineWidth(float width) { glLineWidth(width * static_cast<float>(DrawPixelScale())); }

void DrawIntoWindow() {
    if (ext::HasFramebuffers()) ext::glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void DrawIntoFrame() {
    if (ext::HasFramebuffers()) ext::glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
}

// Deletes nothing in the GL, as the names go with their context. The settings survive, while the
// failure flags and the learnt format are cleared, so a new context is tried afresh.
void ForgetOffscreenTargets() {
    PassTargets& t = Targets();
    const int factor = t.factor;
    const PassFramebuffers rule = t.rule;
    t = PassTargets{};
    t.factor = factor;
    t.rule = rule;
}
