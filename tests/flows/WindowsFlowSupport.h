#pragma once
// Reading the windows of the real main scene during a flow.
#include <string>

#include "FlowFixture.h"
#include "audio/AudioManager.h"
#include "engine/Audio.h"
#include "engine/Widgets.h"

namespace Orvel::MineSweeper::testing {

class WindowsFlowTest : public FlowTest {
 protected:
  // A root of any loaded scene (the managers' roots outlive the main scene's).
  static Engine::GameObject* Root(const char* name) {
    Engine::GameObject* found = nullptr;
    Engine::World::Get().ForEachScene([&](Engine::Scene& scene) {
      if (!found) found = scene.FindRoot(name);
    });
    return found;
  }
  // An object by its path below the "UI" canvas; fails the test when missing.
  static Engine::GameObject* UiObject(const std::string& path) {
    Engine::GameObject* ui = Root("UI");
    Engine::GameObject* found = ui ? ui->FindChild(path) : nullptr;
    EXPECT_NE(found, nullptr) << "no object UI/" << path;
    return found;
  }
  static bool Shown(const std::string& path) {
    Engine::GameObject* object = UiObject(path);
    return object && object->ActiveInHierarchy();
  }
  static std::string TextAt(const std::string& path) {
    Engine::GameObject* object = UiObject(path);
    Engine::Text* text = object ? object->GetComponent<Engine::Text>() : nullptr;
    EXPECT_NE(text, nullptr) << "no label at UI/" << path;
    return text ? text->GetText() : std::string();
  }
  static bool IsOn(const std::string& path) {
    Engine::GameObject* object = UiObject(path);
    Engine::Toggle* toggle = object ? object->GetComponent<Engine::Toggle>() : nullptr;
    EXPECT_NE(toggle, nullptr) << "no toggle at UI/" << path;
    return toggle && toggle->IsOn();
  }

  GameStatus& Status() const { return *Game()->GameStatus(); }

  // The music source and the clip the catalogue has for a board size.
  static Engine::AudioSource* Music() {
    Engine::GameObject* audio = Root("Audio");
    return audio ? audio->GetComponent<Engine::AudioSource>() : nullptr;
  }
  static Engine::AudioClip* MusicOf(MapSize size) {
    return AudioManager::Instance()->Resource().bgmClips[static_cast<int>(size)].clip.Get();
  }

  void OpenSettings() {
    Click("UI/Play/Setup");
    ASSERT_EQ(Game()->State(), GameState::Setting);
    ASSERT_TRUE(Shown("Setting"));
  }
  void CloseSettings() { Click("UI/Setting/ButtonClose"); }

  // Ends the running play as the board does, then waits for the result window.
  void FinishAndWaitForResult(const std::string& window) {
    Game()->FinishPlay(window);
    Step(2.05);
    ASSERT_EQ(Game()->State(), GameState::Result);
  }

  // Plants flags on the first `count` mines of the board.
  void FlagMines(int count) {
    for (Tile* tile : Map()->Tiles()) {
      if (count == 0) return;
      if (!tile->IsMine()) continue;
      tile->SetHasFlag(true);
      --count;
    }
  }

  // From the title to a play on `size`, through the settings window.
  void StartPlayOn(MapSize size) {
    StartPlay();
    if (Status().CurrentMapSize() == size) return;
    OpenSettings();
    Click(std::string("UI/Setting/TileSelect/") + std::string(ToString(size)));
    CloseSettings();
    Frames(2);
    ASSERT_EQ(Map()->MapSize(), size);
  }
};

}  // namespace Orvel::MineSweeper::testing
