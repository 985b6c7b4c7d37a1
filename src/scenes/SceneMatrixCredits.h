// The pieces of the falling-glyph credits scene (scene 4): the twisting
// mesh's zooming trail, the girl picture sliding in and the five floating
// frames.
#pragma once

struct SceneClock;

namespace matrixcredits {

// How far a slide has come at scene time t: 0 before `from`, then
// sin((t - from) / 4 x 3.14 / 2) over four seconds, then 1.
float SlideIn(float t, float from);
// The girl picture slides in from 10.5 s, the frames from 5.5 s.
constexpr float kGirlFrom = 10.5f;
constexpr float kFramesFrom = 5.5f;

// The height of floating frame k (0..4) at scene time t: climbing 100 / 60
// units a second from -8.5, wrapping every 10 s, the frames 2 s apart.
float FrameHeight(float t, int k);

}  // namespace matrixcredits

// Off screen at 512 x 512: slot 1's last picture twice, enlarged and
// darkened, around the mesh drawn anew, copied back into slot 1.
void TwistTrailPass(const SceneClock& clock);
// The trail behind the mesh: slot 1 added over the cleared frame.
void TwistTrail();
// The girl picture (slot 3, cut out by its mask) slid in from the right by r.
void GirlPicture(float r);
// The five framed copies of slot 1 floating up at the left; r brings them in.
void FloatingFrames(float t, float r);
