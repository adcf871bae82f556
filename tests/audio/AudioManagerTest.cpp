// The crash-sound table, the stage music and the music fade.
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/SceneLoader.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/headless/HeadlessBackend.h"
#include "game/GameComponents.h"

namespace Orvel::MineSweeper {
namespace {

// Tests the choice of crash sound as a plain function, then drives a live manager in a one-object
// scene and watches its music source and effect count. Time passes just through frames run at a
// fixed 1/60 s, which makes the fade and the clean-up exact to the frame. Sound starts off, so a
// test calls SetActive(true) before it expects the manager to play anything.
TEST(TileCrashIndex, ChoosesByTheNumberOfTilesOpened) {
  const struct { int tiles, index; } fixed[] = {{0, 0}, {-3, 0}, {10, 2}, {19, 2}, {20, 1}, {29, 1}, {30, 0}, {187, 0}};
  for (auto& c : fixed) EXPECT_EQ(AudioManager::TileCrashIndex(c.tiles), c.index) << c.tiles;
  // Counts 1 and 9 may give just 3 or 4, and both must turn up within the 128 draws; the fixed
  // seed makes the result repeatable.
  Engine::Random::Seed(3);
  std::set<int> seen;
  for (int i = 0; i < 64; ++i) {
    for (int tiles : {1, 9}) seen.insert(AudioManager::TileCrashIndex(tiles));
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4}));
}

class AudioManagerTest : public ::testing::Test {
 protected:
  // Component types are registered before the load because the scene's JSON names them. The
  // builder ignores the scene name it is given.
  void SetUp() override {
    Engine::World::Reset();
    Engine::World& world = Engine::World::Get();
    world.SetBackend(&backend);
    world.SetFixedStep(1.0 / 60.0);
    RegisterGameComponents(world.Registry());
    world.SetSceneBuilder([](const std::string&, Engine::Scene& scene, std::string& error) {
      return Engine::BuildSceneFromJson("audio test", R"({"objects": [{"name": "Audio", "components": [
          {"type": "AudioManager", "audioResource": "audio/catalogue.json"},
          {"type": "AudioSource", "loop": true}]}]})",
                                        scene, error);
    });
    std::string error;
    ASSERT_TRUE(world.LoadSceneNow("audio", error)) << error;
    manager = AudioManager::Instance();
    ASSERT_NE(manager, nullptr);
    music = manager->GetGameObject().GetComponent<Engine::AudioSource>();
    resource = manager->Resource();
  }
  // The world was given a pointer to the backend member, so it is reset here, before the fixture
  // is destroyed.
  void TearDown() override { Engine::World::Reset(); }

  Engine::HeadlessBackend backend;
  Engine::AudioSource* music = nullptr;
  AudioManager* manager = nullptr;
  AudioResource resource;
};

TEST_F(AudioManagerTest, FadeOutFollowsTheCubicEaseIn) {
  manager->SetActive(true);
  music->SetClip(resource.bgmClips[0].clip.Get());
  music->SetVolume(0.8f);
  music->SetEnabled(true);
  music->Play();
  manager->StopBGM(2.0f);
  Engine::RunFrames(backend, 60);
  // 60 frames are 1 s, half of the 2 s fade: 0.5 cubed is 0.125, so the volume is 0.8 * (1 -
  // 0.125) = 0.7.
  EXPECT_NEAR(music->Volume(), 0.7f, 0.01f);
  Engine::RunFrames(backend, 60);
  EXPECT_FLOAT_EQ(music->Volume(), 0.0f);
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_FALSE(music->Enabled());
}

TEST_F(AudioManagerTest, StageMusicFollowsTheBoardSizeGiven) {
  manager->SetActive(true);
  // The size's enum value is the index into bgmClips. Normal comes last, so its clip is the one
  // that must survive the NoMapType call.
  for (MapSize size : {MapSize::Hard, MapSize::Easy, MapSize::Normal}) {
    manager->PlayBGMByStage(size);
    const auto& entry = resource.bgmClips[static_cast<int>(size)];
    EXPECT_EQ(music->Clip(), entry.clip.Get()) << ToString(size);
    EXPECT_FLOAT_EQ(music->Volume(), entry.volume) << ToString(size);
    EXPECT_TRUE(music->IsPlaying()) << ToString(size);
  }
  // A size without boards has no music: the one playing goes on.
  manager->PlayBGMByStage(MapSize::NoMapType);
  EXPECT_EQ(music->Clip(), resource.bgmClips[static_cast<int>(MapSize::Normal)].clip.Get());
}

TEST_F(AudioManagerTest, SoundOffPlaysNothingAndEffectsAreCleanedUp) {
  manager->PlayFX(FXName::Button);  // sound is off until switched on
  EXPECT_EQ(manager->FxCount(), 0u);
  manager->SetActive(true);
  manager->PlayFX(FXName::Button);
  manager->PlayFX(FXName::TileCrash);  // not an effect of its own
  EXPECT_EQ(manager->FxCount(), 1u);
  // 12 frames are 0.2 s, well past the end of the click.
  Engine::RunFrames(backend, 12);  // the click lasts 0.08 s
  EXPECT_EQ(manager->FxCount(), 0u);
  manager->PlayFX(FXName::Clear);
  manager->PlayFX(FXName::Fail);
  // No frame runs between this call and the count, so switching sound off must drop both effects
  // at once.
  manager->SetActive(false);
  EXPECT_EQ(manager->FxCount(), 0u);
}

}  // namespace
}  // namespace Orvel::MineSweeper
