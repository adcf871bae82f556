#pragma once
// Binds the sound machinery to the game's clips: music by board size and the
// tile-crash sound by how many tiles one opening breaks.
#include <string>
#include <vector>

#include "framework/AudioInfo.h"
#include "framework/AudioManagerBase.h"
#include "shared/Enums.h"
#include "shared/GameAudio.h"

namespace Orvel::MineSweeper {

// The audio data asset (assets/audio/catalogue.json): clips and their volumes.
struct AudioResource {
  std::vector<Kivo::Core::AudioInfo> bgmClips;
  Kivo::Core::AudioInfo titleStart, button, toggle;
  std::vector<Kivo::Core::AudioInfo> tileCrash;
  Kivo::Core::AudioInfo flagInstall, flagRemove, explosion, clear, fail;

  // False with a message naming the file and the entry at fault.
  static bool Load(const std::string& relativePath, AudioResource& out, std::string& error);
};

class AudioManager : public Kivo::Core::AudioManager {
 public:
  static AudioManager* Instance() { return instance.Get(); }

  using Kivo::Core::AudioManager::PlayBGM;
  using Kivo::Core::AudioManager::PlayFX;
  void PlayBGM(const Kivo::Core::BGMEnum& bgmName) override;
  void PlayFX(const Kivo::Core::FXEnum& fxName) override;
  // Each board size has its own music, listed in the order of the sizes.
  void PlayBGMByStage(MapSize size);
  void PlayTileCrashFx(int noCrashTiles);
  // The catalogue entry PlayTileCrashFx picks (3 or 4 drawn at random for 1 to 9).
  static int TileCrashIndex(int noCrashTiles);

  const AudioResource& Resource() const { return audioResource; }
  void ReadFields(Engine::FieldReader& f) override;

 protected:
  void OnCreate() override;

 private:
  void PlayEntry(const Kivo::Core::AudioInfo& entry);
  static inline Engine::Handle<AudioManager> instance;
  AudioResource audioResource;
};

}  // namespace Orvel::MineSweeper
