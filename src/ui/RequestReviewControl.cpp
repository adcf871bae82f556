/*
 * Connects the two buttons of the review popup: one opens the store page and then leads to the
 * title, the other starts a replay.
 */
#include "ui/RequestReviewControl.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "game/GameManager.h"

namespace Orvel::MineSweeper {
void RequestReviewControl::OnCreate() {
  requestButton = Engine::FindComponent<Engine::Button>(&GetGameObject(), "RequestButton");
  if (Engine::Button* button = requestButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonRequest(); });
  closeButton = Engine::FindComponent<Engine::Button>(&GetGameObject(), "CloseButton");
  if (Engine::Button* button = closeButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonClose(); });
}

void RequestReviewControl::OnClickButtonRequest() {
  Engine::Application::OpenURL(Engine::Application::StorePageUrl());
  GameManager* gm = GameManager::Instance();
  // The store page is already open by now; without a game manager the board and the state stay as
  // they are.
  if (!gm) return;
  gm->UnLoadMap();
  gm->TransitionState(GameState::Title);
}

void RequestReviewControl::OnClickButtonClose() {
  if (GameManager* gm = GameManager::Instance()) gm->Replay();
}

}  // namespace Orvel::MineSweeper
