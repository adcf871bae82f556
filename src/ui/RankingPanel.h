#pragma once
// The ranking panel: for each board size the best time, plays, wins and win
// rate, read from the status every time the panel is shown. Its close button
// goes back to the panel it was opened from.
#include <array>
#include <string>

#include "engine/Widgets.h"
#include "shared/Enums.h"
#include "status/GameStatus.h"
#include "ui/RecordsPanel.h"

namespace Orvel::MineSweeper {

class RankingPanel : public RecordsPanel<RankingPanel> {
 public:
  // "66.67 %".
  static std::string WinRateText(const GameStatus::MapRecord& record);

 protected:
  void OnCreate() override;

 private:
  struct Row {
    Engine::Handle<Engine::Text> best, plays, wins, rate;
  };
  void Fill() override;

  std::array<Row, 3> rows;
};

}  // namespace Orvel::MineSweeper
