#include "ui/RecordsPanel.h"

#include "audio/AudioManager.h"
#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {

void CloseRecordsPanel(GameState origin) {
  PlayEffect(FXName::Button);
  if (PlayControl* game = RunningGame()) game->GoTo(origin);
}

}  // namespace Orvel::MineSweeper
