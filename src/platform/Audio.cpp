#include "platform/Audio.h"

#include <SDL.h>

#include "platform/Platform.h"

namespace platform {

namespace {

SDL_AudioDeviceID g_device = 0;
AudioCallback g_callback = nullptr;
void* g_user = nullptr;
int g_channels = 0;

void DeviceCallback(void*, Uint8* stream, int len) {
    const int frames = len / static_cast<int>(sizeof(float) * g_channels);
    g_callback(g_user, reinterpret_cast<float*>(stream), frames);
}

}  // namespace

bool OpenAudio(int sampleRate, int channels, AudioCallback callback, void* user) {
    if (g_device != 0 || IsHeadless() || !callback || sampleRate <= 0 || channels <= 0)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;

    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;  // about 23 ms at 44.1 kHz: volume changes and stops are heard at once
    want.callback = DeviceCallback;
    SDL_AudioSpec have{};
    g_callback = callback;
    g_user = user;
    g_channels = channels;
    // No format changes allowed: SDL converts our samples to whatever the
    // hardware wants.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) {
        g_callback = nullptr;
        g_user = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void CloseAudio() {
    if (g_device == 0) return;
    SDL_CloseAudioDevice(g_device);  // waits for a running callback to finish
    g_device = 0;
    g_callback = nullptr;
    g_user = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool IsAudioOpen() { return g_device != 0; }

}  // namespace platform
