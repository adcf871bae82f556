// Sound clips and sources: WAV decoding, how long a silent clip "plays", and
// clips whose files arrive after the scene that uses them was built.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "SaveStoreTestSupport.h"
#include "engine/Audio.h"
#include "engine/Logger.h"
#include "engine/TimedVoices.h"

using namespace Engine;
using namespace EngineTesting;

namespace {
// Builds WAV files byte by byte, decodes them, and follows the resulting clips through sources and
// audio devices. Bytes from MakeWav go either straight to DecodeWav or through Deliver, which
// writes a file and announces its arrival. Play then hands the clip to the device of the current
// backend, or to the world's own silent one. Time moves only as frames are advanced, 60 to the
// second, so a clip of 0.5 s lasts 30 frames. The devices defined here record what they are asked
// to do, and a test installs one before it loads a clip.
void Put16(std::string& b, uint16_t v) {
  b += char(v & 0xff);
  b += char(v >> 8);
}
// Writes the low byte first on every host, as WAV requires: 22050 is 0x5622 and becomes 22 56 00
// 00.
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xff);
}

// Half a second of mono 22.05 kHz silence unless told otherwise.
struct WavShape {
  // Format 1 is plain PCM. The decoder accepts that with 16 bits, so the other formats and depths
  // in these tests are there to be refused.
  uint16_t format = 1, channels = 1, bits = 16;
  uint32_t rate = 22050;
  uint32_t frames = 11025;
  std::string extraChunk;  // placed between "fmt " and "data"
  bool withData = true;

  // The setters return the object itself, so a shape can be built in one expression. On a
  // temporary the reference is good until the end of that full expression, which is long enough
  // for the MakeWav call around it.
  WavShape& Format(uint16_t v) { return format = v, *this; }
  WavShape& Channels(uint16_t v) { return channels = v, *this; }
  WavShape& Bits(uint16_t v) { return bits = v, *this; }
  WavShape& Rate(uint32_t v) { return rate = v, *this; }
  WavShape& Frames(uint32_t v) { return frames = v, *this; }
  WavShape& Extra(std::string chunk) { return extraChunk = std::move(chunk), *this; }
  WavShape& NoData() { return withData = false, *this; }
};

// Writes the header fields as given, without checking them, so that broken files can be made as
// well.
std::string MakeWav(const WavShape& s) {
  std::string body = "WAVE";
  body += "fmt ";
  // The size of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
  Put32(body, 16);
  Put16(body, s.format);
  Put16(body, s.channels);
  Put32(body, s.rate);
  // Bytes per second, 22050 * 1 * 16 / 8 = 44100 by default. The next field is the size of one
  // frame over all channels, here 2.
  Put32(body, s.rate * s.channels * s.bits / 8);
  Put16(body, uint16_t(s.channels * s.bits / 8));
  Put16(body, s.bits);
  // Goes in as it is, so the caller supplies the chunk's name, size and padding.
  body += s.extraChunk;
  if (s.withData) {
    const uint32_t bytes = s.frames * s.channels * s.bits / 8;
    body += "data";
    Put32(body, bytes);
    body += std::string(bytes, '\0');
  }
  std::string wav = "RIFF";
  // The RIFF size leaves out its own 8-byte header. By default it is 4 for WAVE, 24 for the format
  // chunk, 8 for the data header and 22050 for the samples: 22086 in a file of 22094 bytes.
  Put32(wav, uint32_t(body.size()));
  return wav + body;
}

TEST(DecodeWavTest, ReadsLengthRateAndChannels) {
  ClipData mono, stereo;
  std::string error;
  ASSERT_TRUE(DecodeWav("mono.wav", MakeWav(WavShape()), mono, error)) << error;
  EXPECT_DOUBLE_EQ(mono.lengthSeconds, 0.5);
  EXPECT_EQ(mono.sampleRate, 22050);
  EXPECT_EQ(mono.channels, 1);
  EXPECT_EQ(mono.Samples().size(), 11025u);

  // An odd-sized chunk before the data is padded to an even length.
  std::string list = "LIST";
  // The stated size is 3 although 4 bytes follow, because the padding byte is not counted. A
  // reader that moved on by just 3 would take that zero byte for the start of the next chunk's
  // name and miss the data.
  Put32(list, 3);
  list += "abc";
  list += '\0';
  const std::string wav = MakeWav(WavShape().Channels(2).Rate(44100).Frames(44100).Extra(list));
  ASSERT_TRUE(DecodeWav("stereo.wav", wav, stereo, error)) << error;
  EXPECT_DOUBLE_EQ(stereo.lengthSeconds, 1.0);
  EXPECT_EQ(stereo.channels, 2);
  // Samples are counted over all channels: 44100 frames * 2 = 88200.
  EXPECT_EQ(stereo.Samples().size(), 88200u);
}

// The bytes are a std::string because some cases contain zero bytes; the reason is a part of the
// expected message, not the whole of it.
struct BadWav {
  const char* name;
  std::string bytes;
  const char* reason;
};

class BadWavTest : public ::testing::TestWithParam<BadWav> {};

TEST_P(BadWavTest, RejectsItWithAMessage) {
  ClipData clip;
  std::string error;
  EXPECT_FALSE(DecodeWav("sounds/x.wav", GetParam().bytes, clip, error));
  // The message has to carry the name passed in, since the decoder sees bytes and knows no other
  // origin.
  EXPECT_NE(error.find("sounds/x.wav"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// Cuts into the samples and leaves the header alone: the data chunk still claims 22050 bytes, but
// 21950 are left.
std::string Truncated() {
  std::string wav = MakeWav(WavShape());
  return wav.substr(0, wav.size() - 100);
}

// Literals with zero bytes need their length given, 16 and 12 here, or the string would end at the
// first zero. The names become part of the test names, so they hold letters only. A file without a
// format chunk gets the same message as one with an unsupported format.
INSTANTIATE_TEST_SUITE_P(
    Garbage, BadWavTest,
    ::testing::Values(BadWav{"Empty", "", "not a RIFF/WAVE"}, BadWav{"Text", "hello, this is text", "not a RIFF/WAVE"},
                      BadWav{"RiffButNotWave", std::string("RIFF\x04\0\0\0AVI LIST", 16), "not a RIFF/WAVE"},
                      BadWav{"CutShort", Truncated(), "runs past the end"},
                      BadWav{"EightBit", MakeWav(WavShape().Bits(8)), "16-bit PCM"},
                      BadWav{"FloatSamples", MakeWav(WavShape().Format(3).Bits(32)), "16-bit PCM"},
                      BadWav{"ThreeChannels", MakeWav(WavShape().Channels(3)), "16-bit PCM"},
                      BadWav{"ZeroRate", MakeWav(WavShape().Rate(0)), "16-bit PCM"},
                      BadWav{"NoFormatChunk", std::string("RIFF\x04\0\0\0WAVE", 12), "16-bit PCM"},
                      BadWav{"NoDataChunk", MakeWav(WavShape().NoData()), "no data chunk"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs its tests once with the headless backend and once without any, so both ways to a silent
// device must keep the same timing.
class AudioSourceTest : public EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!GetParam()) World().SetBackend(nullptr);  // no backend: the world's own silent device
    ClipData data;
    std::string error;
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs with
    // source_ still null.
    ASSERT_TRUE(DecodeWav("half.wav", MakeWav(WavShape()), data, error)) << error;
    clip_ = std::make_unique<AudioClip>(std::move(data));
    source_ = &GameObject::Create("Speaker").AddComponent<AudioSource>();
    source_->SetClip(clip_.get());
  }
  // The fixture owns the clip and the source is given a raw pointer, so the clip has to stay alive
  // while the source uses it.
  std::unique_ptr<AudioClip> clip_;
  AudioSource* source_ = nullptr;
};

TEST_P(AudioSourceTest, IsPlayingForTheClipsRealLength) {
  // Moves the clock off its start, so the length has to be measured from Play and not from time 0.
  Frames(3);
  source_->Play();
  EXPECT_TRUE(source_->IsPlaying());
  Frames(29);
  EXPECT_TRUE(source_->IsPlaying()) << "29 frames are 0.483 s of a 0.5 s clip";
  // The 30th frame reaches 0.5 s exactly, and the clip counts as ended at that moment, not one
  // frame later.
  Frames(1);
  EXPECT_FALSE(source_->IsPlaying());

  source_->Play();
  Frames(10);
  source_->Play();  // starts over
  // 39 frames, or 0.65 s, have passed since the first of these two plays. The clip would be over
  // by now if the second had not restarted it.
  Frames(29);
  EXPECT_TRUE(source_->IsPlaying());
}

TEST_P(AudioSourceTest, LoopingPlaysUntilStopped) {
  source_->SetLoop(true);
  source_->Play();
  // Two seconds, four times the length of the clip.
  Frames(120);
  EXPECT_TRUE(source_->IsPlaying());
  source_->Stop();
  EXPECT_FALSE(source_->IsPlaying());
}

TEST_P(AudioSourceTest, PlaysOnlyWhileActiveAndEnabled) {
  source_->SetEnabled(false);
  source_->Play();
  EXPECT_FALSE(source_->IsPlaying());
  source_->SetEnabled(true);
  // Looped, so that the silence after deactivation cannot come from the clip reaching its end.
  source_->SetLoop(true);
  source_->Play();
  source_->GetGameObject().SetActive(false);
  EXPECT_FALSE(source_->IsPlaying()) << "deactivation stops the sound";
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioSourceTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HeadlessBackend" : "NoBackend"; });

TEST(TimedVoices, LastTheirClipsLengthUnlessLoopedOrStopped) {
  double now = 0.0;
  // The clock is passed in and reads now by reference, so the test sets the time directly and
  // needs no engine.
  TimedVoices voices([&] { return now; });
  voices.Start(1, 0.5, false);
  voices.Start(2, 0.5, true);
  voices.Start(3, 2.0, false);
  now = 0.49;
  EXPECT_TRUE(voices.IsPlaying(1));
  // A voice lasts from its start up to, but not including, start + length: it plays at 0.49 and is
  // over at 0.5.
  now = 0.5;
  EXPECT_FALSE(voices.IsPlaying(1));
  EXPECT_TRUE(voices.IsPlaying(2));
  voices.Start(4, 0.5, false);  // drops the ended voice
  EXPECT_FALSE(voices.IsPlaying(1));
  voices.Stop(2);
  // Voice 3 would have lasted until 2.0, so its silence at 0.5 comes from Stop.
  voices.Stop(3);
  EXPECT_FALSE(voices.IsPlaying(2));
  EXPECT_FALSE(voices.IsPlaying(3));
  // An id that was not started counts as not playing and is no error.
  EXPECT_FALSE(voices.IsPlaying(99));
}

TEST_F(EngineTest, TimedVoicesRunOnTheEngineClockByDefault) {
  TimedVoices voices;
  voices.Start(1, 0.5, false);
  Frames(29);
  EXPECT_TRUE(voices.IsPlaying(1)) << "29 frames are 0.483 s";
  Frames(1);
  EXPECT_FALSE(voices.IsPlaying(1));
}

class AudioAssetTest : public EngineTest {
 protected:
  TestAssets assets_;
};

TEST_F(AudioAssetTest, SceneSourcesLoadTheirClipAndMayPlayOnAwake) {
  AddScene("Sound", R"({"objects": [{"name": "Speaker", "components": [
    {"type": "AudioSource", "clip": "audio/blip.wav", "volume": 0.5, "playOnAwake": true}]}]})");
  Scene& scene = LoadNow("Sound");
  AudioSource& source = On<AudioSource>(scene, "Speaker");
  ASSERT_NE(source.Clip(), nullptr);
  EXPECT_DOUBLE_EQ(source.Clip()->Length(), 0.25);
  // Nothing here called Play, so the sound comes from playOnAwake.
  EXPECT_TRUE(source.IsPlaying());
  // 15 frames are 0.25 s, the whole clip.
  Frames(15);
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioAssetTest, BrokenOrMissingClipFilesFailTheSceneWithTheirName) {
  // Builds the scene directly to get at the error text, which has to name the file, the cause and
  // the place in the JSON.
  Scene scene("sound", 7);
  std::string error;
  EXPECT_FALSE(BuildSceneFromJson("sound.json", R"({"objects": [{"components": [
    {"type": "AudioSource", "clip": "audio/garbage.wav"}]}]})",
                                  scene, error));
  EXPECT_NE(error.find("audio/garbage.wav: not a RIFF/WAVE file"), std::string::npos) << error;
  EXPECT_NE(error.find("objects[0].components[0]"), std::string::npos) << error;

  EXPECT_FALSE(BuildSceneFromJson("sound.json", R"({"objects": [{"components": [
    {"type": "AudioSource", "clip": "audio/none.wav"}]}]})",
                                  scene, error));
  EXPECT_NE(error.find("audio/none.wav: sound file not found"), std::string::npos) << error;
}

// A platform that fetches sounds after start: the scene is built while they are
// on their way, and each clip gets its sound when its file arrives.
class LateClipTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The assets folder is shared by the whole process, so the old one is kept here and put back
    // in TearDown.
    saved_ = Assets::Folder();
    Assets::SetFolder(folder_.Path());
    std::filesystem::create_directories(folder_ / "audio");
  }
  void TearDown() override {
    Assets::SetFolder(saved_);
    EngineTest::TearDown();
  }
  void Deliver(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Arrived announces it. Binary mode keeps the sample bytes from being changed as line ends.
    std::ofstream(folder_ / path, std::ios::binary) << bytes;
    Assets::Arrived(path);
  }
  // The clip path is pasted into the JSON without escaping, so it must not contain quotes or
  // backslashes.
  AudioSource& SpeakerFor(const std::string& clip) {
    AddScene("Late", R"({"objects": [{"name": "Speaker", "components": [{"type": "AudioSource", "clip": ")" + clip +
                         R"("}]}]})");
    return On<AudioSource>(LoadNow("Late"), "Speaker");
  }
  SaveStoreTesting::TempFolder folder_;
  std::filesystem::path saved_;
};

TEST_F(LateClipTest, APendingClipIsSilentUntilItsFileArrives) {
  // Has to come before the scene loads: a missing file that is not expected fails the scene.
  Assets::ExpectLater("audio/late_ok.wav");
  AudioSource& source = SpeakerFor("audio/late_ok.wav");
  ASSERT_NE(source.Clip(), nullptr) << "a pending file does not fail the scene";
  source.Play();
  EXPECT_FALSE(source.IsPlaying()) << "asked for before it arrived: skipped";

  Deliver("audio/late_ok.wav", MakeWav(WavShape()));
  EXPECT_FALSE(Assets::Pending("audio/late_ok.wav"));
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_DOUBLE_EQ(source.Clip()->Length(), 0.5);
}

// A device that tells which samples it was given and which it let go.
class CountingDevice : public SilentAudioDevice {
 public:
  int Play(const ClipData& clip, float volume, bool loop) override {
    // Notes the number of samples as a mark of which clip was played, then leaves the timing to
    // the silent device.
    played.push_back(clip.Samples().size());
    return SilentAudioDevice::Play(clip, volume, loop);
  }
  void Release(const ClipData& clip) override { released.push_back(clip.Samples().size()); }
  std::vector<size_t> played, released;
};

// A headless backend that answers with the test's own audio device.
template <class Device>
class BackendWith : public HeadlessBackend {
 public:
  // The device is a public member, so a test can read its records while the engine uses it through
  // this call.
  AudioDevice& Audio() override { return device; }
  Device device;
};
using CountingBackend = BackendWith<CountingDevice>;

TEST_F(LateClipTest, AMusicTrackIsReadWhenItStartsAndHeldOnlyWhileItPlays) {
  CountingBackend backend;
  World().SetBackend(&backend);
  constexpr uint32_t kFrames = 22050 * 20;  // 20 s: music, not an effect
  Deliver("audio/track.wav", MakeWav(WavShape().Frames(kFrames)));
  AudioSource& source = SpeakerFor("audio/track.wav");
  ASSERT_NE(source.Clip(), nullptr);
  // The length is known although no samples are held, so it must not be worked out from Samples().
  EXPECT_DOUBLE_EQ(source.Clip()->Length(), 20.0);
  EXPECT_TRUE(source.Clip()->HasSound());
  EXPECT_TRUE(source.Clip()->Data().Samples().empty()) << "not held while nothing plays it";

  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  source.Play();  // started again: the first play lets its samples go
  source.Stop();
  EXPECT_EQ(backend.device.played, (std::vector<size_t>{kFrames, kFrames}));
  // The second Play releases the samples of the first, and Stop those of the second: two plays,
  // two releases.
  EXPECT_EQ(backend.device.released, (std::vector<size_t>{kFrames, kFrames}));

  LogCapture log;
  // Each start reads the file again, so removing it makes the next Play fail with one log entry.
  std::filesystem::remove(folder_ / "audio/track.wav");
  source.Play();
  EXPECT_FALSE(source.IsPlaying()) << "its file gone: silent, and no crash";
  EXPECT_EQ(SaveStoreTesting::CountContaining(log, "audio/track.wav: sound file not found"), 1u);

  Deliver("audio/blip.wav", MakeWav(WavShape()));  // an effect stays held
  AudioSource& effect = SpeakerFor("audio/blip.wav");
  EXPECT_FALSE(effect.Clip()->Data().Samples().empty());
  effect.Play();
  effect.Stop();
  // Still the two releases of the track: stopping the short effect gives nothing back, and the
  // failed Play had nothing to release.
  EXPECT_EQ(backend.device.released.size(), 2u);
}

TEST_F(LateClipTest, ABrokenArrivalStaysSilentWithItsNameInTheLog) {
  LogCapture log;
  Assets::ExpectLater("audio/late_bad.wav");
  AudioSource& source = SpeakerFor("audio/late_bad.wav");
  // Starts with RIFF but has no WAVE at byte 8. The scene is already built by now, so the failure
  // can only go to the log, and the later Play does not log it again.
  Deliver("audio/late_bad.wav", "RIFF, but nothing after it");
  source.Play();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(SaveStoreTesting::CountContaining(log, "audio/late_bad.wav: not a RIFF/WAVE file"), 1u);
}

// A device that decodes some sound files itself (as a page does): those
// clips are never read as files, and get their length from the device.
class HoldingDevice : public SilentAudioDevice {
 public:
  // False means that the device does not have the clip. On success the result is reset first, so
  // no samples from earlier use remain in it.
  bool HeldClip(const std::string& path, ClipData& out) override {
    if (!held.contains(path)) return false;
    out = ClipData{};
    out.name = path;
    out.lengthSeconds = 2.0;
    out.heldByDevice = true;
    return true;
  }
  void Prepare(const ClipData& clip) override { prepared.push_back(clip.name); }
  // May change during a test, as when the device finishes decoding a file.
  std::set<std::string> held;
  std::vector<std::string> prepared;
};

using HoldingBackend = BackendWith<HoldingDevice>;

TEST_F(LateClipTest, AClipTheDeviceHoldsIsNeverReadAsAFile) {
  HoldingBackend backend;
  World().SetBackend(&backend);
  backend.device.held = {"audio/held_now.wav"};
  Assets::ExpectLater("audio/held_later.wav");
  AudioSource& now = SpeakerFor("audio/held_now.wav");  // no such file in the folder
  ASSERT_NE(now.Clip(), nullptr);
  EXPECT_TRUE(now.Clip()->HasSound());
  EXPECT_DOUBLE_EQ(now.Clip()->Length(), 2.0);
  EXPECT_TRUE(now.Clip()->Data().Samples().empty()) << "the samples stay with the device";

  std::string error;
  AudioClip* later = LoadClip("audio/held_later.wav", error);
  ASSERT_NE(later, nullptr) << error;
  EXPECT_FALSE(later->HasSound()) << "pending: silent until it arrives";
  // The device must have the clip before Arrived is called. No file is ever written here, so the
  // device is the one place the sound can come from.
  backend.device.held.insert("audio/held_later.wav");
  Assets::Arrived("audio/held_later.wav");
  // The pointer is the one returned while the file was pending: the arrival fills the clip in
  // place, so whoever holds it needs no new one.
  EXPECT_TRUE(later->HasSound());
  // Each clip is prepared once, in the order in which its sound became available.
  EXPECT_EQ(backend.device.prepared, (std::vector<std::string>{"audio/held_now.wav", "audio/held_later.wav"}));
  // The local backend ends with this test, so the world is pointed back at the one the fixture
  // owns.
  World().SetBackend(&backend_);
}

}  // namespace
