#pragma once
// The game's interface manager: one panel per GameState, the title sequence,
// the play panel's heads-up display, the flag gauge, the safe-area layout and
// the camera's field of view.
#include <array>
#include <string>

#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "framework/UIManagerBase.h"
#include "shared/Enums.h"
#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {

class UIManager : public Kivo::Core::UIManager<GameState> {
 public:
  static UIManager* Instance() { return instance.Get(); }

  void ChangePanel(GameState gameState) override;
  // The game this interface runs in; none, as in the interface's own tests, asks nothing.
  void SetPlayControl(PlayControl* control) { play = control; }
  PlayControl* Play() const { return play; }

  int NoPredictMines() const { return noPredictMines; }
  void SetNoPredictMines(int value);
  void UpdatePlayTime(float playTime);
  void SetMapInfo(MapSize mapSize);
  void SetActiveLoadingScreen(bool tf);

  // The flag gauge.
  void ShowInstallFlag(glm::vec3 tileWorldPosition, bool flagInstalled);
  void UpdateInstallFlag(float fillAmount);
  void HideInstallFlag();
  // The keyboard's cursor: a frame over a tile (its world position and width).
  void ShowTileCursor(glm::vec3 tileWorldPosition, float tileWidth);
  void HideTileCursor();

  // "{0:00}/{1:00}" with the sign in front of the digits.
  static std::string MinesText(int minesLeft, int mines);
  // 48 + (H / W - 4/3) * 16, in single precision.
  static float FieldOfViewFor(int width, int height);
  // Screen pixels between the top of the safe area and the top of the screen.
  static float TopInset(const Engine::ScreenInfo& screen);

  Engine::GameObject* Panel(GameState state) const;
  Engine::GameObject* LoadingScreen() const { return loadingScreen.Get(); }

 protected:
  void OnCreate() override;
  void RefreshSafeArea() override;
  void OnUpdate() override;

 private:
  void SetCameraFOV();
  // Moves a widget of the play panel over a world point; false without a camera.
  bool PlaceOver(Engine::GameObject& widget, glm::vec3 worldPosition) const;
  void StartTitle();
  Engine::Routine BlinkStartText(float delay);
  void OnClickButtonTouchScreen();
  void OnClickButtonRanking();
  void OnClickButtonSetup();

  static inline Engine::Handle<UIManager> instance;
  PlayControl* play = nullptr;

  Engine::Handle<Engine::GameObject> titlePanel;
  Engine::Handle<Engine::Text> startText;
  Engine::Handle<Engine::Button> touchScreen;
  Engine::Handle<Engine::GameObject> playPanel;
  Engine::Handle<Engine::GameObject> loadingScreen;
  Engine::Handle<Engine::Button> setupButton;
  Engine::Handle<Engine::Text> noMineText;
  Engine::Handle<Engine::Text> playTimeText;
  Engine::Handle<Engine::GameObject> playBestRecord;
  Engine::Handle<Engine::Text> playBestRecordText;
  std::array<Engine::Handle<Engine::GameObject>, 3> playMapSize;
  Engine::Handle<Engine::GameObject> flagInstall;
  Engine::Handle<Engine::Image> gaugeRing;
  Engine::Handle<Engine::GameObject> tileCursor;
  Engine::Handle<Engine::GameObject> resultPanel;
  Engine::Handle<Engine::GameObject> settingPanel;
  Engine::Handle<Engine::GameObject> rankingPanel;
  Engine::Handle<Engine::GameObject> achievementPanel;
  Engine::Handle<Engine::GameObject> helpPanel;
  Engine::Handle<Engine::Button> rankingButton;
  int noPredictMines = 0;
  bool flagInstalled = false;
};

}  // namespace Orvel::MineSweeper
