/*
 * Copies the panel's visibility to the direct children on each update, counting a missing panel as
 * hidden; its own object stays untouched, so the updates go on while the children are off.
 */
#include "ui/ShowWithPanel.h"

#include "engine/FieldReader.h"

namespace Orvel::MineSweeper {

void ShowWithPanel::ReadFields(Engine::FieldReader& f) { f.Object("panel", panel); }

void ShowWithPanel::OnUpdate() {
  const bool shown = panel && panel->ActiveInHierarchy();
  Engine::Transform& t = GetTransform();
  for (size_t i = 0; i < t.ChildCount(); ++i) {
    Engine::GameObject& child = t.GetChild(i).GetGameObject();
    if (child.ActiveSelf() != shown) child.SetActive(shown);
  }
}

}  // namespace Orvel::MineSweeper
