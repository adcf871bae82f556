/*
 * Moves values over time by calling setters with eased steps. To reads the start value once and
 * wraps the setter in a function of progress, which Add stores with a handle to the owner. Advance
 * turns elapsed time into progress, calls that function, runs the completion at the end and
 * finally sweeps out ended tweens. Kill only marks tweens and leaves their removal to that sweep.
 */
#include "engine/Tween.h"

#include <cstdint>
// tweeny 3 uses fixed-width integers without including <cstdint> itself.
#include <tweeny/tweeny.h>

#include <algorithm>

#include "engine/Widgets.h"
#include "engine/World.h"

namespace Engine {
namespace {
template <class T>
T Run(Ease ease, float p, T from, T to) {
  using E = tweeny::easing;
  switch (ease) {
    case Ease::Linear: return E::linear.run(p, from, to);
    case Ease::QuadIn: return E::quadraticIn.run(p, from, to);
    case Ease::QuadOut: return E::quadraticOut.run(p, from, to);
    case Ease::QuadInOut: return E::quadraticInOut.run(p, from, to);
    case Ease::CubicIn: return E::cubicIn.run(p, from, to);
    case Ease::CubicOut: return E::cubicOut.run(p, from, to);
    case Ease::CubicInOut: return E::cubicInOut.run(p, from, to);
  }
  // Reached only for a value outside the enum; the result is then the end value.
  return to;
}
}  // namespace

float Evaluate(Ease ease, float progress, float from, float to) { return Run(ease, progress, from, to); }
glm::vec3 Evaluate(Ease ease, float progress, glm::vec3 from, glm::vec3 to) {
  return {Run(ease, progress, from.x, to.x), Run(ease, progress, from.y, to.y), Run(ease, progress, from.z, to.z)};
}

Tween& TweenManager::Add(Object& owner, float duration, std::function<void(float, Ease)> apply) {
  auto tween = std::make_unique<Tween>();
  tween->owner_ = Handle<Object>(&owner);
  tween->duration_ = duration;
  tween->apply_ = std::move(apply);
  tweens_.push_back(std::move(tween));
  // The tween lives on the heap, so the reference survives growth of the vector, but not the sweep
  // in Advance after the tween ends.
  return *tweens_.back();
}

Tween& TweenManager::To(Object& owner, std::function<float()> getter, std::function<void(float)> setter, float end,
                        float duration) {
  // The start is fixed when the tween is made, not at its first step.
  const float from = getter();
  return Add(owner, duration, [from, end, setter = std::move(setter)](float p, Ease ease) {
    setter(p >= 1.0f ? end : Evaluate(ease, p, from, end));
  });
}

Tween& TweenManager::To(Object& owner, std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
                        glm::vec3 end, float duration) {
  const glm::vec3 from = getter();
  return Add(owner, duration, [from, end, setter = std::move(setter)](float p, Ease ease) {
    setter(p >= 1.0f ? end : Evaluate(ease, p, from, end));
  });
}

Tween& TweenManager::FadeText(Text& label, float alpha, float duration) {
  Text* l = &label;
  return To(
      label, [l] { return l->Color().a; },
      [l](float a) {
        // The colour is read afresh on each step, so changes to red, green or blue during the fade
        // are kept. The raw pointer relies on the label being the owner, which Advance checks
        // before each call.
        glm::vec4 c = l->Color();
        c.a = a;
        l->SetColor(c);
      },
      alpha, duration);
}

void TweenManager::Advance(float dt) {
  // Index loop: completions may start new tweens.
  for (size_t i = 0; i < tweens_.size(); ++i) {
    // Refers to the tween itself, not its slot, because a callback may add tweens and make the
    // vector reallocate.
    Tween& t = *tweens_[i];
    if (t.killed_ || t.finished_) continue;
    if (!t.owner_) {
      t.killed_ = true;
      continue;
    }
    t.elapsed_ += dt;
    // A tween of n frame steps ends on the n-th frame, whatever the rounding.
    constexpr double kEndSlack = 1e-6;
    // A duration of 0 counts as ended on the first step, so the division below never sees it.
    const bool ended = t.elapsed_ + kEndSlack >= t.duration_;
    const float p = ended ? 1.0f : static_cast<float>(t.elapsed_ / t.duration_);
    t.apply_(p, t.ease_);
    if (p >= 1.0f) {
      t.finished_ = true;
      if (t.onComplete_) {
        // The callback runs from a local, after finished_ is set, so it sees the tween as no
        // longer alive. Tweens it starts are appended and get this same dt later in the loop.
        auto done = std::move(t.onComplete_);
        done();
      }
    }
  }
  // Erasing waits until the loop is over, so that indices stay valid inside it.
  std::erase_if(tweens_, [](auto& t) { return t->killed_ || t->finished_; });
}

void TweenManager::Kill(const Object& owner) {
  for (auto& t : tweens_)
    if (t->owner_.Get() == &owner) t->killed_ = true;
}

TweenManager& Tweens() { return World::Get().Tweens(); }

}  // namespace Engine
