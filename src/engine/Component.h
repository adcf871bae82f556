#pragma once
// Behaviour attached to a GameObject. The engine calls, in this order:
//   OnCreate   once, when the object is first active in the hierarchy (inside
//              the activation call), directly followed by
//   OnEnable   each time it becomes active and enabled;
//   OnFirstFrame once, before its first OnUpdate (parents before children);
//   OnUpdate   every frame while active and enabled;
//   OnDisable  each time it stops being active and enabled;
//   OnApplicationPause(bool) / OnApplicationQuit  to every live component;
//   OnDestroy  when it is destroyed (end of frame, or at its scene's unload).
#include <string>
#include <string_view>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace Engine {

class GameObject;
class Transform;
class FieldReader;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& GetGameObject() const { return *owner_; }
  Transform& GetTransform() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return live_; }

  // Timed continuations. The first step runs inside this call.
  void StartRoutine(Routine routine) { StartRoutine({}, std::move(routine)); }
  void StartRoutine(std::string name, Routine routine);
  // Stops every routine of this component started under `name`. A routine that
  // stops itself finishes its current step.
  void StopRoutine(std::string_view name);
  void StopAllRoutines();

  // Reads the component's fields from a scene file (see Registry.h).
  virtual void ReadFields(FieldReader& /*fields*/) {}

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnFirstFrame() { skipFirstFrame_ = true; }
  virtual void OnUpdate() { skipUpdate_ = true; }
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class World;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;  // OnEnable ran and OnDisable has not
  bool started_ = false;
  bool destroying_ = false;
  // Set by the default hooks, so the frame loop skips components that never override them.
  bool skipUpdate_ = false;
  bool skipFirstFrame_ = false;
};

}  // namespace Engine
