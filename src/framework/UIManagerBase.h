#pragma once
// Base of an interface manager whose panels follow an application state. It
// survives scene loads, owns a diagnostic label, and asks the deriving manager
// to re-lay the panels whenever the screen's safe area or size changes.
#include <string>

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace Kivo::Core {

template <class TState>
class UIManager : public Engine::Component {
 public:
  // Replaces the diagnostic label's text.
  void SetLog(const std::string& message) {
    if (Engine::Text* label = log.Get()) label->SetText(message);
  }
  virtual void ChangePanel(TState state) = 0;

 protected:
  virtual void RefreshSafeArea() = 0;

  void OnCreate() override {
    Engine::DontDestroyOnLoad(GetGameObject());
    if (Engine::Transform* child = GetTransform().Find("Log"))
      log = Engine::Handle<Engine::Text>(child->GetGameObject().GetComponent<Engine::Text>());
  }

  void OnUpdate() override {
    const Engine::ScreenInfo screen = Engine::World::Get().Screen();
    // A turned screen may keep its safe area's numbers but not its shape.
    const glm::ivec2 size{screen.width, screen.height};
    if (screen.safeArea == lastSafeArea && size == lastScreenSize) return;
    lastScreenSize = size;
    RefreshSafeArea();
  }

  Engine::Rect lastSafeArea{0, 0, 0, 0};

 private:
  glm::ivec2 lastScreenSize{0, 0};

  Engine::Handle<Engine::Text> log;
};

}  // namespace Kivo::Core
