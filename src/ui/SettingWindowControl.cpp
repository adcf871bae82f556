/*
 * Runs the settings window between the saved status and the running game. OnCreate finds the
 * widgets by name, each showing locks the board and loads the status into them, and closing either
 * resumes the old board or loads a new one. A picked size waits in selectedMapSize until the
 * window closes, whereas light and sound go to the game at once. A visit to the ranking or the
 * awards sets visitingRecords, so that the pick outlives the detour.
 */
#include "ui/SettingWindowControl.h"

#include <fmt/format.h>

#include <utility>

#include "engine/Application.h"
#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "framework/PlayTimer.h"
#include "status/GameStatus.h"
#include "ui/AchievementPanel.h"
#include "ui/Format.h"
#include "ui/PlayControl.h"
#include "ui/RankingPanel.h"
#include "ui/ResultWindowControl.h"

namespace Orvel::MineSweeper {
namespace {
// Delays handed to UnlockBoardAfter on closing: the board that stayed opens again soon, a newly
// loaded one is held about nine times as long.
constexpr float unlockAfterClose = 0.333f;
constexpr float unlockAfterNewBoard = 3.0f;

// A stored index outside the toggles is broken data: it switches nothing.
Engine::Toggle* ToggleAt(const std::vector<Engine::Handle<Engine::Toggle>>& toggles, int index) {
  if (index < 0 || index >= static_cast<int>(toggles.size())) return nullptr;
  return toggles[index].Get();
}
}  // namespace

std::string SettingWindowControl::TotalTimeText(float totalPlayTime) {
  // The negated comparison also catches NaN, which would pass a plain "<= 0" test.
  if (!(totalPlayTime > 0.0f)) return "0h0m0s";
  // Widened to double before scaling, so the multiplication adds no float rounding. 3725 seconds
  // become 3725000 milliseconds and read "1h2m5s".
  return HoursMinutesSecondsText(RoundMilliseconds(static_cast<double>(totalPlayTime) * 1000.0));
}

std::string SettingWindowControl::StatisticText(const GameStatus::MapRecord& record) {
  return fmt::format("Play games: {0}\nWin rate:  {1} % \nBest Time: {2} \nTotal Play Time: {3}", record.playCount,
                     TwoDecimals(record.WinRate()), BestTimeText(record.bestPlayTime),
                     TotalTimeText(record.totalPlayTime));
}

void SettingWindowControl::ReadFields(Engine::FieldReader& f) {
  // The help button is a scene reference, while the other buttons are found by name. OnCreate
  // connects it, so it has to be read before that.
  f.ComponentOn<Engine::Button>("helpButton", helpButton);
}

// The position in the list is the index that the status and the scene callbacks use, so the order
// of the toggles below the child matters. A missing child gives an empty list, for which ToggleAt
// returns null.
std::vector<Engine::Handle<Engine::Toggle>> SettingWindowControl::TogglesBelow(const char* childName) const {
  std::vector<Engine::Handle<Engine::Toggle>> out;
  if (Engine::GameObject* child = GetGameObject().FindChild(childName))
    for (Engine::Toggle* toggle : child->GetComponentsInChildren<Engine::Toggle>()) out.emplace_back(toggle);
  return out;
}

Engine::Handle<Engine::Button> SettingWindowControl::ButtonBelow(Engine::GameObject* parent,
                                                                 const char* childName) const {
  Engine::GameObject* child = parent ? parent->FindChild(childName) : nullptr;
  // A missing parent, child or button ends in an empty handle, so callers can pass on an unchecked
  // parent and just skip the subscription.
  return Engine::Handle<Engine::Button>(child ? child->GetComponentInChildren<Engine::Button>() : nullptr);
}

void SettingWindowControl::OnCreate() {
  Engine::GameObject& self = GetGameObject();
  mapSizeToggles = TogglesBelow("TileSelect");
  // Both groups start with everything off, whatever the scene has set, so that LoadSettingInfo can
  // switch on the stored entry alone.
  for (auto& toggle : mapSizeToggles)
    if (toggle) toggle->SetIsOn(false);
  lightLevelToggles = TogglesBelow("Brightness");
  for (auto& toggle : lightLevelToggles)
    if (toggle) toggle->SetIsOn(false);

  if (Engine::GameObject* child = self.FindChild("StatisticText"))
    statisticText = Engine::Handle<Engine::Text>(child->GetComponentInChildren<Engine::Text>());
  if (Engine::GameObject* child = self.FindChild("SoundToggle"))
    soundToggle = Engine::Handle<Engine::Toggle>(child->GetComponentInChildren<Engine::Toggle>());
  if (Engine::Toggle* toggle = soundToggle.Get())
    toggle->OnValueChanged().Subscribe([this](bool on) { OnValueChangedSound(on); });
  closeButton = ButtonBelow(&self, "ButtonClose");
  if (Engine::Button* button = closeButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonClose(); });

  // If this row is missing, the three buttons below it stay unconnected and the rest of the window
  // still works.
  Engine::GameObject* etcIcon = self.FindChild("EtcIcon");
  reviewButton = ButtonBelow(etcIcon, "ButtonReview");
  if (Engine::Button* button = reviewButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonReview(); });
  rankingButton = ButtonBelow(etcIcon, "ButtonRanking");
  if (Engine::Button* button = rankingButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonRanking(); });
  achievementButton = ButtonBelow(etcIcon, "ButtonAchievement");
  if (Engine::Button* button = achievementButton.Get())
    button->OnClick().Subscribe([this] { OnClickButtonAchievement(); });
  if (Engine::Button* button = helpButton.Get()) button->OnClick().Subscribe([this] { OnClickButtonHelp(); });
}

// Nothing is loaded into the widgets when there is no game or LockBoard returns false. The
// visiting flag is cleared before that test, so a kept pick counts for one showing only.
void SettingWindowControl::OnEnable() {
  // Back from the ranking or the awards, the size picked before the visit stands.
  const bool keepPick = std::exchange(visitingRecords, false);
  PlayControl* game = GameOf(GetGameObject());
  if (!game || !game->LockBoard()) return;
  LoadSettingInfo(keepPick);
}

void SettingWindowControl::LoadSettingInfo(bool keepPick) {
  GameStatus* status = StatusOf(GetGameObject());
  if (!status) return;
  if (!keepPick) selectedMapSize = static_cast<int>(status->CurrentMapSize());
  if (Engine::Toggle* toggle = ToggleAt(mapSizeToggles, selectedMapSize)) toggle->SetIsOn(true);
  if (Engine::Toggle* toggle = ToggleAt(lightLevelToggles, status->LightLevel())) toggle->SetIsOn(true);
  // A kept pick names its own record; otherwise NoMapType leaves it to the status which record is
  // meant.
  UpdateMapRecord(status->GetMapRecord(keepPick ? static_cast<MapSize>(selectedMapSize) : MapSize::NoMapType));
  if (Engine::Toggle* toggle = soundToggle.Get()) toggle->SetIsOn(status->SoundOnOff());
  // No store page to send the player to: no "Rate us" at all.
  if (status->ReviewRequested() || !Engine::Application::HasStorePage())
    if (Engine::Button* button = reviewButton.Get()) button->GetGameObject().SetActive(false);
  // Comes after the review button may have been hidden, because SpreadRow counts only the active
  // children.
  if (Engine::GameObject* row = GetGameObject().FindChild("EtcIcon")) SpreadRow(*row);
}

void SettingWindowControl::SpreadRow(Engine::GameObject& row) {
  const auto* rowRect = row.GetComponent<Engine::RectTransform>();
  std::vector<Engine::RectTransform*> shown;
  Engine::Transform& t = row.GetTransform();
  for (size_t i = 0; i < t.ChildCount(); ++i) {
    Engine::GameObject& child = t.GetChild(i).GetGameObject();
    // Inactive children get neither a share of the width nor a gap.
    if (auto* rect = child.GetComponent<Engine::RectTransform>(); rect && child.ActiveSelf()) shown.push_back(rect);
  }
  // The number of shown buttons is a divisor below, so an empty row has to stop here.
  if (!rowRect || shown.empty()) return;
  constexpr float gap = 16.0f;
  const float width = rowRect->SizeDelta().x;
  // A row 632 wide with three buttons gives (632 - 32) / 3 = 200 each, centred at -216, 0 and 216
  // from the middle of the row. With two buttons it is 308 each, at -162 and 162.
  const float each = (width - gap * float(shown.size() - 1)) / float(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    shown[i]->SetSizeDelta({each, shown[i]->SizeDelta().y});
    shown[i]->SetAnchoredPosition({-width / 2 + each / 2 + float(i) * (each + gap), shown[i]->AnchoredPosition().y});
  }
}

void SettingWindowControl::UpdateMapRecord(const GameStatus::MapRecord& mapRecord) {
  if (Engine::Text* text = statisticText.Get()) text->SetText(StatisticText(mapRecord));
}

// Changes the selection and the statistics shown, but not the size in the status; that comparison
// is left to closing.
void SettingWindowControl::OnValueChangedMapSize(int mapSize) {
  PlayEffect(GetGameObject(), FXName::Toggle);
  selectedMapSize = mapSize;
  if (GameStatus* status = StatusOf(GetGameObject()))
    UpdateMapRecord(status->GetMapRecord(static_cast<MapSize>(selectedMapSize)));
}

void SettingWindowControl::OnValueChangedLightLevel(int level) {
  PlayEffect(GetGameObject(), FXName::Toggle);
  if (PlayControl* game = GameOf(GetGameObject())) game->SetLightLevel(level);
}

void SettingWindowControl::OnValueChangedSound(bool tf) {
  PlayEffect(GetGameObject(), FXName::Toggle);
  // The toggle's own state goes to the game; the argument stands in only when no toggle was found.
  const bool on = soundToggle ? soundToggle->IsOn() : tf;
  PlayControl* game = GameOf(GetGameObject());
  if (!game) return;
  game->SetSoundOn(on);
  if (tf) game->PlayStageMusic();
}

void SettingWindowControl::OnClickButtonReview() {
  PlayEffect(GetGameObject(), FXName::Toggle);
  Engine::Application::OpenURL(Engine::Application::StorePageUrl());
  // LoadSettingInfo tests the same flag, so the button is gone the next time the window is shown.
  if (GameStatus* status = StatusOf(GetGameObject())) status->SetReviewRequested(true);
}

void SettingWindowControl::OnClickButtonRanking() {
  PlayEffect(GetGameObject(), FXName::Toggle);
  // Has to precede the change of state: the panel takes this origin when it is enabled and resets
  // it to Result, so a later call would miss this showing.
  RankingPanel::OpenFrom(GameState::Setting);
  visitingRecords = true;
  if (PlayControl* game = GameOf(GetGameObject())) game->GoTo(GameState::Ranking);
}

void SettingWindowControl::OnClickButtonAchievement() {
  PlayEffect(GetGameObject(), FXName::Toggle);
  AchievementPanel::OpenFrom(GameState::Setting);
  visitingRecords = true;
  if (PlayControl* game = GameOf(GetGameObject())) game->GoTo(GameState::Achievement);
}

// Leaves visitingRecords alone, so the next showing starts from the saved size and not from the
// pick.
void SettingWindowControl::OnClickButtonHelp() {
  PlayEffect(GetGameObject(), FXName::Button);
  if (PlayControl* game = GameOf(GetGameObject())) game->GoTo(GameState::Help);
}

void SettingWindowControl::OnClickButtonClose() {
  PlayEffect(GetGameObject(), FXName::Button);
  PlayControl* game = GameOf(GetGameObject());
  GameStatus* status = StatusOf(GetGameObject());
  // Without a game or a status the click is heard, but the window stays open.
  if (!game || !status) return;
  game->BackToPlay();
  Kivo::Core::PlayTimer* timer = game->PlayTimer();
  // A size that names no board cannot be loaded, so the board on the table goes on.
  const bool sameBoard = selectedMapSize == static_cast<int>(status->CurrentMapSize()) ||
                         !IsBoardSize(static_cast<MapSize>(selectedMapSize));
  // With size 1 saved, a pick of 1 resumes the timer, and a pick of 2 pauses it and loads a new
  // board, provided 2 is a board size.
  if (sameBoard) {
    game->ResumePlayTimer();
    game->UnlockBoardAfter(unlockAfterClose);
  } else {
    if (timer) timer->Pause();
    game->UnlockBoardAfter(unlockAfterNewBoard);
    game->LoadMap(static_cast<MapSize>(selectedMapSize));
  }
  // Reached on both paths, so a review request noted while the window was open is saved even when
  // the board stays.
  status->Save();
}

}  // namespace Orvel::MineSweeper
