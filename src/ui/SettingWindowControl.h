#pragma once
// The settings window: the size of the next board, the light, the sound, the
// statistics of the chosen size and the ways to the store page, ranking,
// awards and the guide. Closing goes back to the play: the same board when
// the size stayed, a new board otherwise.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Widgets.h"
#include "status/GameStatus.h"

namespace Orvel::MineSweeper {

class SettingWindowControl : public Engine::Component {
 public:
  // Connected in the scene: a size toggle or a light toggle switched on, with its index.
  void OnValueChangedMapSize(int mapSize);
  void OnValueChangedLightLevel(int level);
  void OnValueChangedSound(bool tf);

  int SelectedMapSize() const { return selectedMapSize; }

  // The four statistics lines of one record.
  static std::string StatisticText(const GameStatus::MapRecord& record);
  // "{0}h{1}m{2}s" of the hours within the day, minutes and seconds; "0h0m0s" for none.
  static std::string TotalTimeText(float totalPlayTime);

  void ReadFields(Engine::FieldReader& f) override;

 protected:
  void OnCreate() override;
  void OnEnable() override;

 private:
  // With `keepPick`, the size picked in the window stays instead of the saved one.
  void LoadSettingInfo(bool keepPick);
  // Shares the row's width among its shown buttons (the review button may be hidden).
  static void SpreadRow(Engine::GameObject& row);
  void UpdateMapRecord(const GameStatus::MapRecord& mapRecord);
  void OnClickButtonReview();
  void OnClickButtonRanking();
  void OnClickButtonAchievement();
  void OnClickButtonHelp();
  void OnClickButtonClose();
  std::vector<Engine::Handle<Engine::Toggle>> TogglesBelow(const char* childName) const;
  Engine::Handle<Engine::Button> ButtonBelow(Engine::GameObject* parent, const char* childName) const;

  std::vector<Engine::Handle<Engine::Toggle>> mapSizeToggles;
  std::vector<Engine::Handle<Engine::Toggle>> lightLevelToggles;
  Engine::Handle<Engine::Text> statisticText;
  Engine::Handle<Engine::Toggle> soundToggle;
  Engine::Handle<Engine::Button> closeButton;
  int selectedMapSize = 0;
  // Left for the ranking or the awards, which close back to this window.
  bool visitingRecords = false;
  Engine::Handle<Engine::Button> reviewButton;
  Engine::Handle<Engine::Button> rankingButton;
  Engine::Handle<Engine::Button> achievementButton;
  Engine::Handle<Engine::Button> helpButton;
};

}  // namespace Orvel::MineSweeper
