/*
 * Presents the end of a play in whichever result window is asked for by name. Windows register in
 * a static list when created, and OpenResultWindow copies the board's figures into static fields
 * before the chosen window writes them to its texts. The replay button then starts the next play,
 * or first raises the review popup.
 */
#include "ui/ResultWindowControl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "status/GameStatus.h"
#include "ui/Format.h"
#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {

void ResultWindowControl::OnCreate() {
  Engine::GameObject& self = GetGameObject();
  Engine::GameObject* window = self.FindChild("Window");
  replayButton = Engine::FindComponent<Engine::Button>(window, "ReplayButton");
  if (Engine::Button* button = replayButton.Get()) button->OnClick().Subscribe([this] { OnButtonClickReplay(); });
  tileSizeText = Engine::FindComponent<Engine::Text>(window, "TileSize");
  timeText = Engine::FindComponent<Engine::Text>(window, "Time");
  bombDisposalText = Engine::FindComponent<Engine::Text>(window, "BombDisposal");
  // Stays hidden until OpenResultWindow picks it by name.
  self.SetActive(false);
  bestRecordEffect = Engine::Handle<Engine::GameObject>(window ? window->FindChild("BestRecord") : nullptr);
  reviewRequest = Engine::Handle<Engine::GameObject>(self.FindChild("ReviewRequest"));
  // The list is static and outlives its windows, so handles of destroyed ones are dropped before
  // this one joins.
  std::erase_if(windows, [](const Engine::Handle<Engine::GameObject>& w) { return !w; });
  windows.emplace_back(&self);
  mapTypes = {{MapSize::Easy, "Easy"}, {MapSize::Normal, "Normal"}, {MapSize::Hard, "Hard"}};
}

void ResultWindowControl::OpenResultWindow(const std::string& windowName, float playTimeOfPlay, bool newBestRecord) {
  // The windows sit in one interface: any of them reaches its game.
  PlayControl* game = nullptr;
  // Asks one live window after the other until one yields a game.
  for (const auto& handle : windows)
    if (const Engine::GameObject* window = handle.Get(); window && !game) game = GameOf(*window);
  // With neither a board nor a status, the figures of the previous play stay.
  if (const std::optional<BoardCount> board = game ? game->BoardOnTable() : std::nullopt) {
    mapSize = board->size;
    disposalMines = board->disposalMines;
    noMines = board->mines;
  } else if (GameStatus* status = game ? game->PlayStatus() : nullptr) {
    // Only reached if the board went away first: show the size, not stale mines.
    mapSize = status->CurrentMapSize();
    disposalMines = 0;
    noMines = 0;
  }
  playTime = playTimeOfPlay;
  // A copy: showing a window may create components that register more windows.
  const std::vector<Engine::Handle<Engine::GameObject>> shown = windows;
  for (const auto& handle : shown) {
    Engine::GameObject* window = handle.Get();
    if (!window) continue;
    // The match is exact: a name that no window bears hides them all.
    if (window->Name() != windowName) {
      window->SetActive(false);
      continue;
    }
    window->SetActive(true);
    if (ResultWindowControl* control = window->GetComponent<ResultWindowControl>())
      control->UpdateWindowInfo(newBestRecord);
  }
}

void ResultWindowControl::UpdateWindowInfo(bool newBestRecord) {
  if (Engine::Text* text = tileSizeText.Get()) {
    // Looked up with find, so a size without an entry leaves the label empty and adds nothing to
    // the map.
    const auto it = mapTypes.find(mapSize);
    text->SetText(it == mapTypes.end() ? std::string() : it->second);
  }
  if (Engine::Text* text = timeText.Get()) text->SetText(TimeText(playTime));
  if (Engine::Text* text = bombDisposalText.Get()) text->SetText(fmt::format("{} / {}", disposalMines, noMines));
  if (Engine::GameObject* mark = bestRecordEffect.Get()) mark->SetActive(newBestRecord);
  // A popup left open after an earlier play must not cover the new figures.
  if (Engine::GameObject* popup = reviewRequest.Get()) popup->SetActive(false);
}

void ResultWindowControl::OnButtonClickReplay() {
  PlayEffect(GetGameObject(), FXName::Button);
  PlayControl* game = GameOf(GetGameObject());
  if (!game) return;
  const GameStatus* status = game->PlayStatus();
  // The popup replaces the replay only when all of this holds: there is a store page, this is the
  // clear window, no review was requested before and the board was Normal. After a failed play the
  // replay starts at once.
  const bool askForReview = Engine::Application::HasStorePage() && GetGameObject().Name() == "ClearWindow" && status &&
                            !status->ReviewRequested() && mapSize == MapSize::Normal;
  if (askForReview) {
    CallReviewRequest();
    return;
  }
  game->Replay();
}

void ResultWindowControl::CallReviewRequest() {
  // Noted when the popup is shown, not when it is answered, so a player who declines is not asked
  // again.
  if (GameStatus* status = StatusOf(GetGameObject())) status->SetReviewRequested(true);
  if (Engine::GameObject* popup = reviewRequest.Get()) popup->SetActive(true);
}

}  // namespace Orvel::MineSweeper
