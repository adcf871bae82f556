/*
 * Runs a small state machine that poses its own object from code. ReadFields loads the states and
 * checks the names they refer to, and OnCreate records the rest pose. Each OnUpdate enters the
 * start state if none was entered yet, takes at most one triggered transition, adds the frame
 * time, follows a timed `next`, and then runs the clip and behaviours of the state it ended in.
 * Clips and behaviour factories sit in two tables shared by all animators, so a name must be
 * registered before a state that uses it is read.
 */
#include "engine/Animator.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/FieldReader.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace Engine {
namespace {
std::map<std::string, ProceduralClip>& Clips() {
  // Built on first use, so RegisterClip works at any point of startup and finds the built-in clips
  // already there to replace.
  static std::map<std::string, ProceduralClip> clips = [] {
    std::map<std::string, ProceduralClip> c;
    c["None"] = [](Transform&, const RestPose&, float) {};
    // A decaying shake of the camera rig: about half a second.
    c["CameraShake"] = [](Transform& t, const RestPose& rest, float time) {
      // Squaring the decay makes the shake fade fast: at 0.3 s decay is 0.5 and the amplitude 0.35
      // * 0.25 = 0.0875. From 0.6 s on it is 0 and the object rests.
      const float decay = std::max(0.0f, 1.0f - time / 0.6f);
      const float a = 0.35f * decay * decay;
      const glm::vec3 offset{a * std::sin(time * 71.0f), a * std::sin(time * 53.0f + 1.3f),
                             a * 0.5f * std::sin(time * 61.0f + 2.1f)};
      t.SetLocalPosition(rest.position + offset);
    };
    // The flag figure breathes and sways.
    c["FigureIdle"] = [](Transform& t, const RestPose& rest, float time) {
      t.SetLocalPosition(rest.position + glm::vec3(0.0f, 0.03f * std::sin(time * 3.0f), 0.0f));
      t.SetLocalRotation(rest.rotation * glm::angleAxis(0.12f * std::sin(time * 1.7f), glm::vec3(0, 1, 0)));
    };
    // A little hop with a flag wave.
    c["FigureCheer"] = [](Transform& t, const RestPose& rest, float time) {
      // The negative half of the sine is cut to 0, so the figure stands on the ground between hops
      // and rises by 0.25 at most.
      const float hop = std::max(0.0f, std::sin(time * 5.2f)) * 0.25f;
      t.SetLocalPosition(rest.position + glm::vec3(0.0f, hop, 0.0f));
      t.SetLocalRotation(rest.rotation * glm::angleAxis(0.5f * std::sin(time * 9.0f), glm::vec3(0, 0, 1)));
    };
    // Grows and fades out: the explosion.
    c["Burst"] = [](Transform& t, const RestPose& rest, float time) {
      // The wobble dies out after a second, so the grown explosion stands still.
      const float wobble = 0.05f * std::sin(time * 30.0f) * std::max(0.0f, 1.0f - time);
      // Starts at 0.3 of the rest scale and reaches 1.2 after 0.25 s, wobble aside; halfway, at
      // 0.125 s, it is 0.75.
      const float s = 0.3f + std::min(1.0f, time / 0.25f) * 0.9f + wobble;
      t.SetLocalScale(rest.scale * s);
    };
    return c;
  }();
  return clips;
}
// ReadFields refuses a state with a key not listed here, so a new state field must be added in
// both places.
const std::vector<std::string> kStateKeys = {"name", "clip", "length", "loop", "next", "transitions", "behaviours"};

std::map<std::string, BehaviourFactory>& Behaviours() {
  static std::map<std::string, BehaviourFactory> b;
  return b;
}
}  // namespace

void RegisterClip(const std::string& name, ProceduralClip clip) { Clips()[name] = std::move(clip); }

const ProceduralClip* FindClip(const std::string& name) {
  auto it = Clips().find(name);
  // Map entries do not move when others are added, so the pointer outlives later registrations.
  return it == Clips().end() ? nullptr : &it->second;
}

void RegisterBehaviour(const std::string& name, BehaviourFactory factory) { Behaviours()[name] = std::move(factory); }

// Setting a trigger twice before it is used leaves one pending, but the count rises by two.
// ResetTrigger does not lower the count.
void Animator::SetTrigger(const std::string& name) {
  triggers_.insert(name);
  ++triggerCounts_[name];
}

int Animator::TriggerCount(const std::string& name) const {
  auto it = triggerCounts_.find(name);
  return it == triggerCounts_.end() ? 0 : it->second;
}

const std::string& Animator::CurrentState() const {
  // The result is a reference, so the empty name needs storage that outlives the call.
  static const std::string none;
  return states_.empty() ? none : states_[current_].name;
}

// The first match wins when two states share a name; -1 means there is none.
int Animator::FindState(const std::string& name) const {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animator::OnCreate() {
  Transform& t = GetTransform();
  // Clips offset from this stored pose and not from the current one, so their motion does not add
  // up from frame to frame.
  rest_ = {t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
}

void Animator::Enter(size_t state) {
  current_ = state;
  stateTime_ = 0.0;
  entered_ = true;
  Transform& t = GetTransform();
  // A clip may drive only part of the pose, as Burst does with scale; without the reset, the rest
  // would keep what the last clip left.
  t.SetLocalPosition(rest_.position);
  t.SetLocalRotation(rest_.rotation);
  t.SetLocalScale(rest_.scale);
  // OnStateEnter may destroy this animator; the handle ends the loop before it touches the
  // behaviour list again.
  Handle<Component> self(this);
  for (auto& b : states_[state].behaviours) {
    b->OnStateEnter(*this);
    if (!self) return;
  }
}

void Animator::OnUpdate() {
  if (states_.empty()) return;
  // The start state is entered here and not at load, so its behaviours get their OnStateEnter like
  // those of any other state.
  if (!entered_) Enter(current_);
  State* s = &states_[current_];
  for (auto& [trigger, target] : s->transitions) {
    // A trigger this state does not listen to stays pending, and can fire later in a state that
    // does.
    if (!triggers_.count(trigger)) continue;
    triggers_.erase(trigger);
    const int next = FindState(target);
    if (next >= 0) {
      Enter(static_cast<size_t>(next));
      s = &states_[current_];
    }
    // One transition a frame. If several triggers are set, the first by name wins, as the map is
    // sorted, and the others stay pending.
    break;
  }
  stateTime_ += World::Get().DeltaTime();
  constexpr double kEndSlack = 1e-6;  // a state of n frame steps ends on the n-th frame
  // Time past the end is dropped: with length 1.2 and steps of 0.5, the state ends at 1.5 and the
  // next one starts at 0, not 0.3. Without a `next` the state simply goes on.
  if (!s->loop && stateTime_ + kEndSlack >= s->length && !s->next.empty()) {
    const int next = FindState(s->next);
    if (next >= 0) {
      Enter(static_cast<size_t>(next));
      s = &states_[current_];
    }
  }
  // The time is not wrapped for a looping state; `loop` only blocks the move to `next`, so a clip
  // has to repeat by itself, as the sines do.
  if (const ProceduralClip* clip = FindClip(s->clip)) (*clip)(GetTransform(), rest_, StateTime());
  for (auto& b : s->behaviours) b->OnStateUpdate(*this);
  // A timed state, or behaviours that count its time, need frames even when nothing moves.
  if ((!s->loop && !s->next.empty()) || !s->behaviours.empty()) World::Get().RequestNextFrame();
}

// Works in two passes: first each state is checked and stored, then the state names are resolved,
// so that a state can refer to one listed after it.
void Animator::ReadFields(FieldReader& f) {
  f.String("defaultState", defaultState_);
  const auto* states = f.Raw("states");
  if (!states) return;
  if (!states->is_array()) return f.Fail("states", "expected a list of states");
  for (size_t i = 0; i < states->size(); ++i) {
    const auto& sj = (*states)[i];
    const std::string where = fmt::format("states[{}]", i);
    if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string())
      return f.Fail(where, "expected {\"name\": ..., \"clip\": ...}");
    for (auto it = sj.begin(); it != sj.end(); ++it)
      if (std::find(kStateKeys.begin(), kStateKeys.end(), it.key()) == kStateKeys.end())
        return f.Fail(where, fmt::format("unknown key '{}'", it.key()));
    // value() throws on a wrong type, so check each type first.
    if (sj.contains("clip") && !sj["clip"].is_string()) return f.Fail(where + ".clip", "expected a clip name");
    if (sj.contains("length") && !sj["length"].is_number()) return f.Fail(where + ".length", "expected seconds");
    if (sj.contains("loop") && !sj["loop"].is_boolean()) return f.Fail(where + ".loop", "expected true or false");
    if (sj.contains("next") && !sj["next"].is_string()) return f.Fail(where + ".next", "expected a state name");
    State s;
    s.name = sj["name"].get<std::string>();
    s.clip = sj.value("clip", std::string("None"));
    if (!FindClip(s.clip)) return f.Fail(where + ".clip", fmt::format("unknown clip '{}'", s.clip));
    // Only the name is required: a bare state plays the empty clip "None" and does not loop, and
    // its length of 1 second matters only with a `next`.
    s.length = sj.value("length", 1.0f);
    s.loop = sj.value("loop", false);
    s.next = sj.value("next", std::string());
    if (sj.contains("transitions")) {
      if (!sj["transitions"].is_object()) return f.Fail(where + ".transitions", "expected {\"Trigger\": \"State\"}");
      for (auto it = sj["transitions"].begin(); it != sj["transitions"].end(); ++it) {
        if (!it->is_string()) return f.Fail(where + ".transitions", "expected state names");
        s.transitions[it.key()] = it->get<std::string>();
      }
    }
    if (sj.contains("behaviours")) {
      if (!sj["behaviours"].is_array()) return f.Fail(where + ".behaviours", "expected a list of behaviour names");
      for (const auto& b : sj["behaviours"]) {
        if (!b.is_string()) return f.Fail(where + ".behaviours", "expected behaviour names");
        auto it = Behaviours().find(b.get<std::string>());
        if (it == Behaviours().end())
          return f.Fail(where + ".behaviours", fmt::format("unknown behaviour '{}'", b.get<std::string>()));
        // The factory runs once for each listing, so two states naming the same behaviour each own
        // their object.
        s.behaviours.push_back(it->second());
      }
    }
    states_.push_back(std::move(s));
  }
  // A misspelt state name would leave the animator stuck without a word.
  for (size_t i = 0; i < states_.size(); ++i) {
    const State& s = states_[i];
    if (!s.next.empty() && FindState(s.next) < 0)
      return f.Fail(fmt::format("states[{}].next", i), fmt::format("no state named '{}'", s.next));
    for (const auto& [trigger, target] : s.transitions)
      if (FindState(target) < 0)
        return f.Fail(fmt::format("states[{}].transitions.{}", i, trigger), fmt::format("no state named '{}'", target));
  }
  // Without a default, current_ stays 0 and the first listed state starts.
  if (!defaultState_.empty()) {
    const int d = FindState(defaultState_);
    if (d < 0) return f.Fail("defaultState", fmt::format("no state named '{}'", defaultState_));
    current_ = static_cast<size_t>(d);
  }
}

}  // namespace Engine
