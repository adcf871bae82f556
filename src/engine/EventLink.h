#pragma once
// A link from a widget's event to the component method it calls, as a scene
// file names it:
//   [{"target": "UI/Setting", "component": "SettingWindowControl",
//     "method": "OnValueChangedMapSize", "arg": 0}]
#include <functional>

#include "engine/Component.h"
#include "engine/Object.h"

namespace Engine {

struct EventLink {
  Handle<Component> target;
  std::function<void(Component&, int)> method;
  bool hasArg = false;
  int arg = 0;
};

}  // namespace Engine
