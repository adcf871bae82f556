/*
 * The part of closing that needs no template, so the header stays free of audio and game manager
 * includes.
 */
#include "ui/RecordsPanel.h"

#include "audio/AudioManager.h"
#include "game/GameManager.h"

namespace Orvel::MineSweeper {

void CloseRecordsPanel(GameState origin) {
  PlayEffect(FXName::Button);
  if (GameManager* gm = GameManager::Instance()) gm->TransitionState(origin);
}

}  // namespace Orvel::MineSweeper
