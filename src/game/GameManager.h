#pragma once
// The game's one persistent manager: the state machine over GameState, board
// loading behind the loading screen, the start and end of a play, replay and
// the light level.
#include <optional>
#include <string>

#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/draw/Render.h"
#include "framework/GameManagerBase.h"
#include "framework/PlayTimer.h"
#include "shared/Enums.h"
#include "status/GameStatus.h"
#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {

class MapManager;
class UIManager;
struct BoardCue;

class GameManager : public Kivo::Core::GameManager<GameManager, GameState>, public PlayControl {
 public:
  // Each board size has this many layouts, numbered from 1.
  static constexpr int BoardLayouts = 3;
  // The scene of one layout ("Map_9X14_2"); empty for a size without boards.
  static std::string BoardSceneName(MapSize size, int layout);

  void LoadMap(MapSize mapSize) override;
  void UnLoadMap() override;
  void Replay() override;
  // Counts the play as won (Clear) or lost (Fail) and shows its result window.
  void FinishPlay(MapState result);
  // The same by the result window's name, "ClearWindow" or "FailWindow"; any
  // other name is a caller's fault, logged, and ends nothing.
  void FinishPlay(const std::string& windowName);
  // Keeps the play in progress in the save store; the board calls it after each move.
  void KeepPlay();
  // A window closing over the board lets the play time count on, unless the
  // board was already won or lost: its time is final.
  void ResumePlayTimer() override;

  int LightLevel() const override;
  void SetLightLevel(int level) override;
  void PlayEffect(const FXName& fx) override;
  void SetSoundOn(bool on) override;
  void PlayStageMusic() override;

  GameState CurrentState() const override { return State(); }
  void GoTo(GameState state) override { TransitionState(state); }
  void BackToPlay() override;
  bool LockBoard() override;
  void UnlockBoard() override;
  void UnlockBoardAfter(float seconds) override;
  Orvel::MineSweeper::GameStatus* PlayStatus() const override { return GameStatus(); }
  std::optional<BoardCount> BoardOnTable() const override;

  Orvel::MineSweeper::GameStatus* GameStatus() const;
  Orvel::MineSweeper::UIManager* UI() const;
  Kivo::Core::PlayTimer* PlayTimer() const override { return playTimer.Get(); }
  const std::string& CurrentSceneName() const { return currentSceneName; }
  Engine::Light* DirectionalLight() const { return directionalLight.Get(); }

 protected:
  void ChangeState(GameState state) override;
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  // Loads layout `layout` of `mapSize`, going on with `kept` when given.
  void LoadBoard(MapSize mapSize, int layout, std::optional<KeptPlay> kept);
  // The play on the loaded board as the store keeps it; none before the
  // first move, once it ended, or while another board loads.
  std::optional<KeptPlay> CurrentPlay() const;
  void OnMapSceneLoaded(Engine::Scene& scene);
  // Listens to a new board and gives it what it asks of the game.
  void ConnectBoard(MapManager& map);
  // The sound and buzz of what happened on the board.
  static void PlayBoardCue(const BoardCue& cue);
  void InitPlay();
  Engine::Routine PopResultWindow(std::string windowName);

  Engine::Handle<Kivo::Core::PlayTimer> playTimer;
  Engine::Handle<Engine::Light> directionalLight;
  std::string currentSceneName;
  // The size and layout of the board loaded or loading, and whether its play is set up.
  MapSize boardSize = MapSize::Easy;
  int boardLayout = 0;
  bool boardReady = false;
  std::optional<KeptPlay> playToRestore;
  bool isNewBestRecord = false;
  Engine::SubscriptionToken sceneLoadedToken = 0;
  Engine::SubscriptionToken boardCreatedToken = 0;
};

}  // namespace Orvel::MineSweeper
