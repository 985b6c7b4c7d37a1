#include "music/Music.h"

#include "music/MusicMixer.h"
#include "music/MusicRenderer.h"
#include "platform/Audio.h"

namespace {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = kOutputRate / 2;  // half a second decoded ahead

bool g_soundReady = false;
// Exists while a device is open. Deliberately never destroyed by the C++
// runtime: a process that ends with exit() must not tear it down under the
// device's running callback.
MusicMixer* g_mixer = nullptr;
MusicRenderer* g_renderer = nullptr;

void PullMusic(void* user, float* out, int frames) {
    static_cast<MusicMixer*>(user)->Mix(out, frames);
}

}  // namespace

void InitSound() {
    if (g_soundReady) return;
    g_soundReady = true;
    auto* mixer = new MusicMixer(kOutputRate, kOutputChannels, kBufferFrames);
    if (platform::OpenAudio(kOutputRate, kOutputChannels, PullMusic, mixer)) {
        g_mixer = mixer;
    } else {
        delete mixer;  // no device: every later call plays nothing
    }
}

void PlayStream(const char* file) {
    if (g_renderer && file) g_renderer->Play(file);
    if (!g_soundReady || !g_mixer || !file) return;
    g_mixer->Play(file);
}

void SetVolumeAll(int volume) {
    if (g_renderer) g_renderer->SetVolume(volume);
    if (g_mixer) g_mixer->SetVolume(volume);
}

void StopStream() {
    if (g_renderer) g_renderer->Stop();
    if (!g_soundReady || !g_mixer) return;
    g_mixer->Stop();
}

void CloseSound() {
    platform::CloseAudio();  // the callback has finished when this returns
    delete g_mixer;
    g_mixer = nullptr;
    g_soundReady = false;
}

void AttachMusicRenderer(MusicRenderer* renderer) { g_renderer = renderer; }
