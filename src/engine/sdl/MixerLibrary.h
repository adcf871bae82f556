#pragma once
// SDL_mixer's functions, loaded when the sound device is first opened rather
// than linked at the game's start: Debian's build of it pulls in some thirty
// codec and sound-server libraries, about 8 ms of every start before the
// window could open. The audio device opens on a worker thread, so the
// loading happens beside the first frames. A build that links SDL_mixer
// (MS3D_LINK_SDL_MIXER, as a phone's static build would) uses it directly.
#include <SDL_mixer.h>

#include <string>

namespace Engine {

struct MixerFunctions {
  int (*OpenAudio)(int frequency, Uint16 format, int channels, int chunkSize) = nullptr;
  void (*CloseAudio)() = nullptr;
  int (*AllocateChannels)(int channels) = nullptr;
  int (*QuerySpec)(int* frequency, Uint16* format, int* channels) = nullptr;
  Mix_Chunk* (*QuickLoadRaw)(Uint8* memory, Uint32 length) = nullptr;
  void (*FreeChunk)(Mix_Chunk* chunk) = nullptr;
  int (*GroupAvailable)(int tag) = nullptr;
  int (*Volume)(int channel, int volume) = nullptr;
  int (*PlayChannelTimed)(int channel, Mix_Chunk* chunk, int loops, int ticks) = nullptr;
  int (*HaltChannel)(int channel) = nullptr;
  int (*Playing)(int channel) = nullptr;
  Mix_Chunk* (*GetChunk)(int channel) = nullptr;
};

// The functions, loaded once (from any thread); null with `error` set when
// the library or one of its functions cannot be found. Later calls give the
// first call's answer.
const MixerFunctions* LoadMixer(std::string& error);

}  // namespace Engine
