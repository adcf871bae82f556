#pragma once
// The four-page guide on the help panel. The board takes no touches while it
// is shown; closing it goes back to the play with the timer running.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace Orvel::MineSweeper {

class HelpPlayer : public Engine::Component {
 public:
  // Starts the guide on its first page.
  void StartPlayer();

  int CurrentStep() const { return currentStep; }
  int StepCount() const { return static_cast<int>(steps.size()); }

 protected:
  void OnCreate() override;

 private:
  void OnClickButtonPre();
  void OnClickButtonNext();
  void OnClickButtonClose();
  void ClearStep();
  void ShowStep(int index, bool shown);
  static void SetShown(const Engine::Handle<Engine::Button>& button, bool shown);

  Engine::Handle<Engine::GameObject> guide;
  Engine::Handle<Engine::Button> nextButton;
  Engine::Handle<Engine::Button> preButton;
  Engine::Handle<Engine::Button> closeButton;
  std::vector<Engine::Handle<Engine::GameObject>> steps;
  int currentStep = 0;
};

}  // namespace Orvel::MineSweeper
