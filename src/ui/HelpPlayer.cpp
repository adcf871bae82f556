/*
 * Pages through the help guide, keeping one page visible at a time. OnCreate finds the buttons and
 * pages and hides every page; StartPlayer locks the board and opens the first one. The two arrow
 * handlers then move currentStep and hide themselves at either end, and the close handler releases
 * the lock and returns to the play.
 */
#include "ui/HelpPlayer.h"

#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {
void HelpPlayer::OnCreate() {
  guide = Engine::Handle<Engine::GameObject>(GetGameObject().FindChild("Guide"));
  preButton = Engine::FindComponent<Engine::Button>(guide.Get(), "PreButton");
  if (Engine::Button* button = preButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonPre(); });
  nextButton = Engine::FindComponent<Engine::Button>(guide.Get(), "NextButton");
  if (Engine::Button* button = nextButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonNext(); });
  closeButton = Engine::FindComponent<Engine::Button>(&GetGameObject(), "CloseButton");
  if (Engine::Button* button = closeButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonClose(); });

  Engine::GameObject* background = guide ? guide->FindChild("Background") : nullptr;
  steps.clear();
  // The order of names is the page order. A page missing from the scene still gets an empty
  // handle, so the count and the indexes of the others do not shift.
  for (const char* name : {"step1", "step2", "step3", "step4"})
    steps.emplace_back(background ? background->FindChild(name) : nullptr);
  ClearStep();
}

void HelpPlayer::StartPlayer() {
  if (PlayControl* game = GameOf(GetGameObject())) game->LockBoard();
  // The guide may have been closed on any page, so all are hidden before the first is shown.
  ClearStep();
  currentStep = 0;
  ShowStep(currentStep, true);
  SetShown(preButton, false);
  SetShown(nextButton, true);
}

void HelpPlayer::OnClickButtonNext() {
  PlayEffect(GetGameObject(), FXName::Toggle);
  // The button is hidden on the last page; the guard keeps the index in range anyway.
  if (currentStep + 1 >= StepCount()) return;
  // The old page is hidden while currentStep still points at it. Going on from index 2 of four
  // pages gives 3, the last, and hides the button.
  ShowStep(currentStep, false);
  ++currentStep;
  ShowStep(currentStep, true);
  SetShown(preButton, true);
  if (currentStep == StepCount() - 1) SetShown(nextButton, false);
}

void HelpPlayer::OnClickButtonPre() {
  PlayEffect(GetGameObject(), FXName::Toggle);
  if (currentStep <= 0) return;
  ShowStep(currentStep, false);
  --currentStep;
  ShowStep(currentStep, true);
  SetShown(nextButton, true);
  if (currentStep == 0) SetShown(preButton, false);
}

void HelpPlayer::OnClickButtonClose() {
  PlayEffect(GetGameObject(), FXName::Button);
  PlayControl* game = GameOf(GetGameObject());
  if (!game) return;
  game->UnlockBoard();
  game->ResumePlayTimer();
  // GoTo with the Play state would make the game load a new board; this keeps the one on the
  // table.
  game->BackToPlay();
}

void HelpPlayer::ClearStep() {
  for (int i = 0; i < StepCount(); ++i) ShowStep(i, false);
}

void HelpPlayer::ShowStep(int index, bool shown) {
  if (index < 0 || index >= StepCount()) return;
  if (Engine::GameObject* step = steps[index].Get()) step->SetActive(shown);
}

void HelpPlayer::SetShown(const Engine::Handle<Engine::Button>& button, bool shown) {
  if (Engine::Button* b = button.Get()) b->GetGameObject().SetActive(shown);
}

}  // namespace Orvel::MineSweeper
