#include "game/Haptics.h"

#include <array>

#include "engine/Application.h"
#include "game/GameManager.h"

namespace Orvel::MineSweeper::Haptics {
namespace {
// Milliseconds on, off, on: a tick for a flag, a heavy double knock for a mine.
constexpr std::array<int, 1> flagPattern{20};
constexpr std::array<int, 3> explosionPattern{180, 80, 260};

bool Allowed() {
  GameManager* gm = GameManager::Instance();
  return gm && gm->GameStatus() && gm->GameStatus()->SoundOnOff();
}
}  // namespace

void FlagToggled() {
  if (Allowed()) Engine::Application::Vibrate(flagPattern);
}

void MineExploded() {
  if (Allowed()) Engine::Application::Vibrate(explosionPattern);
}

}  // namespace Orvel::MineSweeper::Haptics
