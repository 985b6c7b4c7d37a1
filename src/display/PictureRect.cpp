#include "display/PictureRect.h"

#include <algorithm>
#include <cstdint>

#include "display/GLWindow.h"
#include "display/OffscreenPasses.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"

PictureRect FitPicture(int windowWidth, int windowHeight, bool stretch) {
    const int w = std::max(windowWidth, 1);
    const int h = std::max(windowHeight, 1);
    PictureRect r{0, 0, w, h};
    if (stretch) return r;
    // Compared in 64 bits: w * 3 against h * 4 decides which side has room.
    const int64_t wide = int64_t{w} * 3;
    const int64_t high = int64_t{h} * 4;
    if (wide > high) {
        r.width = std::max(static_cast<int>((int64_t{h} * 8 + 3) / 6), 1);  // h * 4 / 3, rounded
        r.width = std::min(r.width, w);
        r.x = (w - r.width) / 2;
    } else if (wide < high) {
        r.height = std::max(static_cast<int>((int64_t{w} * 6 + 4) / 8), 1);  // w * 3 / 4, rounded
        r.height = std::min(r.height, h);
        r.y = (h - r.height) / 2;
    }
    return r;
}

namespace {

// The size the frame is drawn at: the show window's drawable size (or its
// supersampled frame's), or the DemoSettings size before there is a window.
void WindowSize(int& width, int& height) {
    // A supersampled frame is drawn at its target's size.
    if (SupersampledFrameSize(width, height)) return;
    GetGLClientSize(width, height);
    if (width <= 0 || height <= 0) {
        width = DemoSettings.width;
        height = DemoSettings.height;
    }
}

}  // namespace

PictureRect ScreenPicture() {
    int width = 0, height = 0;
    WindowSize(width, height);
    return FitPicture(width, height, DemoSettings.stretch);
}

void SetPictureViewport() {
    const PictureRect r = ScreenPicture();
    glViewport(r.x, r.y, r.width, r.height);
}

void ClearPictureBars() {
    int width = 0, height = 0;
    WindowSize(width, height);
    const PictureRect r = FitPicture(width, height, DemoSettings.stretch);
    if (r.x == 0 && r.y == 0 && r.width >= width && r.height >= height) return;
    GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_SCISSOR_TEST);
    // Left and right, then below and above the picture.
    const int bars[4][4] = {
        {0, 0, r.x, height},
        {r.x + r.width, 0, width - r.x - r.width, height},
        {r.x, 0, r.width, r.y},
        {r.x, r.y + r.height, r.width, height - r.y - r.height},
    };
    for (const auto& bar : bars) {
        if (bar[2] <= 0 || bar[3] <= 0) continue;
        glScissor(bar[0], bar[1], bar[2], bar[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
}
