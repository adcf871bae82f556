#pragma once
// A component method that a widget event calls, as a scene file names it:
//   [{"target": "UI/Setting", "component": "SettingWindowControl",
//     "method": "OnValueChangedMapSize", "arg": 0}]
#include <functional>

#include "engine/Component.h"
#include "engine/Object.h"

namespace Engine {

struct Connection {
  Handle<Component> target;
  std::function<void(Component&, int)> method;
  bool hasArg = false;
  int arg = 0;
};

}  // namespace Engine
