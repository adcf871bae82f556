/*
 * Plays short synthesized sine clips through SdlAudioDevice and checks which voices are live, for
 * how long, and what the device still holds afterwards. The fixture names SDL's dummy driver
 * before a test body constructs its device, and the device, local to that body, is gone before the
 * name is cleared. Tests follow a sound by the voice id that Play returns; where the mixer itself
 * matters they ask SDL_mixer directly, after checking the output mode. The last test stays outside
 * the fixture because it needs a driver name that cannot work.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "engine/Logger.h"
#include "engine/sdl/SdlAudioDevice.h"

namespace Engine {
namespace {

// The samples are interleaved 16-bit values, the same one for each channel of a frame. The sine
// advances 0.05 radians per frame whatever the rate, so the rate changes the pitch but not the
// number of seconds.
ClipData Tone(std::string name, double seconds, int rate = 22050, int channels = 1) {
  ClipData clip;
  clip.name = std::move(name);
  clip.sampleRate = rate;
  clip.channels = channels;
  clip.lengthSeconds = seconds;
  // The fraction of a frame is dropped: 0.05 s at 22050 Hz is 1102.5, so 1102 frames.
  size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> samples;
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(8000 * std::sin(double(i) * 0.05)));
  clip.pcm = std::make_shared<std::vector<int16_t>>(std::move(samples));
  return clip;
}

// SDL's dummy driver consumes sound in real time, like a device nobody hears.
class MixerDevice : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

  // Polls every 10 ms for about two seconds at most, then asks once more, so a voice that ends
  // during the last sleep still counts as stopped.
  static bool WaitUntilStopped(const AudioDevice& audio, int voice) {
    for (int i = 0; i < 200 && audio.IsPlaying(voice); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !audio.IsPlaying(voice);
  }
};

TEST_F(MixerDevice, PlaysStopsAndLoadsEachClipOnce) {
  SdlAudioDevice audio;
  ASSERT_NE(audio.Mode(), SdlAudioDevice::Output::Silent);
  ClipData tick = Tone("tick", 0.05), music = Tone("music", 0.2);
  int a = audio.Play(tick, 1.0f, false);
  int b = audio.Play(tick, 0.5f, false);
  int loop = audio.Play(music, 0.3f, true);
  EXPECT_NE(a, b);
  // Three voices come from two clips: the second play of "tick" shares the samples loaded for the
  // first.
  EXPECT_EQ(audio.CachedClips(), 2u);
  EXPECT_TRUE(audio.IsPlaying(loop));
  EXPECT_TRUE(WaitUntilStopped(audio, a)) << "a 50 ms clip ends by itself";
  // Longer than the 0.2 s of "music", so only a repeat can keep that voice alive.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(audio.IsPlaying(loop)) << "a looped clip outlives its length";
  audio.SetVolume(loop, 0.0f);
  audio.Stop(loop);
  EXPECT_FALSE(audio.IsPlaying(loop));
}

TEST_F(MixerDevice, ReleasedSamplesGoOnceNoChannelPlaysThem) {
  SdlAudioDevice audio;
  ASSERT_NE(audio.Mode(), SdlAudioDevice::Output::Silent);
  for (int rate : {22050, 11025}) {  // played straight from the samples, and converted
    ClipData track = Tone("track", 0.2, rate);
    // A weak pointer watches the samples without owning them, so it expires only when both the
    // clip and the device have let go.
    std::weak_ptr<const std::vector<int16_t>> samples = track.pcm;
    const int first = audio.Play(track, 1.0f, true), second = audio.Play(track, 1.0f, true);
    audio.Stop(first);
    // Asked for while the second voice plays, so the cached clip has to stay; the same request
    // after that voice stops removes it.
    audio.Release(track);
    EXPECT_EQ(audio.CachedClips(), 1u) << "another voice still plays it, at " << rate << " Hz";
    audio.Stop(second);
    audio.Release(track);
    EXPECT_EQ(audio.CachedClips(), 0u) << rate << " Hz";
    // Drops the test's own reference; with it the samples would live on whatever the device did.
    track = {};
    EXPECT_TRUE(samples.expired()) << "the device kept no copy, at " << rate << " Hz";
  }
}

TEST_F(MixerDevice, AnOldVoiceIdCannotTouchTheSoundThatReusedItsChannel) {
  SdlAudioDevice audio;
  ClipData clip = Tone("long", 1.0);
  int first = audio.Play(clip, 1.0f, false);
  audio.Stop(first);
  int second = audio.Play(clip, 1.0f, false);
  // The first id is stale by now: stopping or muting through it must leave the newer voice alone.
  audio.Stop(first);
  audio.SetVolume(first, 0.0f);
  EXPECT_TRUE(audio.IsPlaying(second));
  EXPECT_FALSE(audio.IsPlaying(first));
}

TEST_F(MixerDevice, ClipsWithoutSamplesStillLastTheirLength) {
  double now = 0.0;  // the engine clock, as a frame would move it
  SdlAudioDevice audio([&] { return now; });
  ASSERT_NE(audio.Mode(), SdlAudioDevice::Output::Silent);
  ClipData lengthOnly;
  lengthOnly.name = "decoded elsewhere";
  lengthOnly.lengthSeconds = 0.05;
  int voice = audio.Play(lengthOnly, 1.0f, false);
  // The device reads this variable as its clock, so the test needs no sleep. The end is exclusive:
  // at 0.049 the clip of 0.05 s still plays, at 0.05 it is over.
  now = 0.049;
  EXPECT_TRUE(audio.IsPlaying(voice));
  now = 0.05;
  EXPECT_FALSE(audio.IsPlaying(voice));
}

TEST_F(MixerDevice, SoundsAskedForWhileOpeningAreHandedToTheMixer) {
  SdlAudioDevice audio;
  ClipData tone = Tone("tone", 1.0), music = Tone("music", 0.2);
  int single = audio.Play(tone, 1.0f, false);
  int loop = audio.Play(music, 1.0f, true);
  int stopped = audio.Play(tone, 1.0f, false);
  audio.Stop(stopped);
  ASSERT_EQ(audio.Mode(), SdlAudioDevice::Output::Device);
  audio.Settle();
  // Channel -1 makes SDL_mixer count the playing channels instead of asking about one.
  EXPECT_EQ(Mix_Playing(-1), 2) << "both live sounds reach a mixer channel, the stopped one does not";
  EXPECT_TRUE(audio.IsPlaying(single));
  EXPECT_TRUE(audio.IsPlaying(loop));
  EXPECT_FALSE(audio.IsPlaying(stopped));
  audio.Stop(single);
  audio.Stop(loop);
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_FALSE(audio.IsPlaying(loop));
}

// The window opens its device only once the first frame is shown; the title's
// music asked for before that starts on the mixer then.
TEST_F(MixerDevice, ADeviceOpenedWhenAskedTimesItsSoundsUntilThenAndHandsThemOver) {
  SdlAudioDevice audio({}, SdlAudioDevice::Opening::WhenAsked);
  // The clip is a temporary that dies with this statement, so the device itself has to keep what
  // the later start needs.
  const int loop = audio.Play(Tone("music", 0.2), 1.0f, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  audio.Settle();
  EXPECT_FALSE(audio.IsOpen()) << "nothing opens before it is asked to";
  EXPECT_TRUE(audio.IsPlaying(loop));
  audio.StartOpening();
  ASSERT_EQ(audio.Mode(), SdlAudioDevice::Output::Device);
  EXPECT_EQ(Mix_Playing(-1), 1) << "the music asked for before reaches a mixer channel";
  EXPECT_TRUE(audio.IsPlaying(loop));
  audio.Stop(loop);
  EXPECT_EQ(Mix_Playing(-1), 0);
}

// A clip in another format than the device's is converted, at its own length.
TEST_F(MixerDevice, ClipsInOtherFormatsAreConvertedToTheDevices) {
  SdlAudioDevice audio;
  ASSERT_EQ(audio.Mode(), SdlAudioDevice::Output::Device);
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
  // For example, 44100 Hz in stereo at 16 bits is 44100 * 2 * 16 / 8 = 176400 bytes a second.
  const double bytesPerSecond = double(frequency) * channels * SDL_AUDIO_BITSIZE(format) / 8;
  struct Case {
    int rate, channels;
    bool halfFrame;
  };
  for (Case c : {Case{44100, 2, false}, Case{11025, 1, false}, Case{22050, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    ClipData clip = Tone("tone", 0.5, c.rate, c.channels);
    if (c.halfFrame) {
      std::vector<int16_t> odd(clip.Samples().begin(), clip.Samples().end());
      // Half a second in stereo is 11025 frames or 22050 samples; one more leaves the last frame
      // without its right half.
      odd.push_back(1);
      clip.pcm = std::make_shared<std::vector<int16_t>>(std::move(odd));
    }
    int voice = audio.Play(clip, 1.0f, false);
    ASSERT_TRUE(audio.IsPlaying(voice));
    ASSERT_EQ(Mix_Playing(-1), 1);
    // A voice id is not taken for a channel number, so the channel is searched for; the search
    // ends because one channel was just seen playing.
    int channel = 0;
    while (!Mix_Playing(channel)) ++channel;
    Mix_Chunk* chunk = Mix_GetChunk(channel);
    ASSERT_NE(chunk, nullptr);
    // The margin is 10 ms of sound: at 176400 bytes a second, 88200 bytes give or take 1764.
    EXPECT_NEAR(chunk->alen, 0.5 * bytesPerSecond, 0.01 * bytesPerSecond);
    audio.Stop(voice);
  }
}

TEST(SdlAudioDevice, FallsBackToTheDummyDriverWithOneWarning) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // Captures before the device exists and is read after it is destroyed, so the single message
  // covers opening, playing and closing.
  LogCapture log;
  {
    SdlAudioDevice audio;
    EXPECT_EQ(audio.Mode(), SdlAudioDevice::Output::DummyDriver);
    int voice = audio.Play(Tone("beep", 0.2), 1.0f, false);
    EXPECT_TRUE(audio.IsPlaying(voice));
  }
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_TRUE(log.Contains("dummy"));
}

}  // namespace
}  // namespace Engine
