/*
 * Connects the popup's two buttons to the game found above it in the hierarchy: one leaves for the
 * store page and ends at the title without a board, the other replays.
 */
#include "ui/RequestReviewControl.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {
void RequestReviewControl::OnCreate() {
  requestButton = Engine::FindComponent<Engine::Button>(&GetGameObject(), "RequestButton");
  if (Engine::Button* button = requestButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonRequest(); });
  closeButton = Engine::FindComponent<Engine::Button>(&GetGameObject(), "CloseButton");
  if (Engine::Button* button = closeButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonClose(); });
}

void RequestReviewControl::OnClickButtonRequest() {
  Engine::Application::OpenURL(Engine::Application::StorePageUrl());
  // The store page is already open here; only dropping the board and changing the state need a
  // game.
  PlayControl* game = GameOf(GetGameObject());
  if (!game) return;
  game->UnLoadMap();
  game->GoTo(GameState::Title);
}

void RequestReviewControl::OnClickButtonClose() {
  if (PlayControl* game = GameOf(GetGameObject())) game->Replay();
}

}  // namespace Orvel::MineSweeper
