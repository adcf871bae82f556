/*
 * Gives a component its owner's transform, its enabled switch and its routines, which are handed
 * to the World.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Engine {

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before creation, or while the object is inactive, only the flag changes and no hook runs.
  if (!created_ || !owner_ || !owner_->GetScene() || !owner_->ActiveInHierarchy()) return;
  World::Get().MarkHierarchyAndPictureChanged();
  if (enabled && !live_) {
    // Set before the hook, so code inside OnEnable already sees IsActiveAndEnabled as true.
    live_ = true;
    OnEnable();
  } else if (!enabled && live_) {
    live_ = false;
    OnDisable();
  }
}

void Component::StartRoutine(std::string name, Routine routine) {
  World::Get().StartRoutine(*this, std::move(name), std::move(routine));
}

void Component::StopRoutine(std::string_view name) { World::Get().StopRoutines(*this, name, false); }

void Component::StopAllRoutines() { World::Get().StopRoutines(*this, {}, true); }

}  // namespace Engine
