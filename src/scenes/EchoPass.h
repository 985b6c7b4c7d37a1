// Echo layers in one pass: a fragment program samples the captured picture
// once for every copy and adds the sum to the frame. On a software renderer
// each full-screen layer costs its blending and rasterising as much as its
// texturing, so twenty copies in one pass take about a third of the time of
// twenty layers, for the same picture: each copy's share is rounded to a
// level as the frame rounds a layer, and the sum saturates as the layers do.
// Only the picture's filtering, done finer in a program than for a plain
// textured layer, moves a pixel now and then by a few levels.
#pragma once

#include "platform/GL.h"
#include "textures/TextureTable.h"

#include <string>

// The fragment program for copies first..last of a pass (as EchoPass
// describes them): each copy adds its texel times its grey, rounded to a
// level (1/255) as the frame rounds what a layer adds; the sum is clamped
// once, which is the same as clamping after every addition when nothing
// added is negative.
std::string EchoProgramText(int first, int last, float step, float startLevel, float fall);

class EchoPass {
public:
    // The pass for `count` copies, copy i moved toward the viewer by i x step
    // and drawn in grey startLevel - i x fall (as EchoLayers). Its programs
    // are made on first use, one for each run of copies the lens keeps
    // (copies nearer than the near plane or beyond the far one are clipped
    // away whole, and so left out). They are kept for the GL context, not for
    // the pass: a pass made again for the same copies (each scene makes its
    // own, and the warm-up before it) finds them ready, and the renderer has
    // already compiled them.
    EchoPass(int count, float step, float startLevel, float fall);
    ~EchoPass();
    EchoPass(const EchoPass&) = delete;
    EchoPass& operator=(const EchoPass&) = delete;

    // Whether this GL runs fragment programs at all.
    bool Ready() const;

    // The copies it was made for.
    int Count() const { return count_; }
    float Step() const { return step_; }
    float StartLevel() const { return startLevel_; }
    float Fall() const { return fall_; }

    // Adds every copy of the picture in `slot` over the current viewport (and
    // scissor, if on), leaving the state EchoLayers leaves: depth test on,
    // blending off, the picture bound, the last copy's place and grey as the
    // modelview and the colour. Declines (false, nothing drawn) when
    // there are no fragment programs or the GL refuses one, or when the
    // farthest copy the lens keeps does not cover the whole viewport: one
    // quad then cannot stand for all of them, and the caller draws the
    // layers.
    bool Draw(const TextureTable& table, int slot) const;

private:
    // The program for copies first..last; 0 when the GL refuses it.
    GLuint Program(int first, int last) const;

    int count_;
    float step_, startLevel_, fall_;
};

// Deletes every pass program made so far (before the GL context goes).
void ReleaseEchoPrograms();
