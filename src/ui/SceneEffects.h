#pragma once
// Small effects the scenes place on objects: the blur camera behind the
// windows, a mesh that follows another object, a spinner and the flag
// figure's idle behaviour.
#include <glm/glm.hpp>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/draw/Render.h"

namespace Orvel::MineSweeper {

// Gives a second camera a screen-sized target, made again when the screen
// changes size, and hands that picture to the window backdrops' blur materials.
class blurScreen : public Engine::Component {
 public:
  Engine::Handle<Engine::Camera> blurCam;
  Engine::Handle<Engine::Material> blurMat1;
  Engine::Handle<Engine::Material> blurMat2;
  Engine::Handle<Engine::Material> blurMat3;

  void ReadFields(Engine::FieldReader& f) override;

 protected:
  void OnFirstFrame() override;
  void OnUpdate() override;

 private:
  void FitTarget();
};

// Keeps this object at the world position of `tr`; rotation and scale stay.
class backMeshPos : public Engine::Component {
 public:
  Engine::Handle<Engine::GameObject> tr;

  void ReadFields(Engine::FieldReader& f) override;

 protected:
  void OnUpdate() override;
};

// Turns the object by fixed Euler angles (degrees) about its own axes each
// frame, so the speed follows the frame rate.
class TurnOBJ : public Engine::Component {
 public:
  float Xangle = 0.0f;
  float Yangle = 0.0f;
  float Zangle = 0.0f;

  void ReadFields(Engine::FieldReader& f) override;

 protected:
  void OnUpdate() override;
};

// While the idle state runs, fires "Extra" once a random 4 to 8 seconds
// have passed since the state was entered (and on every update after that
// until the animator leaves the state).
class SoldierAnimControl : public Engine::AnimatorStateBehaviour {
 public:
  static constexpr float MinIdleTime = 4.0f;
  static constexpr float MaxIdleTime = 8.0f;

  void OnStateEnter(Engine::Animator& animator) override;
  void OnStateUpdate(Engine::Animator& animator) override;

  float IdlePlayTime() const { return idlePlayTime; }
  float TransitionTime() const { return transitionTime; }

 private:
  float idlePlayTime = 0.0f;
  float transitionTime = MinIdleTime;
  bool justEntered = false;
};

}  // namespace Orvel::MineSweeper
