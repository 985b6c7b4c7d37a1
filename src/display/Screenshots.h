// Pictures of chosen frames, taken as they are presented (--screenshot).
#pragma once

#include <string>

struct SceneClock;

// The show position of frames that belong to no scene: between two scenes
// and in the teardown after the last. No request names it.
constexpr int kNoScene = -1;

struct ScreenshotRequest {
    int scene = 0;        // 0: start-up and loading; 1..11: the scenes
    float time = 0.0f;    // first presented frame at or after this scene time
    std::string path;     // PNG file
};

void ScheduleScreenshot(const ScreenshotRequest& request);
// Which part of the show is playing and the clock it runs on; presented
// frames are matched against the requests with it. Without a clock, time is
// counted from this call.
void SetShowPosition(int scene, const SceneClock* clock);
// The part of the show the frame about to be presented belongs to and its
// time there, as the requests are matched; false before any position is set.
bool CurrentShowPosition(int& scene, float& time);
// Writes every request that the frame about to be presented satisfies.
void CaptureDueScreenshots();
// Requests not yet written, and whether every written one succeeded.
int PendingScreenshots();
bool ScreenshotsFailed();
void ClearScreenshots();
