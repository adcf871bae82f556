/*
 * Shows the play record of each board size on its own card. OnCreate finds the four value labels
 * of each card once, and Fill writes the current numbers into them, skipping labels that are gone.
 * Both walk boardSizes by the same index, which is what ties a row to its size.
 */
#include "ui/RankingPanel.h"

#include <fmt/format.h>

#include "engine/GameObject.h"
#include "status/GameStatus.h"
#include "ui/Format.h"
#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {
namespace {
void SetText(const Engine::Handle<Engine::Text>& label, std::string text) {
  if (Engine::Text* t = label.Get()) t->SetText(std::move(text));
}

// Must have an entry for every element of rows, since both loops index it up to rows.size().
constexpr MapSize boardSizes[] = {MapSize::Easy, MapSize::Normal, MapSize::Hard};
}  // namespace

// One win in three plays reads "33.33 %".
std::string RankingPanel::WinRateText(const GameStatus::MapRecord& record) {
  return fmt::format("{} %", TwoDecimals(record.WinRate()));
}

void RankingPanel::OnCreate() {
  Engine::GameObject* window = GetGameObject().FindChild("Window");
  for (size_t i = 0; i < rows.size(); ++i) {
    // The card is found by the size's text, so the scene's names have to match ToString.
    Engine::GameObject* card = window ? window->FindChild(ToString(boardSizes[i])) : nullptr;
    rows[i].best = Engine::FindComponent<Engine::Text>(card, "Best/Value");
    rows[i].plays = Engine::FindComponent<Engine::Text>(card, "Plays/Value");
    rows[i].wins = Engine::FindComponent<Engine::Text>(card, "Wins/Value");
    rows[i].rate = Engine::FindComponent<Engine::Text>(card, "Rate/Value");
  }
  BindCloseButton();
}

void RankingPanel::Fill() {
  PlayControl* game = GameOf(GetGameObject());
  const GameStatus* status = game ? game->PlayStatus() : nullptr;
  if (!status) return;
  for (size_t i = 0; i < rows.size(); ++i) {
    const GameStatus::MapRecord record = status->GetMapRecord(boardSizes[i]);
    SetText(rows[i].best, BestTimeText(record.bestPlayTime));
    SetText(rows[i].plays, fmt::format("{}", record.playCount));
    SetText(rows[i].wins, fmt::format("{}", record.playWin));
    SetText(rows[i].rate, WinRateText(record));
  }
}

}  // namespace Orvel::MineSweeper
