/*
 * Plays music on one source and effects on short-lived child objects, holding the sources by
 * handles that are checked for null before use. An effect takes two calls: CreateFXObject makes
 * the object, then PlayFX sets up its source, records it and starts it. OnUpdate destroys recorded
 * players that no longer play. The `active` switch is tested where music starts and where an
 * effect object is made.
 */
#include "framework/AudioManagerBase.h"

#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace Kivo::Core {

void AudioManager::OnCreate() {
  Engine::DontDestroyOnLoad(GetGameObject());
  myTransform = &GetTransform();
  bgmAudioSource = Engine::Handle<Engine::AudioSource>(GetGameObject().GetComponent<Engine::AudioSource>());
}

void AudioManager::OnUpdate() {
  std::erase_if(fxAudioSources, [](const Engine::Handle<Engine::AudioSource>& player) {
    Engine::AudioSource* s = player.Get();
    if (!s) return true;
    if (s->IsPlaying()) return false;
    Engine::Destroy(&s->GetGameObject());
    return true;
  });
}

// Switching on does not restart the music; PlayBGM has to be called again afterwards.
void AudioManager::SetActive(bool value) {
  active = value;
  StopBGM();
  StopFX();
}

void AudioManager::StopBGM() {
  Engine::AudioSource* bgm = bgmAudioSource.Get();
  if (!bgm) return;
  bgm->Stop();
  bgm->SetEnabled(false);
}

void AudioManager::StopBGM(float fadeOutTime) {
  Engine::AudioSource* bgm = bgmAudioSource.Get();
  if (!bgm) return;
  Engine::Tweens()
      .To(
          *bgm, [bgm] { return bgm->Volume(); }, [bgm](float v) { bgm->SetVolume(v); }, 0.0f, fadeOutTime)
      .SetEase(Engine::Ease::CubicIn)
      .OnComplete([handle = Engine::Handle<Engine::AudioSource>(bgm)] {
        // Looked up again through the handle, since the source may be gone by the time the fade
        // ends.
        if (Engine::AudioSource* s = handle.Get()) {
          s->Stop();
          s->SetEnabled(false);
        }
      });
}

void AudioManager::StopFX() {
  for (const auto& player : fxAudioSources) {
    if (Engine::AudioSource* s = player.Get()) {
      s->Stop();
      Engine::Destroy(&s->GetGameObject());
    }
  }
  fxAudioSources.clear();
}

void AudioManager::PlayBGM() {
  Engine::AudioSource* bgm = bgmAudioSource.Get();
  if (!bgm) return;
  // A fade-out still running belongs to the music before: it must not silence this one.
  Engine::Tweens().Kill(*bgm);
  // The clip must be set beforehand; the fade is killed even when nothing will play.
  if (!active || !bgm->Clip()) return;
  // Both forms of StopBGM leave the source disabled, so it is enabled again before Play.
  bgm->SetEnabled(true);
  bgm->SetLoop(true);
  bgm->SetPlayOnAwake(false);
  bgm->Play();
}

Engine::GameObject* AudioManager::CreateFXObject() {
  if (!active) return nullptr;
  Engine::GameObject& fx = Engine::GameObject::Create("FX", myTransform);
  fx.GetTransform().SetLocalPosition(glm::vec3(0.0f));
  auto& source = fx.AddComponent<Engine::AudioSource>();
  source.SetLoop(false);
  source.SetPlayOnAwake(false);
  return &fx;
}

void AudioManager::PlayFX(Engine::GameObject* fxObject, const std::string& fxName, const AudioInfo& fxClipInfo) {
  // CreateFXObject returns null while sound is off, so its result can be passed on unchecked.
  if (!fxObject) return;
  auto* source = fxObject->GetComponent<Engine::AudioSource>();
  fxObject->SetName(fxName);
  source->SetClip(fxClipInfo.clip.Get());
  source->SetVolume(fxClipInfo.volume);
  fxAudioSources.push_back(Engine::Handle<Engine::AudioSource>(source));
  source->Play();
}

}  // namespace Kivo::Core
