// The one time source of the program. By default it follows the wall clock;
// with a fixed frame rate every presented frame advances it by exactly 1/N s,
// which makes runs deterministic and independent of machine speed.
#pragma once

#include <cstdint>

namespace platform {

// 0 selects the wall clock.
void UseFixedFrameRate(int framesPerSecond);
int FixedFrameRate();

// The system's 32-bit millisecond tick count: a value in [0, 2^32) that
// wraps like the original counter. In fixed-rate mode it carries fractions
// of a millisecond so that frames are exactly 1/N s apart.
double TickCount();

// Milliseconds from `earlier` to `later` on the wrapping counter.
double TicksBetween(double earlier, double later);

// Called once per presented frame.
void AdvanceFrame();

// Moves the counter by an offset; tests use it to place a wrap where they
// need one.
void SetTickOffset(uint32_t offsetMilliseconds);

}  // namespace platform
