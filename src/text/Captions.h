// The animated captions told over the scenes. Each is one call per frame
// with its start and end in scene seconds, the scene's clock and a printf
// style text; the call itself decides from the clock whether and how the
// caption shows in this frame. The four bitmap-font styles belong to the
// film look and draw nothing with the design switch off; the rising 3D
// style of the end credits always draws.
#pragma once

#include "display/SceneClock.h"

// Letters flip into place about a diagonal axis while rising and
// brightening, and flip away at the end; centred a little below the middle.
void CaptionFlip(float start, float end, float fadeTime, const SceneClock& clock,
                 const char* format, ...) __attribute__((format(printf, 5, 6)));
// Large letters close to the viewer drifting left by the line's width, with
// a fainter echo further back.
void CaptionSlide(float start, float end, const SceneClock& clock, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Letters typed one per slot (the span cut into 100 slots), rising into the
// upper line and sliding off to the left.
void CaptionTypeTop(float start, float end, const SceneClock& clock, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The same, falling into the lower line.
void CaptionTypeBottom(float start, float end, const SceneClock& clock, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Lit outline letters rising through the view over start..end + 6 s,
// flipping in and out; the fade lasts 5 x fadeScale seconds.
void CaptionRising3D(float start, float end, float fadeScale, const SceneClock& clock,
                     const char* format, ...) __attribute__((format(printf, 5, 6)));

// The fade level at scene time e of a caption shown from start to end with
// fades of the given length, before easing: rising from 0 to 1 over the
// first `fade` seconds, falling to 0 over the last (the fall wins where
// both apply), 1 in between.
float CaptionFadeLevel(float e, float start, float end, float fade);
// The easing of a fade level: sin(q x 3.14 / 2).
float EaseCaptionLevel(float q);
