#include "ui/ResultWindowControl.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "audio/AudioManager.h"
#include "board/MapManager.h"
#include "game/GameManager.h"
#include "ui/Format.h"

namespace Orvel::MineSweeper {
namespace {
template <class T>
Engine::Handle<T> ComponentAt(Engine::GameObject* parent, const char* name) {
  Engine::GameObject* child = parent ? parent->FindChild(name) : nullptr;
  return Engine::Handle<T>(child ? child->GetComponent<T>() : nullptr);
}

void PlayFx(const FXName& fx) {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayFX(fx);
}
}  // namespace

long long ResultWindowControl::TruncateMilliseconds(double milliseconds) {
  // Far beyond any play time, still inside long long.
  constexpr double limit = 9.0e18;
  if (std::isnan(milliseconds)) return 0;
  return static_cast<long long>(std::clamp(milliseconds, -limit, limit));
}

std::string ResultWindowControl::ClockText(long long milliseconds) {
  const long long minutes = milliseconds / 60000 % 60;
  const long long seconds = milliseconds / 1000 % 60;
  const long long hundredths = milliseconds % 1000 / 10;
  return fmt::format("{}:{}:{}", TwoDigits(minutes), TwoDigits(seconds), TwoDigits(hundredths));
}

std::string ResultWindowControl::PlayTimeText(float seconds) {
  const double milliseconds = static_cast<double>(seconds) * 1000.0;
  return ClockText(TruncateMilliseconds(milliseconds + (milliseconds < 0.0 ? -0.5 : 0.5)));
}

void ResultWindowControl::OnCreate() {
  Engine::GameObject& self = GetGameObject();
  Engine::GameObject* window = self.FindChild("Window");
  replayButton = ComponentAt<Engine::Button>(window, "ReplayButton");
  if (Engine::Button* button = replayButton.Get()) button->OnClick().Subscribe([this] { OnButtonClickReplay(); });
  tileSizeText = ComponentAt<Engine::Text>(window, "TileSize");
  timeText = ComponentAt<Engine::Text>(window, "Time");
  bombDisposalText = ComponentAt<Engine::Text>(window, "BombDisposal");
  self.SetActive(false);
  bestRecordEffect = Engine::Handle<Engine::GameObject>(window ? window->FindChild("BestRecord") : nullptr);
  reviewRequest = Engine::Handle<Engine::GameObject>(self.FindChild("ReviewRequest"));
  std::erase_if(windows, [](const Engine::Handle<Engine::GameObject>& w) { return !w; });
  windows.emplace_back(&self);
  mapTypes = {{MapSize::Easy, "Easy"}, {MapSize::Normal, "Normal"}, {MapSize::Hard, "Hard"}};
}

void ResultWindowControl::OpenResultWindow(const std::string& windowName, float playTimeOfPlay, bool newBestRecord) {
  if (MapManager* map = MapManager::Instance()) {
    mapSize = map->MapSize();
    disposalMines = map->DisposalMines();
    noMines = map->NoMines();
  } else if (GameManager* gm = GameManager::Instance(); gm && gm->GameStatus()) {
    // Only reached if the board went away first: show the size, not stale mines.
    mapSize = gm->GameStatus()->CurrentMapSize();
    disposalMines = 0;
    noMines = 0;
  }
  playTime = playTimeOfPlay;
  // A copy: showing a window may create components that register more windows.
  const std::vector<Engine::Handle<Engine::GameObject>> shown = windows;
  for (const auto& handle : shown) {
    Engine::GameObject* window = handle.Get();
    if (!window) continue;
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
    const auto it = mapTypes.find(mapSize);
    text->SetText(it == mapTypes.end() ? std::string() : it->second);
  }
  if (Engine::Text* text = timeText.Get()) text->SetText(PlayTimeText(playTime));
  if (Engine::Text* text = bombDisposalText.Get()) text->SetText(fmt::format("{} / {}", disposalMines, noMines));
  if (Engine::GameObject* mark = bestRecordEffect.Get()) mark->SetActive(newBestRecord);
  if (Engine::GameObject* popup = reviewRequest.Get()) popup->SetActive(false);
}

void ResultWindowControl::OnButtonClickReplay() {
  PlayFx(FXName::Button);
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  const bool askForReview = GetGameObject().Name() == "ClearWindow" && gm->GameStatus() &&
                            !gm->GameStatus()->ReviewRequested() && mapSize == MapSize::Normal;
  if (askForReview) {
    CallReviewRequest();
    return;
  }
  gm->Replay();
}

void ResultWindowControl::CallReviewRequest() {
  if (GameManager* gm = GameManager::Instance(); gm && gm->GameStatus()) gm->GameStatus()->SetReviewRequested(true);
  if (Engine::GameObject* popup = reviewRequest.Get()) popup->SetActive(true);
}

}  // namespace Orvel::MineSweeper
