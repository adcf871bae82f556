#pragma once
// One of the two result windows ("ClearWindow", "FailWindow"). Both register
// themselves when first created and share the figures of the play just ended,
// so whichever is shown tells the same play.
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "shared/Enums.h"

namespace Orvel::MineSweeper {

class ResultWindowControl : public Engine::Component {
 public:
  // Figures of the last play shown.
  static inline MapSize mapSize = MapSize::Easy;
  static inline float playTime = 0.0f;
  static inline int disposalMines = 0;
  static inline int noMines = 0;
  // Every window in order of creation; a destroyed one is skipped.
  static inline std::vector<Engine::Handle<Engine::GameObject>> windows;

  // Takes the board's figures, then shows the window named `windowName` and
  // hides every other one.
  static void OpenResultWindow(const std::string& windowName, float playTime, bool newBestRecord);

 protected:
  void OnCreate() override;

 private:
  void UpdateWindowInfo(bool newBestRecord);
  void OnButtonClickReplay();
  void CallReviewRequest();

  Engine::Handle<Engine::Button> replayButton;
  Engine::Handle<Engine::Text> tileSizeText;
  Engine::Handle<Engine::Text> timeText;
  Engine::Handle<Engine::Text> bombDisposalText;
  Engine::Handle<Engine::GameObject> bestRecordEffect;
  Engine::Handle<Engine::GameObject> reviewRequest;
  std::map<MapSize, std::string> mapTypes;
};

}  // namespace Orvel::MineSweeper
