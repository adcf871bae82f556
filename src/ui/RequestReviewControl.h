#pragma once
// The review popup of the clear window: rate the game on its store page (and
// go back to the title), or play on.
#include "engine/Component.h"
#include "engine/Widgets.h"

namespace Orvel::MineSweeper {

class RequestReviewControl : public Engine::Component {
 protected:
  void OnCreate() override;

 private:
  void OnClickButtonRequest();
  void OnClickButtonClose();

  Engine::Handle<Engine::Button> requestButton;
  Engine::Handle<Engine::Button> closeButton;
};

}  // namespace Orvel::MineSweeper
