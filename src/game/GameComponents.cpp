/*
 * Ties the names that scene files use to the component classes behind them.
 */
#include "game/GameComponents.h"

#include "audio/AudioManager.h"
#include "board/BoardComponents.h"
#include "engine/Registry.h"
#include "framework/Log.h"
#include "framework/PlayTimer.h"
#include "game/GameManager.h"
#include "ui/ShowWithPanel.h"
#include "ui/UIManager.h"
#include "ui/WindowComponents.h"

namespace Orvel::MineSweeper {

// A name registered here must match the one in the scenes, so renaming a class is free but
// renaming its string is not. Board and window components come from their own functions.
void RegisterGameComponents(Engine::ComponentRegistry& registry) {
  registry.Register<Kivo::Core::PlayTimer>("PlayTimer");
  registry.Register<Kivo::Core::Log>("Log");
  registry.Register<Kivo::Core::VersionPrint>("VersionPrint");
  registry.Register<GameManager>("GameManager");
  registry.Register<UIManager>("UIManager");
  registry.Register<AudioManager>("AudioManager");
  registry.Register<ShowWithPanel>("ShowWithPanel");
  RegisterBoardComponents(registry);
  RegisterWindowComponents(registry);
}

}  // namespace Orvel::MineSweeper
