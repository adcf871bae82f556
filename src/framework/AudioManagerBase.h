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

  // Switches sound on or off; both directions stop everything that sounds.
  void SetActive(bool value);
  bool IsActive() const { return active; }
  void StopBGM();
  // Fades the music out (cubic ease-in) and then stops it.
  void StopBGM(float fadeOutTime);
  // Stops every effect at once.
  void StopFX();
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
  std::vector<Engine::Handle<Engine::AudioSource>> fxAudioSources;
  bool active = false;
};

}  // namespace Kivo::Core
