/*
 * Closes a records panel on behalf of the template, which thereby needs no knowledge of
 * PlayControl.
 */
#include "ui/RecordsPanel.h"

#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {

void CloseRecordsPanel(const Engine::GameObject& panel, GameState origin) {
  PlayEffect(panel, FXName::Button);
  if (PlayControl* game = GameOf(panel)) game->GoTo(origin);
}

}  // namespace Orvel::MineSweeper
