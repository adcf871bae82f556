#pragma once
// Animators: named states that play procedural clips on their object, with
// trigger-driven transitions and per-state behaviours.
//   {"type": "Animator", "defaultState": "Idle", "states": [
//      {"name": "Idle", "clip": "FigureIdle", "loop": true,
//       "behaviours": ["SoldierAnimControl"], "transitions": {"Extra": "Extra"}},
//      {"name": "Extra", "clip": "FigureCheer", "length": 1.2, "next": "Idle"}]}
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace Engine {

class Animator;
class Transform;

// Code that runs while an animator is in the state that carries it.
class AnimatorStateBehaviour {
 public:
  virtual ~AnimatorStateBehaviour() = default;
  virtual void OnStateEnter(Animator& /*animator*/) {}
  virtual void OnStateUpdate(Animator& /*animator*/) {}
};

// A clip poses its object at time t (seconds into the state) from its rest pose.
struct RestPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};
using ProceduralClip = std::function<void(Transform& target, const RestPose& rest, float t)>;

void RegisterClip(const std::string& name, ProceduralClip clip);
const ProceduralClip* FindClip(const std::string& name);
using BehaviourFactory = std::function<std::unique_ptr<AnimatorStateBehaviour>()>;
void RegisterBehaviour(const std::string& name, BehaviourFactory factory);

class Animator : public Component {
 public:
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name) { triggers_.erase(name); }
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }
  const std::string& CurrentState() const;
  float StateTime() const { return static_cast<float>(stateTime_); }
  int TriggerCount(const std::string& name) const;  // times this trigger was set since creation
  void ReadFields(FieldReader& f) override;

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  struct State {
    std::string name;
    std::string clip;
    float length = 1.0f;
    bool loop = false;
    std::string next;
    std::map<std::string, std::string> transitions;  // trigger -> state
    std::vector<std::unique_ptr<AnimatorStateBehaviour>> behaviours;
  };
  void Enter(size_t state);
  int FindState(const std::string& name) const;

  std::vector<State> states_;
  std::string defaultState_;
  size_t current_ = 0;
  double stateTime_ = 0.0;  // double: float sums of frame steps fall short of a state's length
  bool entered_ = false;
  std::set<std::string> triggers_;
  std::map<std::string, int> triggerCounts_;
  RestPose rest_;
};

}  // namespace Engine
