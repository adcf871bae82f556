#pragma once
// The awards panel: a fixed list of goals judged from the play records alone
// (nothing of its own is stored), each shown earned or not every time the
// panel is shown. Its close button goes back to the panel it was opened from.
#include <array>
#include <string>
#include <vector>

#include "engine/Widgets.h"
#include "shared/Enums.h"
#include "status/GameStatus.h"
#include "ui/RecordsPanel.h"

namespace Orvel::MineSweeper {

class AchievementPanel : public RecordsPanel<AchievementPanel> {
 public:
  struct Achievement {
    std::string title;
    std::string detail;
    bool earned = false;
  };
  using Records = std::array<GameStatus::MapRecord, 3>;  // Easy, Normal, Hard

  // Every award in display order, judged from the three records.
  static std::vector<Achievement> Evaluate(const Records& records);
  static constexpr int Count = 8;

 protected:
  void OnCreate() override;

 private:
  struct Row {
    Engine::Handle<Engine::Image> background;
    Engine::Handle<Engine::Text> title, detail;
    Engine::Handle<Engine::GameObject> check, open;
  };
  void Fill() override;

  std::array<Row, Count> rows;
  Engine::Handle<Engine::Text> summary;
};

}  // namespace Orvel::MineSweeper
