/*
 * Fills one process-wide table of mixer functions, either by looking each up in a library opened
 * at run time or from linked addresses. LoadMixer runs Load once and keeps both the table and the
 * failure text, so later callers get the same pointer or the same error.
 */
#include "engine/sdl/MixerLibrary.h"

#include <SDL.h>

#include <mutex>

namespace Engine {
namespace {

#ifndef MS3D_LINK_SDL_MIXER
// The library's name as each system's loader knows it.
#if defined(__ANDROID__)
constexpr const char* kMixerLibraries[] = {"libSDL2_mixer.so"};
#elif defined(__APPLE__)
constexpr const char* kMixerLibraries[] = {"libSDL2_mixer-2.0.0.dylib", "SDL2_mixer.framework/SDL2_mixer"};
#elif defined(_WIN32)
constexpr const char* kMixerLibraries[] = {"SDL2_mixer.dll"};
#else
constexpr const char* kMixerLibraries[] = {"libSDL2_mixer-2.0.so.0"};
#endif

template <typename Function>
bool Find(void* library, const char* name, Function& out, std::string& error) {
  out = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
  if (!out) error = std::string("SDL_mixer has no ") + name + ": " + SDL_GetError();
  return out != nullptr;
}

// The chain stops at the first function not found, so the error names that one. The table may then
// be partly filled, but LoadMixer gives null instead of it.
bool Load(MixerFunctions& f, std::string& error) {
  void* library = nullptr;
  for (const char* name : kMixerLibraries) {
    library = SDL_LoadObject(name);
    if (library) break;
    // A later name may still load, leaving this text behind; LoadMixer passes it on only when
    // loading failed.
    error = std::string("SDL_mixer could not be loaded: ") + SDL_GetError();
  }
  // Kept loaded until the process ends: its threads and chunks may outlive any owner.
  return library && Find(library, "Mix_OpenAudio", f.OpenAudio, error) &&
         Find(library, "Mix_CloseAudio", f.CloseAudio, error) &&
         Find(library, "Mix_AllocateChannels", f.AllocateChannels, error) &&
         Find(library, "Mix_QuerySpec", f.QuerySpec, error) &&
         Find(library, "Mix_QuickLoad_RAW", f.QuickLoadRaw, error) &&
         Find(library, "Mix_FreeChunk", f.FreeChunk, error) &&
         Find(library, "Mix_GroupAvailable", f.GroupAvailable, error) && Find(library, "Mix_Volume", f.Volume, error) &&
         Find(library, "Mix_PlayChannelTimed", f.PlayChannelTimed, error) &&
         Find(library, "Mix_HaltChannel", f.HaltChannel, error) && Find(library, "Mix_Playing", f.Playing, error) &&
         Find(library, "Mix_GetChunk", f.GetChunk, error);
}
#else
bool Load(MixerFunctions& f, std::string&) {
  // The order must match the fields of MixerFunctions: several share one signature, so a swapped
  // pair would still compile.
  f = {&Mix_OpenAudio,        &Mix_CloseAudio,  &Mix_AllocateChannels, &Mix_QuerySpec,
       &Mix_QuickLoad_RAW,    &Mix_FreeChunk,   &Mix_GroupAvailable,   &Mix_Volume,
       &Mix_PlayChannelTimed, &Mix_HaltChannel, &Mix_Playing,          &Mix_GetChunk};
  return true;
}
#endif

}  // namespace

const MixerFunctions* LoadMixer(std::string& error) {
  static std::once_flag once;
  static MixerFunctions functions;
  static bool loaded = false;
  static std::string failure;
  // Threads arriving during the first load wait here until it finishes, so the statics can be read
  // below without a lock.
  std::call_once(once, [] { loaded = Load(functions, failure); });
  if (!loaded) error = failure;
  return loaded ? &functions : nullptr;
}

}  // namespace Engine
