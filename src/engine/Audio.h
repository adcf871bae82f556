#pragma once
// Sound clips (16-bit PCM WAV assets) and sound sources.
#include <memory>
#include <string>

#include "engine/Backend.h"
#include "engine/Component.h"
#include "engine/TimedVoices.h"

namespace Engine {

class World;

class AudioClip : public Object {
 public:
  explicit AudioClip(ClipData data) : data_(std::move(data)) {}
  const std::string& Name() const { return data_.name; }
  double Length() const { return data_.lengthSeconds; }
  const ClipData& Data() const { return data_; }
  // False while the clip's file has yet to arrive: playing it is skipped.
  bool HasSound() const { return data_.pcm != nullptr || data_.heldByDevice || ReadWhenPlayed(); }
  void SetData(ClipData data) { data_ = std::move(data); }

  // A long sound (a music track) keeps only its length: its samples are read
  // from `relativePath` when it starts and held only while something plays it.
  void ReadEachPlay(std::string relativePath);
  bool ReadWhenPlayed() const { return !path_.empty(); }
  // The clip with its samples, read again when nothing holds them; false
  // (with a message logged) when the file can no longer be read.
  bool ForPlaying(ClipData& out);

 private:
  ClipData data_;
  std::string path_;
  std::weak_ptr<const std::vector<int16_t>> samples_;
};

// Decodes a RIFF/WAVE 16-bit PCM file; false with a message when it is not one.
bool DecodeWav(const std::string& name, const std::string& bytes, ClipData& out, std::string& error);
// Loads (once) a clip from the assets folder; null with a message on failure.
// A clip whose file is pending comes back silent and gets its sound on arrival.
AudioClip* LoadClip(const std::string& relativePath, std::string& error);

class AudioSource : public Component {
 public:
  AudioClip* Clip() const { return clip_.Get(); }
  void SetClip(AudioClip* clip) { clip_ = Handle<AudioClip>(clip); }
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool v) { playOnAwake_ = v; }

  // Starts the clip from its beginning (only while active and enabled).
  void Play();
  void Stop();
  bool IsPlaying() const;
  // Seconds into the clip since Play (a looping clip starts over at its
  // length); 0 when not playing.
  double Time() const;

  void ReadFields(FieldReader& f) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  Handle<AudioClip> clip_;
  float volume_ = 1.0f;
  bool loop_ = false;
  bool playOnAwake_ = false;
  int voice_ = -1;
  ClipData playing_;  // the samples of a clip read for this play, held while it plays
  double startedAt_ = 0.0;
};

// The current sound output: the backend's device, or a silent one that keeps
// each clip's real length (no backend: unit tests).
class AudioSystem {
 public:
  AudioSystem();
  ~AudioSystem();
  AudioDevice& Device();
  void Update(World& world);

 private:
  std::unique_ptr<AudioDevice> silent_;
};

// A device that plays nothing but reports is-playing for a clip's length,
// measured on the engine clock.
class SilentAudioDevice : public AudioDevice {
 public:
  int Play(const ClipData& clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;

 private:
  TimedVoices voices_;
  int nextVoice_ = 0;
};

}  // namespace Engine
