// The spine of the program: launcher, unpacking, window, loading, scenes and
// teardown, in that order.
#pragma once

#include "launcher/CommandLine.h"

// Exit codes of the program.
enum ExitCode {
    ExitOk = 0,
    ExitLauncherBitmapsMissing = 1,
    ExitBadCommandLine = 2,
    ExitNoDisplay = 3,         // no video system, or the GL the show needs is missing
    ExitScreenshotFailed = 4,  // a requested screenshot could not be written
    ExitRecordFailed = 5,      // the recording could not be opened or completed
    ExitBenchFailed = 6,       // the benchmark's JSON file could not be written
    ExitScreenshotNotTaken = 7,  // the run ended before a requested screenshot's frame
};

// The whole run; returns the process exit code.
int DemoMain(const RunOptions& options);

enum class StartResult { Started, NoWindow, GLMissing };

int RunDemo(const RunOptions& options);
StartResult StartDemo();
void PlayDemo(const RunOptions& options);
void EndDemo();
