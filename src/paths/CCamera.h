// The viewpoint of a scene (eye, target, up, applied with gluLookAt) and the
// camera animations that can drive it: a CamAnim is a timetable of segments,
// each playing a CamPath of timed eye/target/up keys joined by Catmull-Rom
// splines, against the scene's clock.
#pragma once

#include <vector>

#include "math/CVector.h"

struct SceneClock;

struct CamPath {
    std::vector<CVector> eyeKeys;
    std::vector<CVector> targetKeys;
    std::vector<CVector> upKeys;
    std::vector<float> keyTimes;  // in the path's own time
    int keyCount = 0;
    // Clock time minus local time at speed 1; set when a segment row first
    // names the path (see CCamera::LoadCamAnim).
    float timeOffset = 0.0f;
    unsigned char groundMode = 0;  // 1 when the file's flag is non-zero
    float speed = 1.0f;            // multiplies the clock's time
    bool anchored = false;         // timeOffset has been set by a segment row
};

class CCamera {
public:
    // Eye (0, 0, 1), target the origin, up (0, 1, 0), ground mode 1, no
    // animation, no clock.
    CCamera();
    ~CCamera();

    void Set(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
             float upX, float upY, float upZ);

    // Reads a CamAnim file and the CamPath files it names, replacing any
    // animation the camera had. Returns false when something was reported:
    // a missing or malformed CamAnim file leaves the camera without
    // animation; a missing or malformed CamPath leaves that path with the
    // keys read whole before the problem (possibly none), and loading goes on.
    bool LoadCamAnim(const char* path);
    // Reads one CamPath file into camPath (replacing its keys). Returns false,
    // after reporting, when the file is missing or could not be read whole.
    static bool LoadCamPath(const char* path, CamPath& camPath);

    // Sets eye, target, up and groundMode for the clock's elapsed time (time
    // 0 without a clock). Does nothing without an animation.
    void Animate();
    // gluLookAt with the eye, target and up.
    void Look() const;

    unsigned char groundMode = 1;
    std::vector<CamPath> camPaths;
    int camPathCount = 0;
    std::vector<float> segmentStart;  // segmentCount + 1 entries; the last is the end time
    std::vector<int> segmentPath;     // the CamPath each segment row names
    int segmentCount = 0;
    SceneClock* clock = nullptr;
    CVector eye{0.0f, 0.0f, 1.0f};
    CVector target{0.0f, 0.0f, 0.0f};
    CVector up{0.0f, 1.0f, 0.0f};

private:
    void ClearAnimation();
    // Places the camera on the CamPath at clock time `now`.
    void Play(const CamPath& path, float now);
};
