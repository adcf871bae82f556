/*
 * Judges a fixed set of goals from the three play records and paints one row for each. OnCreate
 * looks up the widgets once and keeps handles to them; Fill fetches the records from the running
 * game, passes them through Evaluate and updates the widgets it can still reach. Evaluate touches
 * no widget, so the goals can be judged without a panel. Goals and rows are paired by index, so
 * the order in Evaluate, Count and the scene's row names have to agree.
 */
#include "ui/AchievementPanel.h"

#include <fmt/format.h>

#include "engine/GameObject.h"
#include "status/GameStatus.h"
#include "ui/PlayControl.h"

namespace Orvel::MineSweeper {
namespace {
// Takes the bytes as red, green, blue, alpha from the top down and scales them to 0..1: the alpha
// byte b3 is 179, about 0.70.
glm::vec4 Hex(unsigned rgba) {
  return glm::vec4((rgba >> 24) & 0xff, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff, rgba & 0xff) / 255.0f;
}

// A negative time means no win yet and would pass the upper test alone, hence the lower one. The
// limit is strict: exactly 60 seconds does not earn a 60-second goal.
bool HasBestUnder(const GameStatus::MapRecord& record, float seconds) {
  return record.bestPlayTime >= 0.0f && record.bestPlayTime < seconds;
}
}  // namespace

std::vector<AchievementPanel::Achievement> AchievementPanel::Evaluate(const Records& records) {
  const auto& [easy, normal, hard] = records;
  // Wider than the 32-bit counts, so neither the sums nor the doubled wins below can overflow.
  long long plays = 0, wins = 0;
  for (const auto& record : records) {
    plays += record.playCount;
    wins += record.playWin;
  }
  // The win rate is compared in whole numbers: 5 wins in 10 plays give 10 >= 10 and earn it, 5 in
  // 11 give 10 < 11 and do not. As nothing is remembered, later losses can take this goal away
  // again.
  return {
      {"First win on Easy", "Clear an Easy board.", easy.playWin >= 1},
      {"First win on Normal", "Clear a Normal board.", normal.playWin >= 1},
      {"First win on Hard", "Clear a Hard board.", hard.playWin >= 1},
      {"Ten wins", "Clear 10 boards of any size.", wins >= 10},
      {"Easy under 1 minute", "Clear Easy in less than 60 seconds.", HasBestUnder(easy, 60.0f)},
      {"Normal under 3 minutes", "Clear Normal in less than 3 minutes.", HasBestUnder(normal, 180.0f)},
      {"Hard under 5 minutes", "Clear Hard in less than 5 minutes.", HasBestUnder(hard, 300.0f)},
      {"Win rate 50 %+ after 10 plays", "Play 10 games and win half of them.", plays >= 10 && wins * 2 >= plays},
  };
}

void AchievementPanel::OnCreate() {
  Engine::GameObject* list = GetGameObject().FindChild("Window/List");
  for (int i = 0; i < Count; ++i) {
    Engine::GameObject* row = list ? list->FindChild(fmt::format("Row{}", i)) : nullptr;
    rows[i].background = Engine::FindComponent<Engine::Image>(row, "");
    rows[i].title = Engine::FindComponent<Engine::Text>(row, "Title");
    rows[i].detail = Engine::FindComponent<Engine::Text>(row, "Detail");
    rows[i].check = Engine::Handle<Engine::GameObject>(row ? row->FindChild("Check") : nullptr);
    rows[i].open = Engine::Handle<Engine::GameObject>(row ? row->FindChild("Open") : nullptr);
  }
  summary = Engine::FindComponent<Engine::Text>(&GetGameObject(), "Window/Summary");
  BindCloseButton();
}

void AchievementPanel::Fill() {
  PlayControl* game = GameOf(GetGameObject());
  const GameStatus* status = game ? game->PlayStatus() : nullptr;
  // Without a game or its status the rows keep what they last showed.
  if (!status) return;
  const Records records = {status->GetMapRecord(MapSize::Easy), status->GetMapRecord(MapSize::Normal),
                           status->GetMapRecord(MapSize::Hard)};
  const std::vector<Achievement> achievements = Evaluate(records);
  int earned = 0;
  for (size_t i = 0; i < achievements.size() && i < rows.size(); ++i) {
    const Achievement& a = achievements[i];
    const Row& row = rows[i];
    // Counted before any widget is tested, so the summary stays right even when a row is missing
    // from the scene.
    earned += a.earned ? 1 : 0;
    if (Engine::Text* t = row.title.Get()) {
      t->SetText(a.title);
      t->SetColor(a.earned ? Hex(0x263238ff) : Hex(0x546e7aff));
    }
    if (Engine::Text* t = row.detail.Get()) {
      t->SetText(a.detail);
      t->SetColor(Hex(0x546e7aff));
    }
    if (Engine::Image* image = row.background.Get()) image->SetColor(a.earned ? Hex(0xfff3e0ff) : Hex(0xeceff1b3));
    if (Engine::GameObject* mark = row.check.Get()) mark->SetActive(a.earned);
    if (Engine::GameObject* mark = row.open.Get()) mark->SetActive(!a.earned);
  }
  if (Engine::Text* t = summary.Get()) t->SetText(fmt::format("{} / {} earned", earned, achievements.size()));
}

}  // namespace Orvel::MineSweeper
