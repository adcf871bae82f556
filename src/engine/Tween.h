#pragma once
// Tweens: a float or a three-component value from a getter to a setter over a
// duration, with an easing curve (tweeny's) and a completion callback. Each
// tween is tied to an owner object and dies with it. Default ease: quadratic out.
#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <vector>

#include "engine/Object.h"

namespace Engine {

class Text;

enum class Ease { Linear, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut };

float Evaluate(Ease ease, float progress, float from, float to);
glm::vec3 Evaluate(Ease ease, float progress, glm::vec3 from, glm::vec3 to);

class Tween {
 public:
  Tween& SetEase(Ease ease) {
    ease_ = ease;
    return *this;
  }
  Tween& OnComplete(std::function<void()> done) {
    onComplete_ = std::move(done);
    return *this;
  }
  void Kill() { killed_ = true; }
  bool IsAlive() const { return !killed_ && !finished_; }
  float Elapsed() const { return static_cast<float>(elapsed_); }

 private:
  friend class TweenManager;
  Handle<Object> owner_;
  bool ownerSet_ = false;
  float duration_ = 0.0f;
  double elapsed_ = 0.0;  // double: float sums of frame steps fall short of the duration
  Ease ease_ = Ease::QuadOut;
  bool killed_ = false;
  bool finished_ = false;
  std::function<void(float, Ease)> apply_;  // progress 0..1 and curve -> setter
  std::function<void()> onComplete_;
};

class TweenManager {
 public:
  Tween& To(Object& owner, std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
  Tween& To(Object& owner, std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter, glm::vec3 end,
            float duration);
  // Fades a label's alpha from its current value.
  Tween& FadeText(Text& label, float alpha, float duration);
  // Stops every tween of `owner` where it stands, without its completion.
  void Kill(const Object& owner);
  // Moves every tween forward; finished ones run their completion and go.
  void Advance(float dt);
  void Clear() { tweens_.clear(); }
  size_t Count() const { return tweens_.size(); }

 private:
  Tween& Add(Object& owner, float duration, std::function<void(float, Ease)> apply);
  std::vector<std::unique_ptr<Tween>> tweens_;
};

// The current world's tweens.
TweenManager& Tweens();

}  // namespace Engine
