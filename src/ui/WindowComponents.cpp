/*
 * Fills the caller's registry with one entry per class, keyed by a string that scene data must
 * match exactly. SoldierAnimControl takes another route, through a free function that is not given
 * the registry.
 */
#include "ui/WindowComponents.h"

#include <memory>

#include "engine/Animator.h"
#include "engine/Registry.h"
#include "ui/AchievementPanel.h"
#include "ui/HelpPlayer.h"
#include "ui/RankingPanel.h"
#include "ui/RequestReviewControl.h"
#include "ui/ResultWindowControl.h"
#include "ui/SceneEffects.h"
#include "ui/SettingWindowControl.h"

namespace Orvel::MineSweeper {

void RegisterWindowComponents(Engine::ComponentRegistry& registry) {
  // Besides the class, its two handlers are registered by string, so renaming either one in C++
  // leaves the name seen by data unchanged.
  registry.Register<SettingWindowControl>("SettingWindowControl")
      .Method("OnValueChangedMapSize", &SettingWindowControl::OnValueChangedMapSize)
      .Method("OnValueChangedLightLevel", &SettingWindowControl::OnValueChangedLightLevel);
  registry.Register<ResultWindowControl>("ResultWindowControl");
  registry.Register<RequestReviewControl>("RequestReviewControl");
  registry.Register<HelpPlayer>("HelpPlayer");
  registry.Register<RankingPanel>("RankingPanel");
  registry.Register<AchievementPanel>("AchievementPanel");
  registry.Register<blurScreen>("blurScreen");
  registry.Register<backMeshPos>("backMeshPos");
  registry.Register<TurnOBJ>("TurnOBJ");
  // The factory hands over a new, uniquely owned instance on each call.
  Engine::RegisterBehaviour("SoldierAnimControl", [] { return std::make_unique<SoldierAnimControl>(); });
}

}  // namespace Orvel::MineSweeper
