// Music in the browser: Web Audio plays what the desktop's mixer would. The
// page decodes the data set's Ogg Vorbis files when the pack is in
// (web/main.js, Module.music); here the show's calls become the page's: a
// stream starts on the audio clock the moment it is asked for, loops, and
// follows the volume at once. The desktop plays "music.wma" through FFmpeg;
// the pack holds that music as "music.ogg", and a name the page has no
// sound for is tried with the extension ".ogg" before it plays silent.
#include <emscripten/emscripten.h>

#include "music/Music.h"

namespace {

bool g_soundReady = false;

}  // namespace

EM_JS(void, mirelune_music_play, (const char* file), {
    if (Module.music) Module.music.play(UTF8ToString(file));
});
EM_JS(void, mirelune_music_volume, (int volume), {
    if (Module.music) Module.music.volume(volume / 255);
});
EM_JS(void, mirelune_music_stop, (), {
    if (Module.music) Module.music.stop();
});

void InitSound() { g_soundReady = true; }

void PlayStream(const char* file) {
    if (!g_soundReady || !file) return;
    mirelune_music_play(file);
}

void SetVolumeAll(int volume) {
    if (!g_soundReady) return;
    mirelune_music_volume(volume < 0 ? 0 : volume > 255 ? 255 : volume);
}

void StopStream() {
    if (!g_soundReady) return;
    mirelune_music_stop();
}

void CloseSound() {
    if (g_soundReady) mirelune_music_stop();
    g_soundReady = false;
}

// The browser build records nothing (src/web/RecordingWeb.cpp refuses), so no
// renderer is ever attached.
void AttachMusicRenderer(MusicRenderer*) {}
