/*
 * Turns WAV files into shared clips and plays them through whichever audio device is current.
 * LoadClip caches one clip per path: a short one keeps its samples, a long one only its
 * description, and one whose file is still pending stays silent until its arrival fills the same
 * object. AudioSource asks the clip for playable data, hands it to the device and keeps the voice
 * id, with -1 meaning no voice. Samples read for a single play live in the source's playing_ and
 * are let go by Stop.
 */
#include "engine/Audio.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <map>

#include "engine/Assets.h"
#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "engine/Logger.h"
#include "engine/World.h"

namespace Engine {
namespace {
// Sounds longer than this (the music) are read from their file each time they start.
constexpr double kLongestHeldSeconds = 8.0;

// The bytes go through uint8_t because a signed char of 0x80 or more would sign-extend over the
// higher bits. The bytes 44 AC 00 00 give 0xAC44, or 44100. The caller must make sure that four
// bytes exist at `at`.
uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// Clips can be loaded before there is a world, in which case no device is readied.
void PrepareForPlaying(const ClipData& clip) {
  if (World::Exists()) World::Get().Audio().Device().Prepare(clip);
}

bool HeldByDevice(const std::string& relativePath, ClipData& out) {
  return World::Exists() && World::Get().Audio().Device().HeldClip(relativePath, out);
}

// The clip of a sound file: the device's own, or read and decoded here.
bool ReadClip(const std::string& relativePath, ClipData& data, std::string& error) {
  // The device is asked first, so a sound it already holds is neither read nor decoded here.
  if (HeldByDevice(relativePath, data)) return true;
  std::string bytes;
  if (!Assets::Read(relativePath, bytes)) {
    error = fmt::format("{}: sound file not found or unreadable", relativePath);
    return false;
  }
  return DecodeWav(relativePath, bytes, data, error);
}

std::map<std::string, std::unique_ptr<AudioClip>>& ClipCache() {
  static std::map<std::string, std::unique_ptr<AudioClip>> cache;
  return cache;
}

// Runs for every arriving file, so paths without a cached clip are ignored, as are clips that
// already have sound. The clip is filled in place, which lets handles given out earlier gain the
// sound.
void FillArrivedClip(const std::string& relativePath) {
  auto& cache = ClipCache();
  const auto it = cache.find(relativePath);
  if (it == cache.end() || it->second->HasSound()) return;
  std::string error;
  ClipData data;
  if (ReadClip(relativePath, data, error)) {
    it->second->SetData(std::move(data));
    return PrepareForPlaying(it->second->Data());
  }
  LogError(fmt::format("the sound that arrived stays silent: {}", error));
}

// The static token subscribes once, on the first pending clip, and keeps listening from then on.
// The raw pointer stays valid because the cache owns the clip and later changes only its data.
AudioClip* SilentUntilArrival(const std::string& relativePath) {
  static const SubscriptionToken listening = Assets::Arrivals().Subscribe(FillArrivedClip);
  (void)listening;
  ClipData data;
  data.name = relativePath;
  auto clip = std::make_unique<AudioClip>(std::move(data));
  AudioClip* raw = clip.get();
  ClipCache()[relativePath] = std::move(clip);
  return raw;
}
}  // namespace

bool DecodeWav(const std::string& name, const std::string& b, ClipData& out, std::string& error) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    error = fmt::format("{}: not a RIFF/WAVE file", name);
    return false;
  }
  int channels = 0, rate = 0, bits = 0, format = 0;
  size_t dataAt = 0, dataSize = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const size_t size = Le32(b, at + 4);
    const size_t body = at + 8;
    // The loop condition guarantees body <= b.size(), so this subtraction cannot wrap, whereas
    // adding a huge size to body might.
    if (size > b.size() - body) {
      error = fmt::format("{}: chunk '{}' runs past the end of the file", name, id);
      return false;
    }
    if (id == "fmt " && size >= 16) {
      format = Le16(b, body);
      channels = Le16(b, body + 2);
      rate = static_cast<int>(Le32(b, body + 4));
      bits = Le16(b, body + 14);
    } else if (id == "data") {
      dataAt = body;
      dataSize = size;
    }
    // Chunks are padded to an even length: a 5-byte body moves the position on by 6.
    at = body + size + (size & 1);
  }
  if (format != 1 || bits != 16 || channels < 1 || channels > 2 || rate <= 0) {
    error = fmt::format("{}: only 16-bit PCM mono or stereo WAV is supported", name);
    return false;
  }
  if (dataAt == 0) {
    error = fmt::format("{}: no data chunk", name);
    return false;
  }
  out.name = name;
  out.channels = channels;
  out.sampleRate = rate;
  // An odd last byte is dropped. The samples are copied as they lie in the file, which relies on a
  // little-endian host.
  auto samples = std::make_shared<std::vector<int16_t>>(dataSize / 2);
  std::memcpy(samples->data(), b.data() + dataAt, samples->size() * 2);
  // The vector counts samples of all channels: 88200 stereo samples at 44100 Hz make 88200 / 2 /
  // 44100 = 1 second.
  out.lengthSeconds = static_cast<double>(samples->size()) / channels / rate;
  out.pcm = std::move(samples);
  return true;
}

// Only a weak reference to the samples remains, so they are freed once no player holds them. The
// stored path is what makes ReadWhenPlayed true.
void AudioClip::ReadEachPlay(std::string relativePath) {
  samples_ = data_.pcm;
  data_.pcm.reset();
  path_ = std::move(relativePath);
}

// Sources playing the same long clip share one buffer through the weak reference; the file is read
// again only after the last holder has let go.
bool AudioClip::ForPlaying(ClipData& out) {
  out = data_;
  if (!ReadWhenPlayed()) return HasSound();
  out.pcm = samples_.lock();
  if (out.pcm) return true;
  std::string error;
  ClipData read;
  if (!ReadClip(path_, read, error)) {
    LogError(fmt::format("the sound stays silent: {}", error));
    return false;
  }
  // The weak reference must be taken before the move, which leaves read.pcm empty.
  samples_ = read.pcm;
  out.pcm = std::move(read.pcm);
  return true;
}

// A failed load is not cached, so a later call tries the file again. A pending one is cached and
// counts as success, with the message cleared.
AudioClip* LoadClip(const std::string& relativePath, std::string& error) {
  auto& cache = ClipCache();
  if (auto it = cache.find(relativePath); it != cache.end()) return it->second.get();
  ClipData data;
  if (!ReadClip(relativePath, data, error)) {
    if (!Assets::Pending(relativePath)) return nullptr;
    error.clear();
    return SilentUntilArrival(relativePath);
  }
  auto clip = std::make_unique<AudioClip>(std::move(data));
  AudioClip* raw = clip.get();
  cache[relativePath] = std::move(clip);
  // One music track plays at a time: the others need not be held.
  if (raw->Data().pcm && raw->Length() > kLongestHeldSeconds) raw->ReadEachPlay(relativePath);
  else PrepareForPlaying(raw->Data());
  return raw;
}

// An absent key leaves the handle as it was, and a pending file is no fault.
void FieldReader::Clip(const char* key, Handle<AudioClip>& out) {
  const auto* j = Raw(key);
  if (!j) return;
  if (!j->is_string()) return Fail(key, "expected a sound file path");
  std::string error;
  AudioClip* clip = LoadClip(j->get<std::string>(), error);
  if (!clip) return Fail(key, error);
  out = Handle<AudioClip>(clip);
}

void AudioSource::SetVolume(float volume) {
  volume_ = volume;
  if (voice_ >= 0) World::Get().Audio().Device().SetVolume(voice_, volume);
}

// Stop comes first because it clears playing_, which ForPlaying then fills. A previous sound
// therefore ends even when the new clip has nothing to play.
void AudioSource::Play() {
  if (!IsActiveAndEnabled()) return;
  Stop();
  AudioClip* clip = clip_.Get();
  if (!clip || !clip->HasSound() || !clip->ForPlaying(playing_)) return;
  voice_ = World::Get().Audio().Device().Play(playing_, volume_, loop_);
  if (!clip->ReadWhenPlayed()) playing_ = {};  // the clip itself holds them
  startedAt_ = World::Get().Time();
}

// The voice is stopped before Release, since a device drops samples only once none of its voices
// plays them. playing_ has samples here only for a clip read for this play.
void AudioSource::Stop() {
  if (voice_ < 0) return;
  AudioDevice& device = World::Get().Audio().Device();
  device.Stop(voice_);
  voice_ = -1;
  if (playing_.pcm) device.Release(playing_);
  playing_ = {};
}

bool AudioSource::IsPlaying() const { return voice_ >= 0 && World::Get().Audio().Device().IsPlaying(voice_); }

double AudioSource::Time() const {
  if (!IsPlaying()) return 0.0;
  const double elapsed = World::Get().Time() - startedAt_;
  const double length = clip_ ? clip_->Length() : 0.0;
  // With a 3-second looping clip, 7.5 seconds after Play gives 1.5. The length test keeps fmod
  // from dividing by zero.
  return loop_ && length > 0.0 ? std::fmod(elapsed, length) : elapsed;
}

// Runs at each enabling, not just the first, so a source that is disabled and enabled again starts
// over.
void AudioSource::OnEnable() {
  if (playOnAwake_) Play();
}
void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

void AudioSource::ReadFields(FieldReader& f) {
  f.Clip("clip", clip_);
  f.Float("volume", volume_);
  f.Bool("loop", loop_);
  f.Bool("playOnAwake", playOnAwake_);
}

AudioSystem::AudioSystem() : silent_(std::make_unique<SilentAudioDevice>()) {}
AudioSystem::~AudioSystem() = default;

// Looked up on each call, so the silent device serves only while there is no world or no backend.
AudioDevice& AudioSystem::Device() {
  if (World::Exists())
    if (Backend* backend = World::Get().GetBackend()) return backend->Audio();
  return *silent_;
}

void AudioSystem::Update(World&) {}

// Ids count up from 0, so they never collide with the -1 that marks no voice.
int SilentAudioDevice::Play(const ClipData& clip, float, bool loop) {
  const int id = nextVoice_++;
  voices_.Start(id, clip.lengthSeconds, loop);
  return id;
}

void SilentAudioDevice::Stop(int voice) { voices_.Stop(voice); }

void SilentAudioDevice::SetVolume(int, float) {}

bool SilentAudioDevice::IsPlaying(int voice) const { return voices_.IsPlaying(voice); }

}  // namespace Engine
