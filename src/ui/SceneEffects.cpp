/*
 * Four independent scene behaviours that share no state. Three take their references or numbers
 * from the scene through ReadFields and act on each frame; the animator one draws a random wait on
 * entering its state and counts towards it in the updates.
 */
#include "ui/SceneEffects.h"

#include <memory>

#include "engine/Application.h"
#include "engine/FieldReader.h"
#include "engine/Random.h"
#include "engine/World.h"

namespace Orvel::MineSweeper {

void blurScreen::ReadFields(Engine::FieldReader& f) {
  f.ComponentOn<Engine::Camera>("blurCam", blurCam);
  f.MaterialRef("blurMat1", blurMat1);
  f.MaterialRef("blurMat2", blurMat2);
  f.MaterialRef("blurMat3", blurMat3);
}

void blurScreen::OnFirstFrame() { FitTarget(); }

void blurScreen::OnUpdate() {
  // A turned phone would otherwise blur a picture of the old shape.
  const Engine::Camera* camera = blurCam.Get();
  const auto& target = camera ? camera->TargetTexture() : nullptr;
  const Engine::ScreenInfo screen = Engine::World::Get().Screen();
  // The size check keeps the target from being rebuilt every frame. A camera without a target gets
  // none here.
  if (target && (target->Width() != screen.width || target->Height() != screen.height)) FitTarget();
}

void blurScreen::FitTarget() {
  Engine::Camera* camera = blurCam.Get();
  if (!camera) return;
  // The old picture is released before its replacement is made, so the materials below have to be
  // pointed at the new one.
  if (const auto old = camera->TargetTexture()) old->Release();
  const Engine::ScreenInfo screen = Engine::World::Get().Screen();
  constexpr int depthBits = 24;
  camera->SetTargetTexture(std::make_shared<Engine::RenderTexture>(screen.width, screen.height, depthBits));
  for (const auto* material : {&blurMat1, &blurMat2, &blurMat3})
    if (Engine::Material* m = material->Get()) m->SetTexture("_CameraOpaqueTexture", camera->TargetTexture());
}

void backMeshPos::ReadFields(Engine::FieldReader& f) { f.Object("tr", tr); }

void backMeshPos::OnUpdate() {
  const Engine::GameObject* target = tr.Get();
  if (!target) return;
  GetTransform().SetPosition(target->GetTransform().Position());
}

void TurnOBJ::ReadFields(Engine::FieldReader& f) {
  f.Float("Xangle", Xangle);
  f.Float("Yangle", Yangle);
  f.Float("Zangle", Zangle);
}

void TurnOBJ::OnUpdate() {
  if (!Engine::Application::ReducedMotion()) GetTransform().Rotate({Xangle, Yangle, Zangle});
}

void SoldierAnimControl::OnStateEnter(Engine::Animator&) {
  idlePlayTime = 0.0f;
  // Drawn anew on each entry, so repeated idles differ in length.
  transitionTime = Engine::Random::Range(MinIdleTime, MaxIdleTime);
  justEntered = true;
}

void SoldierAnimControl::OnStateUpdate(Engine::Animator& animator) {
  // The update of the entering frame comes at the state's start: that
  // frame's time was spent before it, so the wait counts from the next one.
  if (!justEntered) idlePlayTime += Engine::World::Get().DeltaTime();
  justEntered = false;
  // With a wait of 5 seconds and frames of 0.5, the entering update counts 0 and the eleventh
  // reaches 5.0 and fires.
  if (idlePlayTime >= transitionTime) animator.SetTrigger("Extra");
}

}  // namespace Orvel::MineSweeper
