#pragma once
// Keeps a 3D decoration's children shown only while an interface panel is
// (the turning mine belongs to the title screen, not to the board).
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace Orvel::MineSweeper {

class ShowWithPanel : public Engine::Component {
 public:
  void ReadFields(Engine::FieldReader& f) override;

 protected:
  void OnUpdate() override;

 private:
  Engine::Handle<Engine::GameObject> panel;
};

}  // namespace Orvel::MineSweeper
