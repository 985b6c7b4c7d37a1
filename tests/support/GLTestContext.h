// One offscreen GL window for every test that draws, made the way the show
// makes its own (SDL's offscreen driver, Mesa's software renderer).
#pragma once

constexpr int kTestWindowWidth = 640;
constexpr int kTestWindowHeight = 480;

// Creates the window and context on first use and makes the context current
// with the show's start state (viewport, 45 degree projection, depth test,
// texturing). False when no GL context can be had.
bool EnsureGLTestContext();
