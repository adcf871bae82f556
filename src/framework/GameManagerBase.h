#pragma once
// Base of the application's one persistent manager: it owns the state, the
// status and the interface manager, survives scene loads, loads the status on
// its first frame and on resume, saves it on pause and quit, and funnels every state change
// through TransitionState.
#include <memory>
#include <mutex>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "framework/IGameStatus.h"
#include "framework/UIManagerBase.h"

namespace Kivo::Core {

template <class T, class TState>
class GameManager : public Engine::Component {
 public:
  static T* Instance() {
    std::lock_guard<std::mutex> lock(LockObject());
    if (!instance) instance = Engine::Handle<T>(Engine::World::Get().FindFirst<T>());
    return instance.Get();
  }

  TState State() const { return state; }
  void SetState(TState value) { state = value; }

  // Stores the state, shows its panel, then lets the deriving class react to
  // the state as it stands after the panel change.
  void TransitionState(TState newState) {
    state = newState;
    uiManager->ChangePanel(newState);
    ChangeState(state);
  }

  IGameStatus* Status() const { return status.get(); }
  Kivo::Core::UIManager<TState>* UIManager() const { return uiManager.Get(); }

 protected:
  void SetGameStaus(std::unique_ptr<IGameStatus> newGameStaus) { status = std::move(newGameStaus); }
  void SetUIManager(Kivo::Core::UIManager<TState>* uIManager) {
    uiManager = Engine::Handle<Kivo::Core::UIManager<TState>>(uIManager);
  }

  virtual void ChangeState(TState state) = 0;

  void OnCreate() override { Engine::DontDestroyOnLoad(GetGameObject()); }
  void OnFirstFrame() override { status->Load(); }
  void OnApplicationPause(bool paused) override {
    if (paused) status->Save();
    // Back in front: show what other copies of the game stored meanwhile.
    else status->Load();
  }
  void OnApplicationQuit() override { status->Save(); }
  void OnDestroy() override { instance = nullptr; }

  static inline Engine::Handle<T> instance;

 private:
  static std::mutex& LockObject() {
    static std::mutex lockObject;
    return lockObject;
  }

  TState state{};
  std::unique_ptr<IGameStatus> status;
  Engine::Handle<Kivo::Core::UIManager<TState>> uiManager;
};

}  // namespace Kivo::Core
