#pragma once
// Sound machinery: one looping music source on the manager's object, short
// effect players made per use and cleaned up when they finish, a sound
// switch, and the music fade-out.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Component.h"
#include "framework/AudioInfo.h"
#include "framework/Enumeration.h"

namespace Kivo::Core {

class AudioManager : public Engine::Component {
 public:
  virtual void PlayBGM(const BGMEnum& bgmBame) = 0;
  virtual void PlayFX(const FXEnum& fxName) = 0;

  // No frame: every effect stops.
  static constexpr int64_t KeepNone = INT64_MAX;

  // Switches sound on or off; both directions stop everything that sounds,
  // except, while sound stays on, the effects started in frame `keepFrom` or later.
  void SetActive(bool value, int64_t keepFrom = KeepNone);
  bool IsActive() const { return active; }
  void StopBGM();
  // Fades the music out (cubic ease-in) and then stops it.
  void StopBGM(float fadeOutTime);
  // Stops every effect but those started in frame `keepFrom` or later.
  void StopFX(int64_t keepFrom = KeepNone);
  size_t FxCount() const { return fxAudioSources.size(); }

 protected:
  Engine::AudioSource* BGMAudioSource() const { return bgmAudioSource.Get(); }
  void PlayBGM();
  Engine::GameObject* CreateFXObject();
  void PlayFX(Engine::GameObject* fxObject, const std::string& fxName, const AudioInfo& fxClipInfo);

  void OnCreate() override;
  void OnUpdate() override;

 private:
  Engine::Transform* myTransform = nullptr;
  Engine::Handle<Engine::AudioSource> bgmAudioSource;
  struct FxPlayer {
    Engine::Handle<Engine::AudioSource> source;
    int64_t startFrame = 0;
  };
  std::vector<FxPlayer> fxAudioSources;
  bool active = false;
};

}  // namespace Kivo::Core
