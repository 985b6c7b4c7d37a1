/*
 * Derives milliseconds from the presented-frame count or the steady clock, adds the offset and
 * wraps the sum at 2^32; TicksBetween undoes one such wrap.
 */
#include "platform/Time.h"

#include <chrono>
#include <cmath>

namespace platform {
namespace {

constexpr double kWrap = 4294967296.0;  // 2^32 milliseconds

int g_fixedRate = 0;
uint64_t g_framesPresented = 0;
uint32_t g_offset = 0;

const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

double Wrapped(double milliseconds) {
    double t = std::fmod(milliseconds, kWrap);
    return t < 0 ? t + kWrap : t;
}

}  // namespace

void UseFixedFrameRate(int framesPerSecond) {
    g_fixedRate = framesPerSecond > 0 ? framesPerSecond : 0;
    // Restarting the count makes fixed-rate time begin again at the offset.
    g_framesPresented = 0;
}

int FixedFrameRate() { return g_fixedRate; }

double TickCount() {
    double ms;
    if (g_fixedRate > 0) {
        // Computed from the whole count, so rounding does not build up: 3 frames at 60 per second
        // give 50 ms.
        ms = static_cast<double>(g_framesPresented) * 1000.0 / g_fixedRate;
    } else {
        auto since = std::chrono::steady_clock::now() - g_processStart;
        ms = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    return Wrapped(ms + g_offset);
}

double TicksBetween(double earlier, double later) {
    // A negative difference means the counter wrapped once: from 4294967290 to 10 is 16 ms.
    double d = later - earlier;
    return d < 0 ? d + kWrap : d;
}

void AdvanceFrame() { ++g_framesPresented; }

void SetTickOffset(uint32_t offsetMilliseconds) { g_offset = offsetMilliseconds; }

}  // namespace platform
