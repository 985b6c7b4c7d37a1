// Scene time and the frame services every drawing routine shares.
#pragma once

struct SceneClock {
    float start = 0.0f;      // seconds on the tick count when started
    float elapsed = 0.0f;    // seconds since start, as of the last Update
    float duration = 0.0f;   // the clock has ended once elapsed exceeds this

    void Start(float seconds);
    // elapsed = now - start; true while elapsed <= duration.
    bool Update();
    // Moves the start this many seconds into the past (a scene that opens
    // part-way into its timelines).
    void ShiftStart(float seconds);

private:
    double startTicks_ = 0.0;  // the wrapping millisecond counter at start
};

void ClearFrame();
// Draws the loading console over the frame while it is showing, then swaps.
void PresentFrame();
void BlendAdditive();
void BlendOff();
