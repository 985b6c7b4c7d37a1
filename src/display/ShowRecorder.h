// Recording of the show to a video file (--record). Every frame presented
// while recording is read back from the back buffer just before the swap,
// as screenshots are, so nothing drawn changes; an encoder thread turns it,
// with its share of the music, into the file. The music is rendered from the
// music file itself, following the show's music calls, so N frames at F
// frames per second carry exactly the music of N / F seconds, without drift.
#pragma once

#include <string>

#include "display/MovieWriter.h"

// Opens the file and begins to follow the music calls; while the recording
// is open, Ctrl-C ends the show like Escape, so the file is completed. False
// with a one-line reason (extension, encoders, an unwritable path).
bool OpenRecording(const std::string& path, int framesPerSecond, std::string& error);
// The same, with the pictures encoded at `quality` instead of the defaults.
bool OpenRecording(const std::string& path, int framesPerSecond, const VideoQuality& quality,
                   std::string& error);
bool RecordingOpen();
// Records from the next presented frame on, at the GL window's size;
// `showSeconds` is the length of what is about to play (for the progress
// line). Does nothing when no recording is open or it already runs. When the
// encoders cannot start, the show is stopped and the failure reported.
void StartRecording(double showSeconds);
// Moves the recorded music this far into its current stream: a single scene
// is heard with the music from where it plays in the whole show.
void SkipRecordedMusic(double seconds);
// Called by PresentFrame before the swap: records the frame while
// recording, shows the progress line, and turns an interrupt into the
// abort flag.
void RecordPresentedFrame();
// Ends the recording: the encoder finishes, the file is completed and the
// outcome is reported in one line. Safe to call when nothing is open.
void FinishRecording();
// Whether a recording was opened and could not be completed.
bool RecordingFailed();
