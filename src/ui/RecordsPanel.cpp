#include "ui/RecordsPanel.h"

#include "audio/AudioManager.h"
#include "game/GameManager.h"

namespace Orvel::MineSweeper {

void CloseRecordsPanel(GameState origin) {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayFX(FXName::Button);
  if (GameManager* gm = GameManager::Instance()) gm->TransitionState(origin);
}

}  // namespace Orvel::MineSweeper
