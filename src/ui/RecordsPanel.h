#pragma once
// Base of the panels opened from the result panel or the settings window
// (ranking, awards): each showing refills the content from the status, and
// the close button goes back to the panel it was opened from.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "shared/Enums.h"

namespace Orvel::MineSweeper {

template <class T>
class RecordsPanel : public Engine::Component {
 public:
  // Where the next showing closes back to; the result panel unless told
  // otherwise just before the panel is shown.
  static void OpenFrom(GameState state) { pendingOrigin = state; }
  GameState Origin() const { return origin; }

 protected:
  virtual void Fill() = 0;

  // Connects the direct child "CloseButton".
  void BindCloseButton();

  void OnEnable() override {
    origin = pendingOrigin;
    pendingOrigin = GameState::Result;
    Fill();
  }

 private:
  void OnClickButtonClose();

  static inline GameState pendingOrigin = GameState::Result;
  GameState origin = GameState::Result;
  Engine::Handle<Engine::Button> closeButton;
};

// Plays the button sound and returns to the panel of `origin`.
void CloseRecordsPanel(const Engine::GameObject& panel, GameState origin);

template <class T>
void RecordsPanel<T>::BindCloseButton() {
  closeButton = Engine::FindComponent<Engine::Button>(&GetGameObject(), "CloseButton");
  if (Engine::Button* button = closeButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonClose(); });
}

template <class T>
void RecordsPanel<T>::OnClickButtonClose() {
  CloseRecordsPanel(GetGameObject(), origin);
}

}  // namespace Orvel::MineSweeper
