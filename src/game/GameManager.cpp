/*
 * Leads the game through title, board and result, and keeps an unfinished play so it can return.
 * LoadBoard starts an asynchronous scene load, and when the scene arrives OnMapSceneLoaded shows
 * the play panel and InitPlay fills in the board, clock and music. ConnectBoard wires a new
 * board's events to the interface, the sounds and the saving of moves, up to FinishPlay, which
 * records the result. An empty currentSceneName means no board is loaded, and boardReady is true
 * only between InitPlay and the next load or unload.
 */
#include "game/GameManager.h"

#include <fmt/format.h>

#include "audio/AudioManager.h"
#include "board/MapManager.h"
#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/Logger.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "game/Haptics.h"
#include "ui/Format.h"
#include "ui/ResultWindowControl.h"
#include "ui/UIManager.h"

namespace Orvel::MineSweeper {
// The layout number ends the scene's name: Easy with layout 3 gives "Map_7X11_3". A size without a
// board gives an empty name.
std::string GameManager::BoardSceneName(MapSize size, int layout) {
  const char* format = nullptr;
  switch (size) {
    case MapSize::Easy: format = "Map_7X11_{0}"; break;
    case MapSize::Normal: format = "Map_9X14_{0}"; break;
    case MapSize::Hard: format = "Map_11X17_{0}"; break;
    case MapSize::NoMapType: return {};
  }
  return format ? fmt::format(fmt::runtime(format), layout) : std::string();
}

// Null when there is no status or when it is of another type, as the cast is checked at run time.
Orvel::MineSweeper::GameStatus* GameManager::GameStatus() const {
  return dynamic_cast<Orvel::MineSweeper::GameStatus*>(Status());
}

Orvel::MineSweeper::UIManager* GameManager::UI() const {
  return dynamic_cast<Orvel::MineSweeper::UIManager*>(UIManager());
}

void GameManager::OnCreate() {
  Kivo::Core::GameManager<GameManager, GameState>::OnCreate();
  auto status = std::make_unique<Orvel::MineSweeper::GameStatus>();
  // The source looks the manager up on each call instead of capturing it, so it reads 0 once the
  // manager or its timer is gone.
  status->SetPlayTimeSource([] {
    GameManager* gm = Instance();
    return gm && gm->PlayTimer() ? gm->PlayTimer()->Time() : 0.0f;
  });
  SetGameStaus(std::move(status));
  if (Engine::GameObject* light = GetGameObject().FindChild("BG/light/Directional Light"))
    directionalLight = Engine::Handle<Engine::Light>(light->GetComponent<Engine::Light>());
  playTimer = Engine::Handle<Kivo::Core::PlayTimer>(GetGameObject().GetComponent<Kivo::Core::PlayTimer>());
  if (Kivo::Core::PlayTimer* timer = playTimer.Get()) {
    // InitPlay also calls this directly to refresh the shown time. Without an interface it does
    // nothing.
    timer->OnUpdateUI = [this] {
      if (Orvel::MineSweeper::UIManager* ui = UI()) ui->UpdatePlayTime(playTimer->Time());
    };
  }
  // Boards arrive later with their scenes, so they are met through this event. The token is kept
  // so OnDestroy can end the subscription, whose handler captures this.
  boardCreatedToken = MapManager::Created().Subscribe([this](MapManager& map) { ConnectBoard(map); });
}

void GameManager::OnDestroy() {
  // The interface was given a plain pointer to this manager, so it has to be cleared before the
  // manager goes.
  if (Orvel::MineSweeper::UIManager* ui = UI()) ui->SetPlayControl(nullptr);
  MapManager::Created().Unsubscribe(boardCreatedToken);
  boardCreatedToken = 0;
  Kivo::Core::GameManager<GameManager, GameState>::OnDestroy();
}

void GameManager::ConnectBoard(MapManager& map) {
  // A board may outlive this manager while the world winds down.
  const Engine::Handle<GameManager> self(this);
  // The interface is looked up on each call, so these handlers cope with one that is missing now
  // or gone later.
  auto ui = [self]() -> Orvel::MineSweeper::UIManager* { return self ? self->UI() : nullptr; };
  // Answers true in the Play state, and also when the manager is gone.
  map.SetInputGate([self] { return !self || self->State() == GameState::Play; });
  map.SetCameraShake([self] {
    Engine::GameObject* cameraPos = self ? self->GetGameObject().FindChild("CameraPos") : nullptr;
    if (auto* shake = cameraPos ? cameraPos->GetComponent<Engine::Animator>() : nullptr) shake->SetTrigger("Shake");
  });
  // The count of mines left is held by the interface, and the board asks for it through this
  // source.
  map.SetMinesLeftSource([ui] { return ui() ? ui()->NoPredictMines() : 0; });
  map.PlayEnded().Subscribe([self](MapState result) {
    if (self) self->FinishPlay(result);
  });
  // Saving after each move means a sudden end of the program loses no move already reported.
  map.MoveMade().Subscribe([self] {
    if (self) self->KeepPlay();
  });
  // The board sends a change and not a total: 10 shown and a delta of -1 gives 9.
  map.MinesLeftChanged().Subscribe([ui](int delta) {
    if (Orvel::MineSweeper::UIManager* shown = ui()) shown->SetNoPredictMines(shown->NoPredictMines() + delta);
  });
  map.FlagHoldChanged().Subscribe([ui](const FlagHold& hold) {
    Orvel::MineSweeper::UIManager* shown = ui();
    if (!shown) return;
    switch (hold.step) {
      case FlagHold::Step::Shown: shown->ShowInstallFlag(hold.tilePosition, hold.flagged); break;
      case FlagHold::Step::Filling: shown->UpdateInstallFlag(hold.progress); break;
      case FlagHold::Step::Gone: shown->HideInstallFlag(); break;
    }
  });
  map.CueRaised().Subscribe(&GameManager::PlayBoardCue);
  // A null tile means the cursor has left the board.
  map.CursorMoved().Subscribe([ui](const Tile* tile) {
    Orvel::MineSweeper::UIManager* shown = ui();
    if (!shown) return;
    if (tile) shown->ShowTileCursor(tile->TileTransform().Position(), tile->GetTransform().LossyScale().x);
    else shown->HideTileCursor();
  });
}

// Vibration is asked for even when there is no audio manager, so the two stay independent.
void GameManager::PlayBoardCue(const BoardCue& cue) {
  AudioManager* audio = AudioManager::Instance();
  switch (cue.kind) {
    case BoardCue::Kind::TilesOpened:
      if (audio) audio->PlayTileCrashFx(cue.tiles);
      break;
    case BoardCue::Kind::FlagPlanted:
    case BoardCue::Kind::FlagLifted:
      if (audio) audio->PlayFX(cue.kind == BoardCue::Kind::FlagPlanted ? FXName::FlagInstall : FXName::FlagRemove);
      Haptics::FlagToggled();
      break;
    case BoardCue::Kind::MineExploded:
      if (audio) audio->PlayFX(FXName::Explosion);
      Haptics::MineExploded();
      break;
  }
}

void GameManager::OnFirstFrame() {
  Kivo::Core::GameManager<GameManager, GameState>::OnFirstFrame();
  // The interface must be set before UI() is used below, and the title is entered last, when its
  // music and panel have what they need.
  SetUIManager(Engine::World::Get().FindFirst<Orvel::MineSweeper::UIManager>());
  if (Orvel::MineSweeper::UIManager* ui = UI()) ui->SetPlayControl(this);
  if (AudioManager* audio = AudioManager::Instance()) audio->SetActive(GameStatus()->SoundOnOff());
  TransitionState(GameState::Title);
}

// Entering Play loads a board, so returning to one that is already running goes through BackToPlay
// instead. The window states just stop the clock.
void GameManager::ChangeState(GameState state) {
  switch (state) {
    case GameState::Setting:
    case GameState::Result:
    case GameState::Help:
    case GameState::Ranking:
    case GameState::Achievement:
      if (Kivo::Core::PlayTimer* timer = playTimer.Get()) timer->Pause();
      break;
    case GameState::Play:
      // From the title (no board loaded) the kept play comes back; Replay
      // loads a fresh board of the size just played.
      if (currentSceneName.empty()) {
        if (std::optional<KeptPlay> kept = GameStatus()->TakeKeptPlay()) {
          LoadBoard(kept->size, kept->layout, std::move(kept));
          break;
        }
        LoadMap(GameStatus()->CurrentMapSize());
      } else {
        LoadMap(boardSize);
      }
      break;
    case GameState::Title:
      if (AudioManager* audio = AudioManager::Instance()) audio->PlayBGM(BGMName::Track00);
      break;
  }
}

void GameManager::LoadMap(MapSize mapSize) {
  // The size is checked before anything is shown or subscribed, so a size
  // outside the three boards leaves no loading screen and no stray handler.
  if (!IsBoardSize(mapSize)) return;
  // The empty optional marks a fresh play, which makes LoadBoard drop a kept one.
  LoadBoard(mapSize, Engine::Random::Range(1, BoardLayouts + 1), std::nullopt);
}

void GameManager::LoadBoard(MapSize mapSize, int layout, std::optional<KeptPlay> kept) {
  // A result still waiting to pop up belongs to the board being replaced
  // (the settings window can change the size in the two seconds after an end).
  StopRoutine("PopResultWindow");
  Orvel::MineSweeper::GameStatus* status = GameStatus();
  if (!kept) {
    // A new board replaces the play in progress, which is then not kept either.
    status->SetPlayInProgress(std::nullopt);
    status->KeepPlayInProgress();
  }
  // Held here until the scene has loaded, when InitPlay takes it.
  playToRestore = std::move(kept);
  boardSize = mapSize;
  boardLayout = layout;
  // From here until InitPlay ends, CurrentPlay reports nothing, and pausing or quitting leaves the
  // status's play as it is.
  boardReady = false;
  UI()->SetActiveLoadingScreen(true);
  Engine::World& world = Engine::World::Get();
  // A second load may start before the first has finished. Dropping the earlier handler keeps
  // OnMapSceneLoaded from running twice.
  if (sceneLoadedToken) world.SceneLoaded().Unsubscribe(sceneLoadedToken);
  sceneLoadedToken = world.SceneLoaded().Subscribe([this](Engine::Scene& scene) { OnMapSceneLoaded(scene); });
  const std::string sceneName = BoardSceneName(mapSize, layout);
  // The old scene is released before the new one is requested, as a replay can draw the same
  // layout and so the same name.
  if (!currentSceneName.empty()) world.UnloadSceneAsync(currentSceneName);
  currentSceneName = sceneName;
  SetState(GameState::Play);
  // Set before loading because InitPlay reads the size back from the status.
  status->SetCurrentMapSize(mapSize);
  world.LoadSceneAsync(sceneName);
}

// Serves one load and then unsubscribes, so later scenes do not restart the play. BackToPlay must
// come before InitPlay, which may move on to the help window; the other way round, the help would
// be replaced at once.
void GameManager::OnMapSceneLoaded(Engine::Scene&) {
  Engine::World::Get().SceneLoaded().Unsubscribe(sceneLoadedToken);
  sceneLoadedToken = 0;
  UI()->SetActiveLoadingScreen(false);
  BackToPlay();
  InitPlay();
}

void GameManager::InitPlay() {
  Orvel::MineSweeper::GameStatus* status = GameStatus();
  SetLightLevel(status->LightLevel());
  AudioManager* audio = AudioManager::Instance();
  if (audio) audio->SetActive(status->SoundOnOff());
  MapManager* map = MapManager::Instance();
  std::optional<KeptPlay> kept = std::move(playToRestore);
  // Moving out of an optional leaves it engaged, so it has to be reset or the next board would try
  // to restore a used-up play.
  playToRestore.reset();
  // A kept play that does not fit, or a scene without a board, falls back to a fresh play instead
  // of stopping the load.
  if (kept && !(map && map->RestoreFrom(kept->board))) {
    Engine::LogWarning(
        fmt::format("The kept play does not fit the board {}; starting a new play on it", currentSceneName));
    kept.reset();
  }
  if (map) {
    map->SetMapSize(status->CurrentMapSize());
    // Flags already planted count as found: 10 mines with 3 restored flags shows 7.
    UI()->SetNoPredictMines(map->NoMines() - (kept ? kept->board.FlagCount() : 0));
  }
  if (playTimer->OnUpdateUI) playTimer->OnUpdateUI();
  if (map) UI()->SetMapInfo(map->MapSize());
  playTimer->Init(kept ? kept->playTime : 0.0f);
  if (audio) {
    audio->StopFX();
    audio->PlayBGMByStage(status->CurrentMapSize());
  }
  // Set once board and clock are both in place, so a snapshot cannot mix the new board with the
  // old time.
  boardReady = true;
  // A fresh play is stored as none until its first move. As kept is moved from here, the next test
  // asks the status instead.
  status->SetPlayInProgress(std::move(kept));
  // A kept play was begun after the guide, so it is not shown again.
  if (!status->HelpPlayed() && !status->PlayInProgress()) TransitionState(GameState::Help);
  status->SetHelpPlayed(true);
}

// There is nothing worth keeping while a board loads, after it has ended, or before the first
// move; these cases give an empty result.
std::optional<KeptPlay> GameManager::CurrentPlay() const {
  const MapManager* map = MapManager::Instance();
  if (!boardReady || !map || map->GetMapState() != MapState::Playing || !map->HasMoves()) return std::nullopt;
  return KeptPlay{map->MapSize(), boardLayout, playTimer->Time(), map->Snapshot()};
}

// An empty result is passed on too, so a play that has ended also clears the stored one.
void GameManager::KeepPlay() {
  Orvel::MineSweeper::GameStatus* status = GameStatus();
  status->SetPlayInProgress(CurrentPlay());
  status->KeepPlayInProgress();
}

void GameManager::OnApplicationPause(bool paused) {
  // The status saved on the way to the background keeps the play with its clock.
  if (paused && boardReady) GameStatus()->SetPlayInProgress(CurrentPlay());
  Kivo::Core::GameManager<GameManager, GameState>::OnApplicationPause(paused);
}

void GameManager::OnApplicationQuit() {
  // Handed over before the base class handles the quit, in the same order as on a pause.
  if (boardReady) GameStatus()->SetPlayInProgress(CurrentPlay());
  Kivo::Core::GameManager<GameManager, GameState>::OnApplicationQuit();
}

std::optional<BoardCount> GameManager::BoardOnTable() const {
  const MapManager* map = MapManager::Instance();
  if (!map) return std::nullopt;
  return BoardCount{map->MapSize(), map->DisposalMines(), map->NoMines()};
}

// Returns whether there was a board to lock.
bool GameManager::LockBoard() {
  MapManager* map = MapManager::Instance();
  if (map) map->LockInput();
  return map != nullptr;
}

void GameManager::UnlockBoard() {
  if (MapManager* map = MapManager::Instance()) map->UnlockInput();
}

void GameManager::UnlockBoardAfter(float seconds) {
  if (MapManager* map = MapManager::Instance()) map->UnlockDelayedInput(seconds);
}

// The scene name is still set after a play, so entering Play takes the branch that loads a new
// board of the same size.
void GameManager::Replay() { TransitionState(GameState::Play); }

void GameManager::UnLoadMap() {
  if (currentSceneName.empty()) return;
  Engine::World::Get().UnloadSceneAsync(currentSceneName);
  // The cleared name is what tells the next entry into Play that it comes from the title. It also
  // makes a second call return at once.
  currentSceneName.clear();
  boardReady = false;
  GameStatus()->SetPlayInProgress(std::nullopt);
  GameStatus()->KeepPlayInProgress();
}

void GameManager::ResumePlayTimer() {
  const MapManager* map = MapManager::Instance();
  // A board that has been won or lost keeps its final time, even when a window closes over it.
  if (map && map->GetMapState() != MapState::Playing) return;
  if (Kivo::Core::PlayTimer* timer = playTimer.Get()) timer->Resume();
}

void GameManager::BackToPlay() {
  // SetState changes the state without loading a board, so the panel has to be switched
  // separately.
  SetState(GameState::Play);
  UI()->ChangePanel(GameState::Play);
}

// Maps a result window's name to the result; an unknown name is logged and changes nothing.
void GameManager::FinishPlay(const std::string& windowName) {
  if (windowName == "ClearWindow") return FinishPlay(MapState::Clear);
  if (windowName == "FailWindow") return FinishPlay(MapState::Fail);
  Engine::LogError(fmt::format("FinishPlay: no result window is named '{}'; the play goes on", windowName));
}

void GameManager::FinishPlay(MapState result) {
  const bool won = result == MapState::Clear;
  const std::string windowName = won ? "ClearWindow" : "FailWindow";
  // Stopped first, so the result window and the announcement read the same time.
  playTimer->Pause();
  Orvel::MineSweeper::GameStatus* status = GameStatus();
  // Counted under the size of the board played, whatever the settings say now.
  isNewBestRecord = status->UpdateResult(boardSize, won);
  // Counted at once, and the kept play dropped in the same save: a kill from
  // here on neither loses the play nor brings it back.
  status->SetPlayInProgress(std::nullopt);
  status->Save();
  if (Engine::Backend* backend = Engine::World::Get().GetBackend()) backend->KeepSaves();
  if (AudioManager* audio = AudioManager::Instance()) audio->StopBGM(2.0f);
  // Started under a name so that LoadBoard can stop it when the board is replaced during the wait.
  StartRoutine("PopResultWindow", PopResultWindow(windowName));
  const std::string time = TimeText(playTimer->Time());
  Engine::Application::Announce(won ? "Cleared! Your time: " + time : "Boom! A mine went off after " + time);
}

// The name is taken by value because the routine outlives the caller's local string.
Engine::Routine GameManager::PopResultWindow(std::string windowName) {
  // Read before the wait, so nothing that happens to the timer in those two seconds can alter the
  // result.
  const float playTime = playTimer->Time();
  co_await Engine::WaitForSeconds{2.0};
  PlayEffect(windowName == "ClearWindow" ? FXName::Clear : FXName::Fail);
  TransitionState(GameState::Result);
  ResultWindowControl::OpenResultWindow(windowName, playTime, isNewBestRecord);
}

void GameManager::PlayEffect(const FXName& fx) {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayFX(fx);
}

void GameManager::SetSoundOn(bool on) {
  if (AudioManager* audio = AudioManager::Instance()) audio->SetActive(on);
  // The choice is stored even without an audio manager, and InitPlay applies it again on the next
  // board.
  GameStatus()->SetSoundOnOff(on);
}

void GameManager::PlayStageMusic() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBGMByStage(GameStatus()->CurrentMapSize());
}

int GameManager::LightLevel() const { return GameStatus()->LightLevel(); }

void GameManager::SetLightLevel(int level) {
  GameStatus()->SetLightLevel(level);
  Engine::Light* light = directionalLight.Get();
  if (!light) return;
  // Reads the level back from the status, so the light follows what was stored and not the raw
  // argument. Level 1, for instance, gives 0.5, and a level outside 0 to 2 leaves the light as it
  // was.
  switch (GameStatus()->LightLevel()) {
    case 0: light->SetIntensity(0.25f); break;
    case 1: light->SetIntensity(0.5f); break;
    case 2: light->SetIntensity(0.75f); break;
    default: break;
  }
}

}  // namespace Orvel::MineSweeper
